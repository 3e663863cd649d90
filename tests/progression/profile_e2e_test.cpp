// The profile screen, its picture panel and the achievements ladder through the automation
// protocol: the real executable, headless and seeded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "e2e/game_process.h"
#include "e2e/lobby_steps.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "progression/picture_files.h"

namespace fh::test {

namespace {
using nlohmann::json;

// Drives the game as a player would, by taps, keys, typed text and picked files, and reads the
// result from nodes, from the snapshot and from the picture file. The helpers wrap the repeated
// steps, and most are followed by an Advance because screens and panels need game time to open or
// close. The usual order is profile screen, then picture panel, then video, since the camera and
// gallery buttons stay hidden until a video has been watched. Reading a snapshot also empties its
// list of toasts, so some tests read one just to start from an empty list.
std::string TextOf(GameProcess& game, const std::string& path) {
    return NodeOf(game, path)["text"].get<std::string>();
}
bool ActiveOf(GameProcess& game, const std::string& path) {
    return NodeOf(game, path)["active"].get<bool>();
}
// The 0.7 seconds let the screen finish opening. The assertion needs a void function, and when it
// fails it ends this helper but not the calling test.
void OpenProfile(GameProcess& game) {
    game.Tap("profile");
    game.Advance(0.7);
    ASSERT_EQ(game.State()["screens"], json::array({"ProfileScript"}));
}
void OpenPanel(GameProcess& game) {
    game.Tap("picEdit");
    game.Advance(0.5);
}
// Watches the panel's video to its reward and closes it.
void WatchVideo(GameProcess& game) {
    game.Tap("watchAd");
    ASSERT_EQ(game.State()["ads"]["showing"], "rewarded");
    // The ad gets 5.2 seconds of game time before its close button is tapped. The wait after the
    // close gives the panel time to show the unlocked buttons.
    game.Advance(5.2);
    game.Tap("adClose");
    game.Advance(0.6);
}
// The store keeps the profile as JSON text inside the snapshot's own JSON, so it has to be parsed
// a second time.
json StoredProfile(GameProcess& game) {
    return json::parse(game.State()["store"]["playerInfo"].get<std::string>());
}
// The process's peak resident memory so far, in kilobytes.
long PeakKilobytes(int pid) {
    // Linux reports the peak on the VmHWM line. The label is six characters long, and stol skips
    // the blanks after it and stops at the unit. The peak can only rise, so a brief large
    // allocation still shows in a later reading. Without such a line the answer is -1.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}
}  // namespace

TEST(ProfileE2E, TheStatisticsAsTheScreenShowsThem) {
    struct Case {
        int played, won, lost;
        double highest;
        const char *playedText, *wonText, *success, *loss, *target, *highestText;
    };
    // Rates are cut to whole percents before they are printed with two decimals: 2 of 7 is 28.57
    // and shows as 28.00%. The target is the next step above the wins, and past the last step it
    // stays at 280, as in 500/280. Counts are grouped by commas, and 1500000 chips become 15.00
    // lac.
    const Case cases[] = {
        {0, 0, 0, 0, "0", "0", "0.00%", "0.00%", "0/5", "0"},
        {3, 2, 1, 0, "3", "2", "66.00%", "33.00%", "2/5", "0"},
        {7, 2, 3, 0, "7", "2", "28.00%", "42.00%", "2/5", "0"},
        {150, 99, 51, 0, "150", "99", "66.00%", "34.00%", "99/100", "0"},
        {300, 200, 100, 0, "300", "200", "66.00%", "33.00%", "200/280", "0"},
        {1200, 500, 700, 0, "1,200", "500", "41.00%", "58.00%", "500/280", "0"},
        {10, 4, 6, 1500000, "10", "4", "40.00%", "60.00%", "4/5", "15.00 lac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.played) + " played, " + std::to_string(c.won) + " won");
        TempDir dir;
        // Each case gets its own folder and process, because the statistics are read from the
        // stored profile at the start.
        StoreProfile(dir, [&](json& profile) {
            profile["userStatistic"]["totalGamePlay"] = c.played;
            profile["userStatistic"]["totalGameWon"] = c.won;
            profile["userStatistic"]["totalGameLoss"] = c.lost;
            profile["userStatistic"]["highestChipsLevel"] = c.highest;
        });
        GameProcess game(LobbyArgs(dir));
        game.Advance(2);
        OpenProfile(game);
        EXPECT_EQ(TextOf(game, "GamePlayText"), c.playedText);
        EXPECT_EQ(TextOf(game, "GameWonText"), c.wonText);
        EXPECT_EQ(TextOf(game, "successRateText"), c.success);
        EXPECT_EQ(TextOf(game, "lossRateText"), c.loss);
        EXPECT_EQ(TextOf(game, "levelTargetText"), c.target);
        EXPECT_EQ(TextOf(game, "HighestChipsText"), c.highestText);
        EXPECT_EQ(TextOf(game, "ProfileScript/BG/card/ChipsText"), "50,000");
        EXPECT_EQ(TextOf(game, "ProfileScript/BG/card/NameText"), "guest-test");
    }
}

TEST(ProfileE2E, AConfirmedNameReachesTheScreenTheLobbyAndTheStoreAndAnEmptyOneIsRefused) {
    TempDir dir;
    GameProcess game(LobbyArgs(dir));
    game.Advance(2);
    OpenProfile(game);
    struct Case {
        std::string sent, kept;
        bool refused;
    };
    // The cases run in order on one process and build on each other: the empty text is refused, so
    // the name of the case before it has to remain. Tabs and line breaks are dropped, not turned
    // into blanks.
    const Case cases[] = {
        {"Ada Lovelace", "Ada Lovelace", false},
        {"", "Ada Lovelace", true},
        {"abcdefghijklmnopqrstuvwxyz1234", "abcdefghijklmnop", false},  // 30 keep 16
        {"Tab\there\nand\r\nthere", "Tabhereandthere", false},
        {"   ", "   ", false},  // blanks are a name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        game.Tap("nameEdit");
        EXPECT_TRUE(ActiveOf(game, "NameInput"));
        EXPECT_FALSE(ActiveOf(game, "ProfileScript/BG/card/NameText"));
        game.State();                                  // only the toasts that follow
        game.Ok({{"cmd", "text"}, {"text", c.sent}});  // confirming ends the editing
        // This snapshot is kept for all the checks below, since a later one would no longer hold
        // the toast.
        json state = game.State();
        EXPECT_FALSE(ActiveOf(game, "NameInput"));
        EXPECT_EQ(TextOf(game, "ProfileScript/BG/card/NameText"), c.kept);
        EXPECT_EQ(TextOf(game, "header/NameText"), c.kept);
        EXPECT_EQ(state["profile"]["myInfo"]["username"], c.kept);
        EXPECT_EQ(json::parse(state["store"]["playerInfo"].get<std::string>())["myInfo"]["username"], c.kept);
        EXPECT_EQ(state["toasts"], c.refused ? json::array({"Enter valid name."}) : json::array());
    }
}

TEST(ProfileE2E, TheCameraAndGalleryNeedAVideoAtEachOpening) {
    {
        TempDir dir;
        GameProcess game(LobbyArgs(dir));  // no fill: no video
        game.Advance(2);
        OpenProfile(game);
        OpenPanel(game);
        game.State();
        game.Tap("watchAd");
        EXPECT_EQ(game.State()["toasts"],
                  json::array({"Reward video not available! Please try again later."}));
        EXPECT_FALSE(ActiveOf(game, "gallery"));
    }
    TempDir dir;
    GameProcess game(LobbyArgs(dir));
    // With fill switched on the rewarded slot has an ad to show, unlike in the block above.
    game.Ok({{"cmd", "ads"}, {"slot", "rewarded"}, {"fill", true}});
    game.Advance(2);
    // The second round repeats every check on the same process. An unlock that outlived the
    // profile screen would show the gallery before the video and fail there.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        OpenProfile(game);
        OpenPanel(game);
        EXPECT_EQ(NodeOf(game, "ProfileSelectPopup")["alpha"], 1);
        EXPECT_FALSE(ActiveOf(game, "camera"));
        EXPECT_FALSE(ActiveOf(game, "gallery"));
        EXPECT_TRUE(ActiveOf(game, "watchAd"));
        WatchVideo(game);
        EXPECT_TRUE(ActiveOf(game, "camera"));
        EXPECT_TRUE(ActiveOf(game, "gallery"));
        EXPECT_FALSE(ActiveOf(game, "watchAd"));
        EXPECT_TRUE(ActiveOf(game, "ProfileSelectPopup"));  // the panel stays open
        game.Tap("uploadClose");
        game.Advance(0.3);
        EXPECT_FALSE(ActiveOf(game, "ProfileSelectPopup"));
        OpenPanel(game);
        EXPECT_TRUE(ActiveOf(game, "gallery"));      // still unlocked in this opening
        game.Ok({{"cmd", "key"}, {"key", "back"}});  // the back key closes the panel first...
        game.Advance(0.3);
        EXPECT_FALSE(ActiveOf(game, "ProfileSelectPopup"));
        game.Ok({{"cmd", "key"}, {"key", "back"}});  // ...then the screen
        game.Advance(0.7);
        EXPECT_EQ(game.State()["screens"], json::array());
    }
}

TEST(ProfileE2E, APickedPictureBecomesTheProfilesAndNothingElseChangesAnything) {
    TempDir dir;
    TempDir files;
    GameProcess game(LobbyArgs(dir));
    game.Ok({{"cmd", "ads"}, {"slot", "rewarded"}, {"fill", true}});
    game.Advance(2);
    const std::string picturePath = dir.Path() + "/profilepic.png";
    EXPECT_EQ(game.Send({{"cmd", "pick"}, {"path", "/none.png"}})["error"], "no picture request waits");
    OpenProfile(game);
    OpenPanel(game);
    // One video is enough for the whole test up to the camera's answer, because the profile screen
    // stays open until then and the unlock lasts as long as that opening.
    WatchVideo(game);

    auto write = [&](const std::string& name, const std::string& bytes) {
        const std::string path = files.Path() + "/" + name;
        EXPECT_TRUE(WriteFileAtomic(path, bytes));
        return path;
    };
    std::string truncated = PngOf(300, 200, 180);
    // Half the bytes keep a valid PNG start, so this file can only be refused once its data runs
    // out.
    truncated.resize(truncated.size() / 2);
    const std::string sparse = write("huge.png", PngOf(300, 200, 180));
    // Growing the file to 40 MB leaves the picture at its front and fills the rest with zeros, so
    // a check of the opening bytes alone would accept it. On most file systems the added part
    // takes no disk space.
    ASSERT_EQ(truncate(sparse.c_str(), 40L << 20), 0);
    const std::string before = *ReadFile(picturePath);
    const json stored = StoredProfile(game);
    // This is read before the refused files are offered, so the growth measured after the loop
    // belongs to them. At four bytes a pixel, 12000 x 12000 would need 576,000,000 bytes, far
    // above the 64 MB allowed.
    const long peak = PeakKilobytes(game.Pid());
    struct Case {
        const char* what;
        json pick;
    };
    const Case refused[] = {
        {"cancelled", {{"cmd", "pick"}, {"cancel", true}}},
        {"missing", {{"cmd", "pick"}, {"path", files.Path() + "/missing.png"}}},
        {"not a picture", {{"cmd", "pick"}, {"path", write("words.png", "not a picture at all")}}},
        {"truncated", {{"cmd", "pick"}, {"path", write("cut.png", truncated)}}},
        {"12000 x 12000 pixels", {{"cmd", "pick"}, {"path", write("lying.png", LyingPng(12000, 12000))}}},
        {"a 40 MB file", {{"cmd", "pick"}, {"path", sparse}}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        // Choosing the gallery closes the panel, so each round has to open it again.
        OpenPanel(game);
        game.Tap("gallery");
        game.Advance(0.3);
        EXPECT_FALSE(ActiveOf(game, "ProfileSelectPopup"));  // the panel closes as the gallery opens
        game.Ok(c.pick);
        EXPECT_EQ(ReadFile(picturePath), before);
        EXPECT_EQ(StoredProfile(game), stored);
    }
    EXPECT_LT(PeakKilobytes(game.Pid()) - peak, 64 * 1024);

    OpenPanel(game);
    game.Tap("gallery");
    // Naming a path and cancelling at once is an error, and it does not use up the request: the
    // proper pick on the next line is still accepted.
    EXPECT_EQ(game.Send({{"cmd", "pick"}, {"path", "x"}, {"cancel", true}})["ok"], false);
    game.Ok({{"cmd", "pick"}, {"path", write("holiday.png", PngOf(300, 200, 180))}});
    auto written = DecodeImage(*ReadFile(picturePath));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->width, 128);
    // The longer side shrinks to 128 and the other follows in proportion: 200 * 128 / 300 = 85.3,
    // cut to 85.
    EXPECT_EQ(written->height, 85);
    EXPECT_EQ(StoredProfile(game)["myInfo"]["profileUrl"], picturePath);
    EXPECT_EQ(game.Send({{"cmd", "pick"}, {"cancel", true}})["ok"], false);  // answered once

    // The camera's answer after the screen has closed still sets the picture.
    OpenPanel(game);
    game.Tap("camera");
    // The panel has already closed for the camera, so a single back key closes the profile screen
    // while the request still waits.
    game.Ok({{"cmd", "key"}, {"key", "back"}});
    game.Advance(0.8);
    ASSERT_EQ(game.State()["screens"], json::array());
    game.Ok({{"cmd", "pick"}, {"path", write("square.png", PngOf(400, 400, 180))}});
    written = DecodeImage(*ReadFile(picturePath));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->width, 128);
    EXPECT_EQ(written->height, 128);
    EXPECT_EQ(game.State()["scene"], "Dashboard");
}

TEST(ProfileE2E, TheLadderCountsTheWinsUpAndLightsTheBandsReached) {
    struct Case {
        int wins;
        double value;
        int lit;
    };
    // Each win adds its own band's factor. For 35 wins that is 5 x 20, 5 x 5, 10 x 1 and 15 x 0.8,
    // together 147. Three bands are lit, as the targets 5, 10 and 20 have been passed and 50 has
    // not.
    for (Case c : {Case{0, 0, 0}, Case{5, 100, 1}, Case{35, 147, 3}, Case{1000, 429, 10}}) {
        SCOPED_TRACE(c.wins);
        TempDir dir;
        StoreProfile(dir, [&](json& profile) { profile["userStatistic"]["totalGameWon"] = c.wins; });
        GameProcess game(LobbyArgs(dir));
        game.Advance(2);
        OpenProfile(game);
        game.Tap("achivement");
        // Two seconds are enough for the longest count here, whose last win falls due at 1.735 s.
        game.Advance(2);
        EXPECT_EQ(game.State()["screens"], json::array({"ProfileScript", "AchivementUI"}));
        EXPECT_NEAR(NodeOf(game, "progress_slider")["value"].get<double>(), c.value, 0.01);
        for (int band = 0; band < 10; ++band)
            EXPECT_EQ(ActiveOf(game, "band_" + std::to_string(band) + "/highlight"), band < c.lit) << band;
        EXPECT_EQ(TextOf(game, "band_9/name"), "450+");
        EXPECT_EQ(TextOf(game, "band_9/bonus"), "5,000");
    }
}

TEST(ProfileE2E, AThousandWinsAreCountedWithinTwoSecondsAndAReopenedLadderStartsFromNothing) {
    TempDir dir;
    StoreProfile(dir, [](json& profile) { profile["userStatistic"]["totalGameWon"] = 1000; });
    GameProcess game(LobbyArgs(dir));
    game.Advance(2);
    OpenProfile(game);
    game.Tap("achivement");
    game.Advance(1.0);
    // By 0.9 s the first five wins have brought the value to 100, and the last win is still to
    // come, so a running count must lie between the two bounds.
    const double midway = NodeOf(game, "progress_slider")["value"].get<double>();
    EXPECT_GT(midway, 100);
    EXPECT_LT(midway, 429);
    game.Tap("AchivementUI/popup/back");
    game.Advance(0.5);
    EXPECT_EQ(game.State()["screens"], json::array({"ProfileScript"}));

    game.Tap("achivement");
    game.Advance(0.1);
    // The first win falls due only at 0.5 s, so any value seen here would be left over from the
    // earlier opening.
    EXPECT_EQ(NodeOf(game, "progress_slider")["value"], 0);
    EXPECT_FALSE(ActiveOf(game, "band_0/highlight"));
    game.Advance(1.6);  // 1.7 s: the last win, due at 1.735 s, not yet
    EXPECT_LT(NodeOf(game, "progress_slider")["value"].get<double>(), 429);
    EXPECT_FALSE(ActiveOf(game, "band_9/highlight"));
    game.Advance(0.1);
    EXPECT_NEAR(NodeOf(game, "progress_slider")["value"].get<double>(), 429, 0.01);
    EXPECT_TRUE(ActiveOf(game, "band_9/highlight"));
    game.Ok({{"cmd", "key"}, {"key", "back"}});  // the ladder, then the profile
    game.Advance(0.5);
    game.Ok({{"cmd", "key"}, {"key", "back"}});
    game.Advance(0.7);
    EXPECT_EQ(game.State()["screens"], json::array());
    // The ladder counts with its own numbers; the stored win count must come through two openings
    // unchanged.
    EXPECT_EQ(StoredProfile(game)["userStatistic"]["totalGameWon"], 1000);  // it changes no data
}

}  // namespace fh::test
