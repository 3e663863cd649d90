// The lobby through the automation protocol: the real executable, headless and seeded, driven by taps.
#include <gtest/gtest.h>

#include "e2e/game_process.h"
#include "platform/store.h"

namespace fh::test {

namespace {
using nlohmann::json;

std::vector<std::string> Args(const TempDir& dir) {
    return {"--headless", "--automation",  "--data-dir", dir.Path(), "--seed",
            "3",          "--device-name", "tester",     "--clock",  "2026-12-22 10:00:00"};
}

json Ok(GameProcess& game, const json& command) {
    return game.Ok(command);
}
void Tap(GameProcess& game, const std::string& path) {
    game.Tap(path);
}
void Advance(GameProcess& game, double seconds) {
    game.Advance(seconds);
}
json State(GameProcess& game) {
    return game.State();
}
double Chips(const json& state) {
    return state["profile"]["myInfo"]["chip"].get<double>();
}
double StoredChips(const json& state) {
    return json::parse(state["store"]["playerInfo"].get<std::string>())["myInfo"]["chip"].get<double>();
}
json Node(GameProcess& game, const std::string& path) {
    return Ok(game, {{"cmd", "node"}, {"path", path}})["node"];
}

// Starts the game and waits for the lobby.
void ToLobby(GameProcess& game) {
    EXPECT_EQ(State(game)["scene"], "Splash");
    Advance(game, 2);
    ASSERT_EQ(State(game)["scene"], "Dashboard");
}

// A stored balance of `chips` for the next run: the game saves its profile once, then the test
// rewrites it in the store file while the game is not running.
void StoreBalance(const TempDir& dir, double chips) {
    {
        GameProcess game(Args(dir));
        ToLobby(game);
        EXPECT_EQ(game.CloseAndWait(), 0);
    }
    auto store = SqliteStore::Open(dir.Path() + "/store.db");
    ASSERT_TRUE(store);
    json profile = json::parse(store->GetString("playerInfo"));
    profile["myInfo"]["chip"] = chips;
    store->SetString("playerInfo", profile.dump());
    ASSERT_TRUE(store->Flush());
}

// The one open alert, once its opening has laid out its buttons.
void ExpectAlert(GameProcess& game, const std::string& msg) {
    Advance(game, 0.6);
    json alerts = State(game)["alerts"];
    ASSERT_EQ(alerts.size(), 1u) << alerts;
    EXPECT_EQ(alerts[0]["title"], "Alert");
    EXPECT_EQ(alerts[0]["msg"], msg);
}

PixelData Shot(GameProcess& game, const std::string& path) {
    return game.Screenshot(path);
}
}  // namespace

TEST(LobbyE2E, QuickPlayToTheTableAndBackSavesTheBalance) {
    TempDir dir;
    GameProcess game(Args(dir));
    ToLobby(game);
    json lobby = State(game);
    const double before = Chips(lobby);
    EXPECT_EQ(StoredChips(lobby), before);  // the lobby's first refresh saved the profile
    EXPECT_EQ(Node(game, "ChipsText")["text"], "50,000");

    Tap(game, "playNow");
    EXPECT_EQ(Node(game, "Preloader/child")["active"], true);
    Advance(game, 1.5);
    json table = State(game);
    ASSERT_EQ(table["scene"], "Playing");
    // The entry fee is the table's to take; the placeholder table takes none.
    const double fee = table["table"].is_null() ? 0 : 500;
    Tap(game, "exit");
    Advance(game, 0.6);
    Tap(game, "yes");
    Advance(game, 1);
    json back = State(game);
    ASSERT_EQ(back["scene"], "Dashboard");
    EXPECT_EQ(Chips(back), before - fee);
    EXPECT_EQ(StoredChips(back), Chips(back));
    EXPECT_EQ(back["screens"], json::array());
    EXPECT_EQ(game.CloseAndWait(), 0);
}

TEST(LobbyE2E, ABalanceOf499IsRefusedEverywhere) {
    TempDir dir;
    StoreBalance(dir, 499);
    GameProcess game(Args(dir));
    ToLobby(game);
    EXPECT_EQ(Node(game, "ChipsText")["text"], "499");

    Tap(game, "playNow");
    ExpectAlert(game, "You don't have enough coins");
    Tap(game, "AlertUI/_rect/ok");
    Advance(game, 0.5);
    for (const char* id : {"playTable", "private"}) {
        Tap(game, id);
        json analytics = State(game)["analytics"];
        ASSERT_FALSE(analytics.empty());
        EXPECT_EQ(analytics.back()["name"], id);  // refused, and still reported
        ExpectAlert(
            game,
            "You do not have enough coins to create Private Table! Visit coin store or get free coins.");
        EXPECT_EQ(State(game)["screens"], json::array({"AlertUI"})) << id;
        Tap(game, "AlertUI/_rect/cancel");
        Advance(game, 0.5);
    }
    EXPECT_EQ(State(game)["scene"], "Dashboard");
}

TEST(LobbyE2E, TheTableListEntersAtExactlyItsBootAmount) {
    TempDir dir;
    StoreBalance(dir, 19999);
    {
        GameProcess game(Args(dir));
        ToLobby(game);
        Tap(game, "playTable");
        Advance(game, 0.5);
        EXPECT_EQ(Node(game, "boot_4/name")["text"], "Master");
        Tap(game, "boot_4");
        ExpectAlert(
            game, "You do not have enough coins to continue Play Table! Visit coin store or get free coins.");
        EXPECT_EQ(State(game)["screens"], json::array({"VariationTable", "AlertUI"}));
        Tap(game, "AlertUI/_rect/cancel");
        Advance(game, 0.5);
        EXPECT_EQ(State(game)["scene"], "Dashboard");
        EXPECT_EQ(game.CloseAndWait(), 0);
    }
    StoreBalance(dir, 20000);
    GameProcess game(Args(dir));
    ToLobby(game);
    Tap(game, "playTable");
    Advance(game, 0.5);
    Tap(game, "boot_4");
    EXPECT_EQ(State(game)["alerts"], json::array());
    Advance(game, 1.5);
    EXPECT_EQ(State(game)["scene"], "Playing");
}

TEST(LobbyE2E, ThePrivateTableSliderEndsAndItsPlay) {
    TempDir dir;
    GameProcess game(Args(dir));
    ToLobby(game);
    Tap(game, "private");
    Advance(game, 1.3);
    EXPECT_EQ(Node(game, "bootVaueText")["text"], "500");
    Ok(game, {{"cmd", "drag"}, {"path", "bet_slider"}, {"to", {1270, 330}}});
    EXPECT_EQ(Node(game, "bootVaueText")["text"], "10 lac");
    Ok(game, {{"cmd", "drag"}, {"path", "bet_slider"}, {"to", {10, 330}}});
    EXPECT_EQ(Node(game, "bootVaueText")["text"], "500");
    Tap(game, "player_3");
    Tap(game, "BetSelection/popup/play");
    Advance(game, 1.5);
    json state = State(game);
    EXPECT_EQ(state["scene"], "Playing");
}

TEST(LobbyE2E, TheLobbyButtonsSendTheirEventsThroughTaps) {
    TempDir dir;
    GameProcess game(Args(dir));
    ToLobby(game);
    State(game);  // only what follows
    for (const char* id : {"share", "moregame", "rateUs", "rules", "settings", "profile"}) {
        Tap(game, id);
        json analytics = State(game)["analytics"];
        ASSERT_FALSE(analytics.empty()) << id;
        EXPECT_EQ(analytics.back()["name"], id);
        // A screen that opened is closed again, so that the next button is in reach.
        if (!State(game)["screens"].empty()) {
            Advance(game, 0.5);
            Ok(game, {{"cmd", "key"}, {"key", "back"}});
            Advance(game, 0.5);
            State(game);
        }
    }
    json state = State(game);
    EXPECT_EQ(state["scene"], "Dashboard");
    Tap(game, "moregame");
    EXPECT_EQ(State(game)["opened"],
              json::array({"https://play.google.com/store/apps/developer?id=Five+Hundred+Games"}));
    // The back key in the lobby is its "close".
    Ok(game, {{"cmd", "key"}, {"key", "back"}});
    json analytics = State(game)["analytics"];
    ASSERT_FALSE(analytics.empty());
    EXPECT_EQ(analytics.back()["name"], "close");
}

TEST(LobbyE2E, TheFooterChoosesItsEntryAndTheLeaderboardAsksToSignIn) {
    TempDir dir;
    GameProcess game(Args(dir));
    ToLobby(game);
    auto grown = [&](const std::string& entry) {
        return Node(game, "Mode_" + entry.substr(7) + "/icon")["scale"][0].get<double>() > 1.05;
    };
    EXPECT_TRUE(grown("footer_2"));
    Tap(game, "footer_3");
    Advance(game, 0.6);
    json alerts = State(game)["alerts"];
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]["title"], "Leaderboard");
    EXPECT_TRUE(grown("footer_3"));
    EXPECT_FALSE(grown("footer_2"));
    EXPECT_EQ(Node(game, "footer_3")["interactable"], false);
    Tap(game, "AlertUI/_rect/gcancel");  // declining goes home
    Advance(game, 0.5);
    EXPECT_TRUE(grown("footer_2"));
    EXPECT_EQ(Node(game, "footer_3")["interactable"], true);
    EXPECT_EQ(State(game)["store"]["playgames"], 0);
}

