// The settings screens, the rules pages, rate-us and the update check through the real executable
// and the automation protocol, headless and seeded.
#include <gtest/gtest.h>

#include <fstream>

#include "e2e/game_process.h"
#include "support/local_server.h"

namespace fh::test {

namespace {
using nlohmann::json;

// Builds the command line for a headless run. The fixed seed, device name and clock make each run
// repeatable, and the stamps expected further down are counted from this clock. Options in `more`
// go after the shared ones.
std::vector<std::string> Args(const TempDir& dir, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {
        "--headless", "--automation",  "--data-dir", dir.Path(), "--seed",
        "5",          "--device-name", "tester",     "--clock",  "2026-12-22 10:00:00"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Returns void because ASSERT macros need it. A failed ASSERT leaves only this helper, and the
// calling test goes on.
void ToLobby(GameProcess& game) {
    game.Advance(2);
    ASSERT_EQ(game.State()["scene"], "Dashboard");
}

// Has to start in the lobby, where `playNow` is. A test that is already at a table must not call
// it again.
void ToTable(GameProcess& game) {
    game.Tap("playNow");
    game.Advance(1.5);
    ASSERT_EQ(game.State()["scene"], "Playing");
}

// Compares whole names. An empty or null list has nothing to walk, so the answer is false.
bool Has(const json& list, const std::string& name) {
    for (const auto& item : list)
        if (item == name) return true;
    return false;
}

json NodeOf(GameProcess& game, const std::string& path) {
    return game.Ok({{"cmd", "node"}, {"path", path}})["node"];
}

// The rect is x, y, width, height, and the target is its centre moved sideways by `dx`. With x
// 100, width 960 and `dx` -400 the centre is 580 and the drag ends at 180. The height stays the
// same, so the swipe is purely horizontal.
void Drag(GameProcess& game, const std::string& path, float dx) {
    json node = NodeOf(game, path);
    const float cx = node["rect"][0].get<float>() + node["rect"][2].get<float>() / 2;
    const float cy = node["rect"][1].get<float>() + node["rect"][3].get<float>() / 2;
    game.Ok({{"cmd", "drag"}, {"path", path}, {"to", {cx + dx, cy}}});
}

// Opens the settings screen one of three ways.
void OpenSettings(GameProcess& game, const std::string& how) {
    // "table" first walks from the lobby to a table. "header" taps `settings` in whichever scene
    // is showing, so a test already at a table passes "header".
    if (how == "table") ToTable(game);
    game.Tap(how == "footer" ? "footer_4" : "settings");
    game.Advance(0.5);
    ASSERT_TRUE(Has(game.State()["screens"], "SettingUI")) << how;
}

// The stream is a temporary, destroyed at the end of its statement. The file is therefore flushed
// and closed before the path goes to a new process.
std::string WriteConfig(const TempDir& dir, const json& settings) {
    const std::string path = dir.Path() + "/config.json";
    std::ofstream(path) << settings.dump();
    return path;
}
}  // namespace

TEST(SettingsE2E, SwitchesChangeTheFlagAtOnceAndTheStoreOnlyAtTheNextSave) {
    for (const std::string how : {"header", "footer", "table"}) {
        SCOPED_TRACE(how);
        // A new folder for each way of opening, so that nothing stored in one round reaches the
        // next.
        TempDir dir;
        {
            // The inner block ends this process before another one starts on the same folder.
            GameProcess game(Args(dir));
            ToLobby(game);
            json fresh = game.State();
            EXPECT_EQ(fresh["settings"]["music"], false);
            EXPECT_EQ(fresh["settings"]["sound"], false);
            EXPECT_EQ(fresh["settings"]["vibrate"], true);
            EXPECT_EQ(fresh["store"]["music"], 0);
            OpenSettings(game, how);
            // Read for its side effect: a state hands over the sounds gathered since the last one,
            // so those of the opening are dropped here.
            game.State();
            // Music starts off and vibration starts on, so one tap on each covers both directions
            // of a switch.
            for (const char* id : {"music", "vibrate"})
                game.Tap(std::string("SettingUI/_rect/") + id + "Row/" + id);
            json after = game.State();
            EXPECT_EQ(after["settings"]["music"], true);
            EXPECT_EQ(after["settings"]["vibrate"], false);
            // The settings are the flags in memory, as booleans; the store holds 0 or 1. The two
            // differ here until something saves.
            EXPECT_EQ(after["store"]["music"], 0) << "stored at the next save only";
            EXPECT_EQ(after["store"]["vibrate"], 1);
            EXPECT_EQ(NodeOf(game, "SettingUI/_rect/musicRow/music/label")["text"], "on");
            EXPECT_EQ(NodeOf(game, "SettingUI/_rect/vibrateRow/vibrate/label")["text"], "off");
            // Switching the effects on is silent; switching them off is heard.
            game.Tap("SettingUI/_rect/soundRow/sound");
            EXPECT_EQ(game.State()["sounds"], json::array());
            game.Tap("SettingUI/_rect/soundRow/sound");
            EXPECT_EQ(game.State()["sounds"], json::array({"sfx_7"}));
            EXPECT_EQ(game.Ok({{"cmd", "quit"}})["ok"], true);
        }
        // Same folder, new process: the flags come from the store again. Quitting was no save, so
        // music is back to off and vibration to on.
        GameProcess again(Args(dir));
        ToLobby(again);
        json state = again.State();
        EXPECT_EQ(state["settings"]["music"], false);
        EXPECT_EQ(state["settings"]["vibrate"], true);
    }
}

TEST(SettingsE2E, BackInTheLobbyReturnsTheFooterHomeAndClosesOnce) {
    TempDir dir;
    GameProcess game(Args(dir));
    ToLobby(game);
    // Reference colours taken before any tap: Mode_2 is lit as the home tab and Mode_4 is at rest.
    // Comparing with them keeps the test free of fixed colour values.
    const json home = NodeOf(game, "Mode_2")["tint"], quiet = NodeOf(game, "Mode_4")["tint"];
    for (const std::string how : {"footer", "header"}) {
        SCOPED_TRACE(how);
        OpenSettings(game, how);
        // Opening from the footer moves the highlight to Mode_4, which then wears the colour
        // Mode_2 had at home.
        if (how == "footer") {
            EXPECT_EQ(NodeOf(game, "Mode_4")["tint"], home);
        }
        game.Tap("SettingUI/_rect/back");
        game.Advance(0.5);
        json state = game.State();
        EXPECT_FALSE(Has(state["screens"], "SettingUI"));
        EXPECT_EQ(NodeOf(game, "Mode_2")["tint"], home);
        EXPECT_EQ(NodeOf(game, "Mode_4")["tint"], quiet);
        // One close: one closing sound only while sound is off, so none at all.
        EXPECT_EQ(state["sounds"], json::array());
    }
    // The back key does the same.
    OpenSettings(game, "footer");
    game.Ok({{"cmd", "key"}, {"key", "back"}});
    game.Advance(0.5);
    EXPECT_FALSE(Has(game.State()["screens"], "SettingUI"));
    EXPECT_EQ(NodeOf(game, "Mode_2")["tint"], home);
}

TEST(SettingsE2E, VibrationOffKeepsAHandStillAndTheScoreCardClosesTheTablesSettings) {
    // The round with vibration on is the control. With the same seed the hand does vibrate there,
    // which gives the zero of the other round its meaning.
    for (bool vibrate : {true, false}) {
        SCOPED_TRACE(vibrate);
        TempDir dir;
        GameProcess game(Args(dir));
        ToLobby(game);
        OpenSettings(game, "header");
        // The tap toggles. Vibration is on in a new folder, so a single tap turns it off.
        if (!vibrate) game.Tap("SettingUI/_rect/vibrateRow/vibrate");
        game.Tap("SettingUI/_rect/back");
        game.Advance(0.5);
        ToTable(game);
        OpenSettings(game, "header");  // the table's header, this time
        game.Ok({{"cmd", "autoplay"}, {"on", true}});
        json state;
        // Plays on one second at a time for at most 120 seconds and stops as soon as a round score
        // shows. The settings stay open meanwhile, so their absence afterwards is the score card's
        // doing.
        for (int i = 0; i < 120; ++i) {
            game.Advance(1);
            state = game.State();
            if (!state["table"]["RoundScore"].empty()) break;
        }
        // The loop can also end by running out, and then the checks below would say nothing.
        ASSERT_FALSE(state["table"]["RoundScore"].empty());
        EXPECT_FALSE(Has(state["screens"], "SettingUI")) << "the score card closed it";
        if (vibrate) {
            EXPECT_GT(state["vibrations"].get<int>(), 0);
        } else {
            EXPECT_EQ(state["vibrations"], 0);
        }
    }
}

TEST(RulesE2E, SwipesButtonsAndTheOpeningAsTheRulesSay) {
    TempDir dir;
    GameProcess game(Args(dir));
    ToLobby(game);
    // `rules` is null while no rules screen is there and an object with the page once one is open.
    // The checks for opening and closing rest on this.
    EXPECT_TRUE(game.State()["rules"].is_null());
    game.Tap("rules");
    game.Advance(0.1);
    Drag(game, "RulesScript/_rect/pages", -400);  // during the opening
    EXPECT_EQ(game.State()["rules"], json({{"page", 0}, {"pages", 6}}));
    game.Advance(0.5);

    // Each row goes on from the page the last one left. The limit is 150 and must be passed: -150
    // stays on 0, -151 turns to 1. A long swipe still turns one page, so -400 goes from 1 to 2.
    // Coming back, 150 stays on 2, 151 gives 1, 300 gives 0, and the last 300 finds no page before
    // the first.
    const struct {
        float dx;
        int page;
    } swipes[] = {{-150, 0}, {-151, 1}, {-400, 2}, {150, 2}, {151, 1}, {300, 0}, {300, 0}};
    for (const auto& s : swipes) {
        Drag(game, "RulesScript/_rect/pages", s.dx);
        // Lets the strip settle, so that its position can be compared exactly and the next swipe
        // starts from rest.
        game.Advance(0.3);
        EXPECT_EQ(game.State()["rules"]["page"], s.page) << s.dx;
        // The strip has come to rest on the page.
        const json pages = NodeOf(game, "RulesScript/_rect/pages")["rect"];
        // Pages are 960 wide and the strip moves left by one width per page. On page 2 its x is
        // 1920 left of the centre of the pages area.
        EXPECT_EQ(NodeOf(game, "RulesScript/_rect/pages/rendContainer")["rect"][0],
                  pages[0].get<float>() + pages[2].get<float>() / 2 - 960.f * float(s.page));
    }
    game.Tap("RulesScript/_rect/back");  // on page 0
    EXPECT_EQ(game.State()["rules"]["page"], 0);
    // Six taps from page 0 give 1, 2, 3, 4, 5 and 5 again, since the last of the six pages has
    // index 5. No time passes between the taps: the page number changes with the tap, before the
    // strip has moved.
    for (int i = 1; i <= 6; ++i) {
        game.Tap("RulesScript/_rect/next");
        EXPECT_EQ(game.State()["rules"]["page"], std::min(i, 5));
    }
    game.Advance(0.3);
    game.Tap("RulesScript/close");
    game.Advance(0.5);
    EXPECT_TRUE(game.State()["rules"].is_null());
    game.Tap("rules");
    game.Advance(0.5);
    EXPECT_EQ(game.State()["rules"]["page"], 0) << "every rules screen starts on page 0";

    // "play" starts a table from the lobby...
    game.Tap("RulesScript/_rect/play");
    game.Advance(6);  // the table, and its fee taken
    // Taken after the fee, so that the chips can be compared with those at the end.
    json table = game.State();
    ASSERT_EQ(table["scene"], "Playing");
    // ... and nothing from the table's settings.
    OpenSettings(game, "header");
    game.Tap("SettingUI/_rect/help");
    game.Advance(0.5);
    ASSERT_FALSE(game.State()["rules"].is_null());
    const double time = game.State()["time"];
    game.Tap("RulesScript/_rect/play");
    game.Advance(1.5);
    json after = game.State();
    EXPECT_EQ(after["scene"], "Playing");
    // A new table would have removed this screen along with the old scene. It is still open, the
    // clock has moved on and the chips are unchanged, so the same table is running.
    EXPECT_FALSE(after["rules"].is_null());
    EXPECT_GT(after["time"].get<double>(), time);
    EXPECT_EQ(after["profile"]["myInfo"]["chip"], table["profile"]["myInfo"]["chip"]) << "no second fee";
}

TEST(RateUsE2E, StarsSubmitAndTheTablesHeader) {
    TempDir dir;
    GameProcess game(Args(dir));
    ToLobby(game);
    EXPECT_TRUE(game.State()["rateUs"].is_null());
    game.Tap("rateUs");
    game.Advance(0.5);
    EXPECT_EQ(game.State()["rateUs"], json({{"stars", 0}}));
    // Star names count from zero, so `star_2` is the third star and gives 3.
    game.Tap("star_2");
    EXPECT_EQ(game.State()["rateUs"]["stars"], 3);
    game.Tap("submit");
    json state = game.State();
    EXPECT_EQ(state["store"]["rate"], 1);
    // The lobby took 2 seconds and the opening 0.5. The stamp keeps whole seconds, hence 02.
    EXPECT_EQ(state["store"]["rateDate"], "2026-12-22 10:00:02");
    EXPECT_EQ(state["opened"], json::array({"market://details?id=com.fivehundred.game"}));
    EXPECT_FALSE(state["rateUs"].is_null()) << "the prompt stays open";
    EXPECT_EQ(state["sounds"], json::array());
    // Moves the clock by a minute without running any frames. The second submit writes a new stamp
    // over the first, 10:01:02.
    game.Ok({{"cmd", "clock"}, {"shift", 60}});
    game.Tap("submit");
    // This read also takes the second submit's entry out of `opened`, which leaves the list empty
    // for the check at the table.
    EXPECT_EQ(game.State()["store"]["rateDate"], "2026-12-22 10:01:02");
    game.Tap("RateUs/popup/close");
    game.Advance(0.5);
    EXPECT_TRUE(game.State()["rateUs"].is_null());

    ToTable(game);
    game.Tap("rateUs");
    // At the table one tap opens the store page directly, with no stars and no submit. One entry
    // means one opening.
    EXPECT_EQ(game.State()["opened"], json::array({"market://details?id=com.fivehundred.game"}));
}

TEST(UpdateE2E, ANewerVersionIsOfferedOnceAndNothingElseIs) {
    // Declared outside the loop because it serves every case and has to outlive each game process.
    // Its request count therefore runs on from case to case.
    LocalServer server;
    server.Set("/newer", LocalServer::Answer(R"({"version":"1.4.0","url":"https://example.com/get"})"));
    server.Set("/equal", LocalServer::Answer(R"({"version":"1.0","url":"https://example.com/get"})"));
    server.Set("/hostile", LocalServer::Answer(R"({"version":"9","url":"file:///etc/passwd"})"));
    const struct {
        const char* path;
        bool offline;
        const char* state;
    } cases[] = {{"/newer", false, "offered"},
                 {"/equal", false, "none"},
                 {"/hostile", false, "failed"},
                 {"/newer", true, "idle"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.offline ? " offline" : ""));
        TempDir dir;
        const std::string config = WriteConfig(dir, {{"update_manifest_url", server.Url(c.path)}});
        std::vector<std::string> more = {"--config", config};
        if (c.offline) more.push_back("--offline");
        GameProcess game(Args(dir, more));
        // Before the lobby no check has begun, whatever the case.
        EXPECT_EQ(game.State()["update"]["state"], "idle");
        ToLobby(game);
        json state;
        // Waits up to 100 steps, ten seconds of game time, for the answer. Any state but
        // "checking" ends the wait, so the offline case leaves at the first step, still idle.
        for (int i = 0; i < 100; ++i) {
            game.Advance(0.1);
            state = game.State();
            if (state["update"]["state"] != "checking") break;
        }
        EXPECT_EQ(state["update"]["state"], c.state);
        const bool offered = std::string(c.state) == "offered";
        EXPECT_EQ(Has(state["screens"], "UpdateFlow"), offered);
        if (!offered) continue;
        EXPECT_EQ(state["update"]["version"], "1.4.0");
        EXPECT_EQ(state["update"]["url"], "https://example.com/get");
        game.Screenshot(dir.Path() + "/update_flow.png");
        game.Tap("updateNow");
        game.Advance(0.5);
        state = game.State();
        EXPECT_EQ(state["opened"], json::array({"https://example.com/get"}));
        EXPECT_FALSE(Has(state["screens"], "UpdateFlow"));
        // A table and back: no second question, no second offer.
        const int asked = server.Requests();
        ToTable(game);
        game.Tap("exit");
        game.Advance(0.6);
        game.Tap("yes");
        game.Advance(2);
        EXPECT_EQ(server.Requests(), asked);
        EXPECT_FALSE(Has(game.State()["screens"], "UpdateFlow"));
    }
}

}  // namespace fh::test
