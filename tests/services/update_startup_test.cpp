// The update check costs the start nothing: the HTTP library loads only after the lobby's first
// frame is on the screen, even with a manifest to fetch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "e2e/game_process.h"
#include "support/local_server.h"

namespace fh::test {

// Runs only under the Xvfb test of CTest (FH_WINDOWED_TESTS and a display).
TEST(WindowedUpdate, TheHttpLibraryLoadsOnlyAfterTheFirstLobbyFrame) {
    if (!std::getenv("FH_WINDOWED_TESTS") || !std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    LocalServer server;
    server.Set("/manifest", LocalServer::Answer(R"({"version":"1.4.0","url":"https://example.com/get"})"));
    TempDir dir;
    const std::string config = dir.Path() + "/config.json";
    std::ofstream(config) << nlohmann::json{{"update_manifest_url", server.Url("/manifest")}}.dump();
    ASSERT_NO_FATAL_FAILURE(ExpectHttpLoadsAfterTheFirstLobbyFrame(
        {"--data-dir", dir.Path(), "--config", config}, "the check ran"));
    EXPECT_EQ(server.Requests(), 1);
}

}  // namespace fh::test