// Looked at by hand as well; here the parts a player must see: the gold balance, the play button,
// the footer, the table list's tiles, the stake screen and the private table's bet.
TEST(LobbyE2E, ScreenshotsOfTheLobbyAndItsTableScreens) {
    TempDir dir;
    GameProcess game(Args(dir));
    ToLobby(game);
    Advance(game, 4);  // the first lobby's toast has gone
    PixelData lobby = Shot(game, dir.Path() + "/lobby.png");
    ASSERT_EQ(lobby.width, 1280);
    EXPECT_GT(CountNear(lobby, 540, 20, 680, 64, 0xF2, 0xC1, 0x4E), 300);      // the balance in gold
    EXPECT_GT(CountNear(lobby, 470, 220, 810, 510, 0xE0, 0xA8, 0x3A), 20000);  // the play button
    // The dark footer, wherever the banner's room puts it.
    const json footer = Node(game, "Dashboard/footer")["rect"];
    const int fx = footer[0].get<int>(), fy = footer[1].get<int>(), fw = footer[2].get<int>(),
              fh = footer[3].get<int>();
    EXPECT_GT(CountNear(lobby, fx, fy, fx + fw, fy + fh, 0x05, 0x12, 0x0C), fw * fh / 4);

    Tap(game, "playTable");
    Advance(game, 0.6);
    PixelData list = Shot(game, dir.Path() + "/list.png");
    EXPECT_GT(CountNear(list, 120, 180, 300, 360, 0x1E, 0x7A, 0x4A), 3000);  // the first table's tile
    Tap(game, "moreStakes");
    Advance(game, 1.2);
    PixelData stakes = Shot(game, dir.Path() + "/stakes.png");
    EXPECT_GT(CountNear(stakes, 260, 390, 430, 480, 0x1A, 0x6E, 0x42), 3000);  // a stake tile
    Ok(game, {{"cmd", "key"}, {"key", "back"}});
    Advance(game, 0.6);
    Ok(game, {{"cmd", "key"}, {"key", "back"}});
    Advance(game, 0.6);
    EXPECT_EQ(State(game)["screens"], json::array());

    Tap(game, "private");
    Advance(game, 1.3);
    PixelData bets = Shot(game, dir.Path() + "/private.png");
    EXPECT_GT(CountNear(bets, 560, 215, 760, 270, 0xF2, 0xC1, 0x4E), 400);  // the bet in gold
}

}  // namespace fh::test
