// Drives the real executable through the automation protocol, headless and in a window.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "e2e/game_process.h"

namespace fh::test {

namespace {
using nlohmann::json;

// Two runs given the same folder share one store, which the restart tests rely on. The fixed clock
// is the value the bad-lines test reads back, so a change here has to be made there too.
std::vector<std::string> HeadlessArgs(const TempDir& dir) {
    return {"--headless", "--automation",  "--data-dir", dir.Path(), "--seed",
            "5",          "--device-name", "tester",     "--clock",  "2026-12-22 10:00:00"};
}

// Returns the first listed node whose path ends in the suffix. The match is on characters, not on
// whole path parts. With no match the nullptr becomes a JSON null, which the caller has to test
// with is_null before reading fields.
json NodeByPath(const json& nodes, const std::string& suffix) {
    for (auto& n : nodes["nodes"]) {
        std::string path = n["path"];
        // The length is compared first because the sizes are unsigned: for a path shorter than the
        // suffix the subtraction below would wrap round to a huge offset.
        if (path.size() >= suffix.size() &&
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
            return n;
    }
    return nullptr;
}

// Splash, lobby, quick play to the table, the exit alert (looked at in a screenshot), back to the lobby.
void PlayThroughLobby(GameProcess& game, const std::string& shot) {
    json state = game.Send({{"cmd", "state"}});
    ASSERT_TRUE(state["ok"]) << state;
    EXPECT_EQ(state["scene"], "Splash");
    EXPECT_EQ(game.Send({{"cmd", "advance"}, {"seconds", 1.5}})["ok"], true);
    state = game.Send({{"cmd", "state"}});
    EXPECT_EQ(state["scene"], "Dashboard");

    json nodes = game.Send({{"cmd", "nodes"}});
    json play = NodeByPath(nodes, "playNow");
    ASSERT_FALSE(play.is_null()) << nodes;
    EXPECT_EQ(play["interactable"], true);

    EXPECT_EQ(game.Send({{"cmd", "tap"}, {"path", "playNow"}})["ok"], true);
    game.Send({{"cmd", "advance"}, {"seconds", 1.5}});
    EXPECT_EQ(game.Send({{"cmd", "state"}})["scene"], "Playing");
    EXPECT_EQ(game.Send({{"cmd", "tap"}, {"path", "exit"}})["ok"], true);
    game.Send({{"cmd", "advance"}, {"seconds", 0.6}});
    state = game.Send({{"cmd", "state"}});
    // The whole list is compared, so a second screen left open over the table fails here as well
    // as a missing alert.
    EXPECT_EQ(state["screens"], json::array({"AlertUI"}));
    EXPECT_EQ(state["alerts"],
              json::parse(R"([{"title":"Exit Table","msg":"Do you want to leave this table!"}])"));

    PixelData pixels = game.Screenshot(shot);
    // The pixel boxes below are written for a 1280 by 720 picture, so another size has to stop the
    // test before they are read.
    ASSERT_EQ(pixels.width, 1280);
    ASSERT_EQ(pixels.height, 720);
    // The gold title on the dark panel in the middle, the dimmed table around it.
    EXPECT_GT(CountNear(pixels, 500, 215, 780, 265, 0xF2, 0xC1, 0x4E), 300);
    // The box is 620 by 140, about 86,800 pixels, so less than a quarter of it in the panel colour
    // is enough.
    EXPECT_GT(CountNear(pixels, 330, 280, 950, 420, 0x1D, 0x26, 0x33), 20000);

    EXPECT_EQ(game.Send({{"cmd", "tap"}, {"path", "yes"}})["ok"], true);
    game.Send({{"cmd", "advance"}, {"seconds", 0.5}});
    state = game.Send({{"cmd", "state"}});
    EXPECT_EQ(state["scene"], "Dashboard");
    EXPECT_EQ(state["alerts"], json::array());
}
}  // namespace

TEST(Protocol, HeadlessLobbyTableExitAlertScreenshotAndQuit) {
    TempDir dir;
    GameProcess game(HeadlessArgs(dir));
    PlayThroughLobby(game, dir.Path() + "/shot.png");
    json quit = game.Send({{"cmd", "quit"}});
    EXPECT_EQ(quit["ok"], true);
    EXPECT_EQ(game.CloseAndWait(), 0);
}

// The bad lines cover text that is not JSON, JSON that is not an object, an unknown command, an
// unknown node and two arguments of the wrong type. All go to one process, so each answer also
// shows that the line before did not stop it.
TEST(Protocol, BadLinesAnswerAnErrorAndTheGameGoesOn) {
    TempDir dir;
    GameProcess game(HeadlessArgs(dir));
    for (std::string bad : {"not json", "[1,2]", R"({"cmd":"fly"})", R"({"cmd":"tap","path":"nowhere"})",
                            R"({"cmd":"advance","seconds":"soon"})", R"({"cmd":"tap","path":3})"}) {
        // SendLine passes the text as it stands; a line such as "not json" could not be built as a
        // JSON command.
        json answer = game.SendLine(bad);
        EXPECT_EQ(answer["ok"], false) << bad;
        EXPECT_TRUE(answer["error"].is_string()) << bad;
    }
    json state = game.Send({{"cmd", "state"}});
    EXPECT_EQ(state["ok"], true);
    // The clock still reads its starting value, so the refused advance moved no time.
    EXPECT_EQ(state["clock"], "2026-12-22 10:00:00");
    // Exactly 60 seconds since the start: game time counts from zero, and the clock in the next
    // line moves on by the same minute.
    EXPECT_NEAR(game.Send({{"cmd", "advance"}, {"seconds", 60}})["time"].get<double>(), 60.0, 1e-6);
    EXPECT_EQ(game.Send({{"cmd", "state"}})["clock"], "2026-12-22 10:01:00");
    // 86400 seconds are one day, so the date changes and the time of day stays.
    EXPECT_EQ(game.Send({{"cmd", "clock"}, {"shift", 86400}})["clock"], "2026-12-23 10:01:00");
}

TEST(Protocol, StoreWritesSurviveARestartOnTheSameDataFolder) {
    TempDir dir;
    {
        GameProcess game(HeadlessArgs(dir));
        EXPECT_EQ(game.Send({{"cmd", "setstore"}, {"key", "coins"}, {"value", 42}})["ok"], true);
        EXPECT_EQ(game.Send({{"cmd", "setstore"}, {"key", "name"}, {"value", "Zoë"}})["ok"], true);
        EXPECT_EQ(game.Send({{"cmd", "setstore"}, {"key", "gone"}, {"value", 1}})["ok"], true);
        EXPECT_EQ(game.Send({{"cmd", "deletestore"}, {"key", "gone"}})["ok"], true);
        // Whole numbers and strings are stored above, while a fraction is refused.
        EXPECT_EQ(game.Send({{"cmd", "setstore"}, {"key", "bad"}, {"value", 1.5}})["ok"], false);
        EXPECT_EQ(game.CloseAndWait(), 0);  // end of input is a quit
    }
    // The first process has ended with its block, so the folder is free for this one.
    GameProcess again(HeadlessArgs(dir));
    json store = again.Send({{"cmd", "state"}})["store"];
    EXPECT_EQ(store["coins"], 42);
    EXPECT_EQ(store["name"], "Zoë");
    EXPECT_FALSE(store.contains("gone"));
}

// A headless run told to stop by the system saves and exits as the end of its input would,
// leaving its data folder to the next run.
TEST(Protocol, TermAndInterruptSaveAndExitCleanly) {
    // Each signal gets a fresh folder; otherwise the second pass could find the coins that the
    // first one saved.
    for (int signal : {SIGTERM, SIGINT}) {
        TempDir dir;
        {
            GameProcess game(HeadlessArgs(dir));
            game.Advance(3);  // in the lobby, waiting for the user
            EXPECT_EQ(game.Send({{"cmd", "setstore"}, {"key", "coins"}, {"value", 42}})["ok"], true);
            game.Signal(signal);
            EXPECT_EQ(game.WaitForExit(10), 0) << "signal " << signal;
        }
        GameProcess again(HeadlessArgs(dir));
        json state = again.Send({{"cmd", "state"}});
        EXPECT_EQ(state["store"]["coins"], 42) << "signal " << signal;
        // The test did not write playerInfo itself, so finding it shows that the game saved its
        // own profile too.
        EXPECT_TRUE(state["store"].contains("playerInfo")) << "signal " << signal;
    }
}

// Runs only under the Xvfb test of CTest (FH_WINDOWED_TESTS and a display).
TEST(Windowed, TheWindowDrawsAndTakesTheSameScreenshot) {
    if (!std::getenv("FH_WINDOWED_TESTS") || !std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    TempDir dir;
    // No --headless here, and no fixed clock either: the shared steps do not read the clock.
    GameProcess game({"--automation", "--data-dir", dir.Path(), "--seed", "5"});
    PlayThroughLobby(game, dir.Path() + "/window.png");
    EXPECT_EQ(game.Send({{"cmd", "quit"}})["ok"], true);
    EXPECT_EQ(game.CloseAndWait(), 0);
}

}  // namespace fh::test
