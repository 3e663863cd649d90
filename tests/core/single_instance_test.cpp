// Two runs of the game on one data folder: the second stops before it reads or writes anything.
#include <gtest/gtest.h>

#include "e2e/game_process.h"

namespace fh::test {

namespace {
std::vector<std::string> Args(const TempDir& dir) {
    return {"--headless", "--automation", "--data-dir", dir.Path(), "--seed", "5", "--device-name", "tester"};
}
}  // namespace

TEST(SingleInstance, ASecondRunOnTheSameDataFolderSaysSoAndExits) {
    TempDir dir, other;
    GameProcess first(Args(dir));
    ASSERT_EQ(first.State()["scene"], "Splash");

    FinishedRun second = RunToExit(Args(dir));
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.standardError.find("Five Hundred is already running with this profile."),
              std::string::npos)
        << second.standardError;
    EXPECT_EQ(first.State()["scene"], "Splash");  // the first run goes on

    // Another folder is another profile; and once the first run ends, its folder is free again.
    EXPECT_EQ(RunToExit(Args(other)).exitCode, 0);
    EXPECT_EQ(first.CloseAndWait(), 0);
    EXPECT_EQ(RunToExit(Args(dir)).exitCode, 0);
}

}  // namespace fh::test
