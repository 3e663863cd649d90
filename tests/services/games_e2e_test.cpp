// The games service through the protocol: the real executable, headless, one cloud folder shared
// by two data folders as two installations of one account.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/game_process.h"
#include "platform/files.h"
#include "platform/store.h"
#include "services/save_data.h"

namespace fh::test {

namespace {
using nlohmann::json;

// `Has` compares whole texts, so these must match the game's toasts to the last character.
constexpr const char* kRequiredToast =
    "Google play services required for save your game progress & information.";
constexpr const char* kRefusedToast = "Google play services not authenticate.";

// Two calls with different `data` and the same `cloud` give two installations on one account. The
// fixed seed and clock make each run start alike, and `more` adds options at the end.
std::vector<std::string> Args(const TempDir& data, const TempDir& cloud, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--headless",  "--automation",       "--data-dir", data.Path(),
                                  "--cloud-dir", cloud.Path(),         "--seed",     "5",
                                  "--clock",     "2026-12-22 10:00:00"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Scripts the stand-in before the first lobby, opens it and returns the snapshot taken there.
json ToLobby(GameProcess& game, const json& games = json::object()) {
    // A copy, because the command's name is added to the caller's settings. With no settings it is
    // a bare "games" command, which changes nothing.
    json command = games;
    command["cmd"] = "games";
    // Sent before any time passes: the lobby may try to sign in as soon as it opens and must find
    // its answer already set.
    game.Ok(command);
    game.Advance(2);
    json state = game.State();
    EXPECT_EQ(state["scene"], "Dashboard");
    return state;
}

// True when one entry equals the text in full; a part of an entry does not count.
bool Has(const json& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// A profile of 40 games for the next run of `data`, written into its store while no game runs.
void StoreFortyGames(const TempDir& data, const TempDir& cloud) {
    {
        // A short first run lets the game write a complete profile of its own. Only the fields
        // that matter are changed afterwards, so the rest keeps the form the game expects.
        GameProcess game(Args(data, cloud));
        ToLobby(game);
        EXPECT_EQ(game.CloseAndWait(), 0);
    }
    auto store = SqliteStore::Open(data.Path() + "/store.db");
    ASSERT_TRUE(store);
    // The store keeps the profile as JSON text under one key, so it is parsed, changed and written
    // back whole.
    json profile = json::parse(store->GetString("playerInfo"));
    profile["myInfo"]["username"] = "Kim";
    // The fraction matters: the record must keep 77000.75 while the leaderboard score is cut to
    // 77000. Three quarters is exact in binary, so the comparisons need no tolerance.
    profile["myInfo"]["chip"] = 77000.75;
    profile["myInfo"]["highChip"] = 81000;
    profile["userStatistic"]["totalGamePlay"] = 40;
    profile["userStatistic"]["totalGameWon"] = 15;
    profile["userStatistic"]["totalGameLoss"] = 25;
    profile["userStatistic"]["highestChipsLevel"] = 99000;
    store->SetString("playerInfo", profile.dump());
    // Written out before the store closes, since the next game process reads it from disk.
    ASSERT_TRUE(store->Flush());
}

// The cloud's saved game, read as the game reads it.
SAVEDATA CloudSave(const TempDir& cloud) {
    auto bytes = ReadFile(cloud.Path() + "/saves/PelmoraVantorel.bin");
    std::string error;
    // A missing or unreadable save fails the expectation below, and the caller then gets an empty
    // record, so the test can go on to its other checks.
    auto data = bytes ? ReadSaveData(*bytes, error) : std::nullopt;
    EXPECT_TRUE(data) << error;
    return data.value_or(SAVEDATA{});
}

// Keeps a screenshot where FH_KEEP_SCREENSHOTS names a folder, to look at.
void Keep(const std::string& shot, const std::string& name) {
    if (const char* keep = std::getenv("FH_KEEP_SCREENSHOTS"))
        if (auto bytes = ReadFile(shot)) WriteFileAtomic(std::string(keep) + "/" + name, *bytes);
}
}  // namespace

TEST(GamesE2E, ANewInstallationRestoresTheCloudsRecord) {
    TempDir a, b, cloud;
    StoreFortyGames(a, cloud);
    {
        // A signs in at its first lobby and syncs: the empty saved game takes A's record.
        GameProcess game(Args(a, cloud));
        ToLobby(game, {{"installed", true}});
        game.Advance(5);
        json state = game.State();
        EXPECT_TRUE(state["games"]["signedIn"]);
        EXPECT_EQ(state["store"]["playgames"], 1);
        // The first write to the cloud stands at 1. It becomes 2 when the other installation
        // writes, which shows below that B saved as well.
        EXPECT_EQ(state["games"]["saves"]["PelmoraVantorel"]["playedMinutes"], 1);
        EXPECT_EQ(state["games"]["scores"], json::array());  // the lobby reported before the sign-in
        EXPECT_TRUE(state["alerts"].empty());
        EXPECT_EQ(game.CloseAndWait(), 0);
    }
    const SAVEDATA fromA = CloudSave(cloud);
    EXPECT_EQ(fromA.myInfo.username, "Kim");
    EXPECT_EQ(fromA._statistics.totalGamePlay, 40);

    GameProcess game(Args(b, cloud));
    json fresh = ToLobby(game, {{"installed", true}});
    // Taken before the sync has finished: B starts with no games, so the 40 seen later can only
    // have come from the cloud.
    EXPECT_EQ(fresh["profile"]["userStatistic"]["totalGamePlay"], 0);
    game.Advance(5);
    json state = game.State();
    const json& me = state["profile"]["myInfo"];
    EXPECT_EQ(me["username"], "Kim");
    EXPECT_EQ(me["chip"], 77000.75);
    EXPECT_EQ(me["highChip"], 81000);
    // Everything else is A's, but the picture's path points into B's own folder, since A's path
    // means nothing to this installation.
    EXPECT_EQ(me["profileUrl"], b.Path() + "/profilepic.png");
    EXPECT_EQ(state["profile"]["userStatistic"]["totalGamePlay"], 40);
    EXPECT_EQ(state["profile"]["userStatistic"]["totalGameWon"], 15);
    EXPECT_EQ(state["profile"]["userStatistic"]["highestChipsLevel"], 99000);
    // Checked with ASSERT because the next lines read the first alert.
    ASSERT_EQ(state["alerts"].size(), 1u);
    EXPECT_EQ(state["alerts"][0]["title"], "Success");
    EXPECT_EQ(state["alerts"][0]["msg"], "Congratulations!, Your previous game information restored.");
    EXPECT_EQ(state["games"]["scores"], json::array({77000}));  // the lobby's refresh, truncated
    // The restored record is in the store too, not just in memory, so it outlives this run.
    EXPECT_EQ(json::parse(state["store"]["playerInfo"].get<std::string>())["myInfo"]["username"], "Kim");
    EXPECT_EQ(state["games"]["saves"]["PelmoraVantorel"]["playedMinutes"], 2);
    const std::string shot = b.Path() + "/success.png";
    game.Screenshot(shot);
    Keep(shot, "success.png");

    // The cloud keeps its values; only the picture's path is this installation's.
    SAVEDATA after = CloudSave(cloud);
    EXPECT_EQ(after.myInfo.profileUrl, b.Path() + "/profilepic.png");
    // The one field that may differ is set to A's value, so that comparing the two records as JSON
    // covers all the others at once.
    after.myInfo.profileUrl = fromA.myInfo.profileUrl;
    EXPECT_EQ(SaveDataToJson(after), SaveDataToJson(fromA));

    // The success alert is closed before the footer is tapped.
    game.Tap("AlertUI/_rect/ok");
    game.Advance(1);
    game.Tap("footer_3");
    game.Advance(1);
    state = game.State();
    EXPECT_TRUE(Has(state["screens"], "Leaderboard")) << state["screens"];
    const std::string board = b.Path() + "/leaderboard.png";
    game.Screenshot(board);
    Keep(board, "leaderboard.png");
    game.Ok({{"cmd", "key"}, {"key", "back"}});
    game.Advance(1);
    EXPECT_FALSE(Has(game.State()["screens"], "Leaderboard"));
}

TEST(GamesE2E, SignInRefusalsMissingAppAndNoNetwork) {
    TempDir data, cloud;
    GameProcess game(Args(data, cloud));
    json state = ToLobby(game);  // not installed: the lobby's own toast, counted
    EXPECT_TRUE(Has(state["toasts"], "Google play games required for save your game progress and data."));
    EXPECT_EQ(state["store"]["GplusCount"], 1);
    EXPECT_FALSE(state["games"]["signedIn"]);

    // One try at signing in by way of the leaderboard alert. It returns the state two seconds
    // after the tap, when the answer has arrived. The cases below change one condition each and
    // run it again.
    auto signInFromTheAlert = [&] {
        game.Tap("footer_2");  // the leaderboard entry takes taps again once another is chosen
        game.Tap("footer_3");
        game.Advance(0.6);
        EXPECT_EQ(game.State()["alerts"][0]["title"], "Leaderboard");
        game.Tap("AlertUI/_rect/gsign");
        game.Advance(2);
        return game.State();
    };
    state = signInFromTheAlert();  // the service's app is missing
    EXPECT_TRUE(Has(state["toasts"], kRequiredToast)) << state["toasts"];
    EXPECT_EQ(state["store"]["playgames"], 0);

    // A command changes just the settings it names: `installed` stays true through the later
    // commands that leave it out.
    game.Ok({{"cmd", "games"}, {"installed", true}, {"signIn", "fail"}});
    state = signInFromTheAlert();
    EXPECT_TRUE(Has(state["toasts"], kRefusedToast)) << state["toasts"];
    EXPECT_EQ(state["store"]["playgames"], 0);  // a refusal keeps the choice
    EXPECT_FALSE(state["games"]["signedIn"]);

    // Sign-in is set to succeed first, so the missing network is the only thing left to stop it.
    game.Ok({{"cmd", "games"}, {"signIn", "succeed"}});
    game.Ok({{"cmd", "network"}, {"reachable", false}});
    state = signInFromTheAlert();
    EXPECT_TRUE(Has(state["toasts"], "Please check your internet connection!"));
    EXPECT_FALSE(state["games"]["signedIn"]);

    game.Ok({{"cmd", "network"}, {"reachable", true}});
    state = signInFromTheAlert();
    EXPECT_TRUE(state["games"]["signedIn"]);
    EXPECT_EQ(state["store"]["playgames"], 1);
    // Time for the first sync after the sign-in to write the saved game.
    game.Advance(4);
    EXPECT_EQ(game.State()["games"]["saves"]["PelmoraVantorel"]["playedMinutes"], 1);

    // The protocol refuses what it cannot take, and changes nothing.
    for (const json& bad :
         {json{{"cmd", "games"}, {"signIn", "maybe"}}, json{{"cmd", "games"}, {"delay", -1}},
          json{{"cmd", "games"}, {"installed", 1}, {"delay", 0}}})
        EXPECT_FALSE(game.Send(bad)["ok"]) << bad;
    // A bare command reports the settings without changing them. `installed` is still the boolean
    // true, although the last refused command gave it as the number 1 beside a valid delay.
    EXPECT_TRUE(game.Ok({{"cmd", "games"}})["games"]["installed"]);
}

TEST(GamesE2E, OfflineTheFirstLobbyDoesNotSignIn) {
    TempDir data, cloud;
    GameProcess game(Args(data, cloud, {"--offline"}));
    ToLobby(game, {{"installed", true}});
    game.Advance(5);
    json state = game.State();
    EXPECT_FALSE(state["games"]["signedIn"]);
    // The key is absent, not 0: no choice was recorded, unlike after a declined sign-in, which the
    // next test finds stored as 0.
    EXPECT_FALSE(state["store"].contains("playgames"));
    EXPECT_FALSE(Has(state["toasts"], kRefusedToast));
}

TEST(GamesE2E, ADeclinedSignInIsNotStartedAgain) {
    TempDir data, cloud;
    {
        GameProcess game(Args(data, cloud));
        json lobby = ToLobby(game, {{"installed", true}, {"signIn", "cancel"}});
        EXPECT_TRUE(Has(lobby["toasts"], kRefusedToast));  // the answer took its second
        game.Tap("footer_3");
        game.Advance(0.6);
        // Declining in the alert, after the cancelled sign-in. The 0 it leaves in the store is
        // what the second run starts with.
        game.Tap("AlertUI/_rect/gcancel");
        game.Advance(1);
        json state = game.State();
        EXPECT_EQ(state["store"]["playgames"], 0);
        EXPECT_TRUE(state["alerts"].empty());
        EXPECT_EQ(game.CloseAndWait(), 0);
    }
    GameProcess game(Args(data, cloud));
    // Sign-in would succeed this time, so staying signed out must come from the stored choice.
    ToLobby(game, {{"installed", true}, {"signIn", "succeed"}});
    game.Advance(5);
    json state = game.State();
    EXPECT_FALSE(state["games"]["signedIn"]);
    // Without a sign-in nothing was written to the cloud folder either.
    EXPECT_TRUE(state["games"]["saves"].empty());
}

TEST(GamesE2E, ARestoreWhileATableIsSeatedKeepsOneRecord) {
    TempDir a, b, cloud;
    StoreFortyGames(a, cloud);
    {
        GameProcess game(Args(a, cloud));
        ToLobby(game, {{"installed", true}});
        game.Advance(5);
        EXPECT_EQ(game.CloseAndWait(), 0);
    }
    // B starts a table at once; the restore lands after the seating, before the entry fee.
    GameProcess game(Args(b, cloud));
    // A delay of 0.1 s places the cloud's answer between the seating and the fee, the moment when
    // the table has already been set up from the old profile.
    game.Ok({{"cmd", "games"}, {"installed", true}, {"delay", 0.1}});
    game.Advance(0.1);
    game.Tap("playNow");
    game.Advance(6);
    json state = game.State();
    ASSERT_EQ(state["scene"], "Playing");
    const json& me = state["profile"]["myInfo"];
    EXPECT_EQ(me["username"], "Kim");
    // The entry fee of 500 comes off the restored chips, once: 77000.75 - 500 = 76500.75.
    EXPECT_EQ(me["chip"], 77000.75 - 500);
    // The 40 restored games and the one just begun. A restore that replaced the record after the
    // count would give 40, and a count on the old record would give 1.
    EXPECT_EQ(state["profile"]["userStatistic"]["totalGamePlay"], 41);
    EXPECT_EQ(state["table"]["seats"][0]["name"], "Kim");
    // Seat, profile and store must agree; a seat still tied to the record from before the restore
    // would show other chips.
    EXPECT_EQ(state["table"]["seats"][0]["chip"], me["chip"]);
    const json stored = json::parse(state["store"]["playerInfo"].get<std::string>());
    EXPECT_EQ(stored["myInfo"]["chip"], 77000.75 - 500);
    EXPECT_EQ(stored["userStatistic"]["totalGamePlay"], 41);
}

}  // namespace fh::test

namespace fh::test {

TEST(SaveDataCommand, ExitCodesAndReasons) {
    TempDir dir;
    // In this function `json` is a file path and hides the JSON type of that name.
    const std::string json = dir.Path() + "/save.json", bin = dir.Path() + "/save.bin",
                      junk = dir.Path() + "/junk";
    ASSERT_TRUE(WriteFileAtomic(json, R"({"myInfo":{"username":"Kim","chip":"NaN"}})"));
    ASSERT_TRUE(WriteFileAtomic(junk, "not a save"));
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* reason;  // a part of standard error
    };
    // The exit code is 0 for success, 1 for input that cannot be read or used, and 2 for a wrong
    // command line. The order of the cases matters: the first writes the file that the second
    // reads, and the third writes it again from JSON given directly in place of a path.
    for (const Case& c : std::vector<Case>{
             {{"savedata", "write", json, bin}, 0, ""},
             {{"savedata", "read", bin}, 0, ""},
             {{"savedata", "write", R"({"myInfo":{"id":1}})", bin, "--library", "Other, Version=1.0.0.0"},
              0,
              ""},
             {{"savedata", "read", dir.Path() + "/missing"}, 1, "cannot be read"},
             {{"savedata", "read", junk}, 1, "does not start with a header"},
             {{"savedata", "write", R"({"myInfo":{"chips":1}})", bin}, 1, "myInfo.chips is not a field"},
             {{"savedata", "write", "{not json", bin}, 1, "is not JSON"},
             {{"savedata"}, 2, "usage"},
             {{"savedata", "read"}, 2, "usage"},
             {{"savedata", "read", ""}, 2, "empty"},
             {{"savedata", "write", json}, 2, "usage"},
             {{"savedata", "write", json, bin, "--library"}, 2, "--library needs a name"},
             {{"savedata", "write", json, bin, "--depth", "3"}, 2, "unknown option --depth"},
             {{"savedata", "show", bin}, 2, "unknown command show"},
         }) {
        FinishedRun run = RunToExit(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[1] << " " << run.standardError;
        // The reason is only part of the message, so the wording around it may change.
        EXPECT_NE(run.standardError.find(c.reason), std::string::npos) << run.standardError;
    }
    // What was written last reads as its values, under whatever library it names.
    auto bytes = ReadFile(bin);
    // The later write cases name the same file and fail. Finding the third case's id of 1 here
    // shows that they left it as it was.
    ASSERT_TRUE(bytes);
    std::string error;
    auto back = ReadSaveData(*bytes, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->myInfo.id, 1);
    EXPECT_NE(bytes->find("Other, Version=1.0.0.0"), std::string::npos);
}

}  // namespace fh::test
