// Levels through the automation protocol: the snapshot's level, and a level-up that waits across a
// restart, skips the first lobby and pays its reward once.
#include <gtest/gtest.h>

#include "e2e/game_process.h"
#include "e2e/lobby_steps.h"

namespace fh::test {

namespace {
using nlohmann::json;
}

// Each test writes a profile into a temporary folder, runs the game as a separate process on it,
// and moves the game's clock with Advance before reading a snapshot or a node. The profile has to
// be written before the process starts. The first test compares the snapshot with the drawn badge
// and bar. The second runs two processes in turn on one folder, so only what was stored links
// them.
TEST(LevelE2E, TheLobbyShowsTheBandAndProgressOfTheGamesWon) {
    struct Case {
        int wins;
        int index;
        double progress;
        const char* badge;
    };
    for (Case c : {Case{0, 0, 0, "1"}, Case{4, 0, 0.8, "1"}, Case{35, 2, 0.5, "3"}, Case{1003, 9, 1, "10"}}) {
        SCOPED_TRACE(c.wins);
        TempDir dir;
        StoreProfile(dir, [&](json& profile) { profile["userStatistic"]["totalGameWon"] = c.wins; });
        GameProcess game(LobbyArgs(dir));
        game.Advance(2);
        json level = game.State()["level"];
        EXPECT_EQ(level["index"], c.index);
        // The snapshot's progress stops at 1: for 1003 wins LevelProgress itself answers 200.6,
        // but the bar is simply full.
        EXPECT_NEAR(level["progress"].get<double>(), c.progress, 1e-6);
        EXPECT_FALSE(level["pending"]);
        EXPECT_EQ(NodeOf(game, "levelBedge/level")["text"], c.badge);
        EXPECT_NEAR(NodeOf(game, "ProgressBar")["fill"].get<double>(), c.progress, 1e-6);
    }
}

TEST(LevelE2E, ALevelUpSurvivesARestartSkipsTheFirstLobbyAndADoubleTapPaysOnce) {
    TempDir dir;
    StoreProfile(dir, [](json& profile) { profile["userStatistic"]["totalGameWon"] = 5; });
    {
        GameProcess game(LobbyArgs(dir));
        game.Advance(2);
        // The value is a band index, so 0 is a real level-up, the one of band 1-5 worth 500 coins,
        // and not an empty mark.
        game.Ok({{"cmd", "setstore"}, {"key", "pendingLevel"}, {"value", 0}});
        EXPECT_TRUE(game.State()["level"]["pending"]);
        EXPECT_EQ(game.CloseAndWait(), 0);
    }
    GameProcess game(LobbyArgs(dir));
    game.Advance(2);
    json first = game.State();
    EXPECT_TRUE(first["level"]["pending"]);
    EXPECT_EQ(first["screens"], json::array());  // the first lobby after start-up skips it

    ReopenLobby(game);
    json lobby = game.State();
    ASSERT_EQ(lobby["screens"], json::array({"LevelUpPopup"}));
    game.Advance(1.1);
    EXPECT_EQ(NodeOf(game, "LevelUpPopup/popup/LevelText")["text"], "YOU REACHED 1-5 Level");
    EXPECT_EQ(NodeOf(game, "LevelUpPopup/popup/msg")["text"],
              "Congratulations!, You have rewarded 500 coins. COLLECT NOW");
    game.Ok({{"cmd", "key"}, {"key", "back"}});  // not a way out
    EXPECT_EQ(game.State()["screens"], json::array({"LevelUpPopup"}));

    // This balance comes from the snapshot made before the tap. The live and the stored balance
    // must both end exactly 500 above it; a second payment would make the difference 1000.
    const double chips = ChipsOf(lobby);
    game.Ok({{"cmd", "doubletap"}, {"path", "collect"}});
    game.Advance(1.5);
    json paid = game.State();
    EXPECT_EQ(ChipsOf(paid), chips + 500);
    EXPECT_FALSE(paid["level"]["pending"]);
    EXPECT_FALSE(paid["store"].contains("pendingLevel"));
    EXPECT_EQ(paid["screens"], json::array());
    EXPECT_EQ(json::parse(paid["store"]["playerInfo"].get<std::string>())["myInfo"]["chip"], chips + 500);

    ReopenLobby(game);  // paid once: nothing waits any more
    EXPECT_EQ(game.State()["screens"], json::array());
}

}  // namespace fh::test
