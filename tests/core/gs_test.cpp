// Start-up, saving and seating of the game state on in-memory services.
#include "core/gs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "../platform/runtime_fixture.h"
#include "e2e/game_process.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "screens/alert_ui.h"

namespace fh::test {

namespace {
// Five robots, one with its chips written as text, which the roster reader must accept. Three of
// them hold more than 5000000, just enough to fill the other seats in the seating test.
const char* kRoster = R"([{"id":1,"chip":20000},{"id":2,"chip":"40000"},{"id":3,"chip":6000000},
                          {"id":4,"chip":7000000},{"id":5,"chip":8000000}])";
}

// Runs GS on temporary asset and data folders with the fixture's in-memory store. Start stands for
// an application start: it replaces the running GS but leaves the store alone, so a later Start in
// the same test finds what an earlier one saved.
class GSTest : public RuntimeTest {
protected:
    // The roster file is written and the services are filled in here, before a test body creates
    // its first GS. The device name has ten letters so that the cut in the guest name shows.
    GSTest() : settings(nlohmann::json{{"app_version", "1.0"}, {"initial_timer", 60}}) {
        std::ofstream(assets.Path() + "/roster.json") << kRoster;
        SetDataFolder(data.Path());
        resources = std::make_unique<Resources>(assets.Path(), &audio);
        services.resources = resources.get();
        services.settings = &settings;
        device = HeadlessDevice("abcdefghij");
    }
    // The destructor body runs before the members are destroyed, so GS goes while the settings,
    // resources and folders it was given still exist.
    ~GSTest() override { Stop(); }

    // Takes the old GS away before adding the new one, as GS::Inst can point to one instance. A
    // reference from an earlier Start must not be used after this call.
    GS& Start() {
        Stop();
        runtime->Persistent().AddChild<GS>();
        return *GS::Inst;
    }
    void Stop() {
        // The test lets Stop run when there is no GS, as happens in the first Start of a test.
        if (GS::Inst) GS::Inst->Detach();
    }
    std::vector<std::string> EventNames() {
        std::vector<std::string> names;
        for (auto& e : runtime->Events().analytics) names.push_back(e.name);
        return names;
    }

    // Members are destroyed in reverse order, so the resources go before the folders they were
    // opened on.
    TempDir assets, data;
    Settings settings;
    std::unique_ptr<Resources> resources;
};

// The guest name is "guest-" and the first four letters of the device name: "abcdefghij" gives
// "guest-abcd".
TEST_F(GSTest, FirstStartOnANewDevice) {
    GS& gs = Start();
    EXPECT_EQ(gs._profileInfo.myInfo->username, "guest-abcd");
    EXPECT_FALSE(gs.isMusic);
    EXPECT_FALSE(gs.isSound);
    EXPECT_TRUE(gs.isVibrate);
    EXPECT_EQ(gs.numOfPlayer, 4);
    EXPECT_EQ(gs.liststr, (std::vector<std::string>{"no_of_first_time_users", "signup"}));
    ASSERT_EQ(runtime->Events().analytics.size(), 1u);
    EXPECT_EQ(runtime->Events().analytics[0].name, "fresh_installs");
    // The parameters are compared as parsed JSON, so the order of the keys in the text does not
    // matter.
    EXPECT_EQ(nlohmann::json::parse(runtime->Events().analytics[0].params),
              (nlohmann::json{{"user_open", "Yes"}, {"scr_game_fresh", "Yes"}}));
    // The fallback of 1 would show if the key were missing, so 0 proves that it was written.
    EXPECT_EQ(store.GetInt("isNew", 1), 0);
    EXPECT_FALSE(store.HasKey("playerInfo"));  // the lobby's first refresh stores it
    EXPECT_EQ(gs._profileInfo.RoboPlayerDetails.size(), 5u);
    EXPECT_EQ(gs._profileInfo.myInfo->profileUrl, DataPath("/profilepic.png"));
    EXPECT_TRUE(FileExists(DataPath("/profilepic.png")));
    EXPECT_TRUE(gs.profile_pic);
}

// Three letters are fewer than the cut of four, so the name must be taken as it is.
TEST_F(GSTest, ShortDeviceNameIsKeptWhole) {
    device = HeadlessDevice("Pix");
    EXPECT_EQ(Start()._profileInfo.myInfo->username, "guest-Pix");
}

// Three starts on one store. The second takes the robots from the file again, dropping the saved
// chip count of 1, but keeps the user's 1234. The third finds isRoboUpdate at 2 and leaves the
// stored robots as they are.
TEST_F(GSTest, SecondStartRebuildsTheRosterOnceAndKeepsTheUser) {
    GS& first = Start();
    first._profileInfo.myInfo->chip = 1234;
    first._profileInfo.RoboPlayerDetails[0]->chip = 1;
    first.SaveData();
    runtime->Events().Clear();

    GS& second = Start();
    EXPECT_EQ(second._profileInfo.myInfo->chip, 1234);
    EXPECT_EQ(second._profileInfo.RoboPlayerDetails.size(), 5u);
    EXPECT_NE(second._profileInfo.RoboPlayerDetails[0]->chip, 1);  // back to the file's chips
    EXPECT_EQ(store.GetInt("isRoboUpdate"), 2);
    EXPECT_EQ(second.liststr, (std::vector<std::string>{"no_of_repeat_users"}));
    second._profileInfo.RoboPlayerDetails[0]->chip = 1;
    second.SaveData();

    GS& third = Start();
    EXPECT_EQ(third._profileInfo.RoboPlayerDetails[0]->chip, 1);  // the stored roster stays
}

// Text that does not parse at all costs the whole profile: the user becomes "Guest" with 50000
// chips, and the error is logged as an event. The old text must survive under a second key,
// because a later save overwrites the first.
TEST_F(GSTest, UnreadableProfileGivesAGuestAndKeepsTheDamagedText) {
    store.SetString("playerInfo", "{broken");
    GS& gs = Start();
    EXPECT_EQ(gs._profileInfo.myInfo->username, "Guest");
    EXPECT_EQ(gs._profileInfo.myInfo->chip, 50000);
    EXPECT_EQ(gs._profileInfo.RoboPlayerDetails.size(), 5u);
    auto names = EventNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "SearilizationException"), names.end());
    EXPECT_EQ(store.GetString("playerInfo_unreadable"), "{broken");
}

// "lots" is no number, so that element is dropped and the other one is kept. A bad roster must not
// cost the user a stored profile either.
TEST_F(GSTest, BadRosterElementAtFirstStartAndWithAStoredProfile) {
    std::ofstream(assets.Path() + "/roster.json") << R"([{"id":1,"chip":"lots"},{"id":3,"chip":6000000}])";
    // Keeps the expected warnings out of the test output; the captured text is thrown away below.
    testing::internal::CaptureStderr();
    GS& gs = Start();
    EXPECT_EQ(gs._profileInfo.RoboPlayerDetails.size(), 1u);
    gs._profileInfo.myInfo->chip = 777;
    gs.SaveData();
    // A finished rebuild stores 2, so 1 puts the store back before that step.
    store.SetInt("isRoboUpdate", 1);
    GS& again = Start();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(again._profileInfo.myInfo->chip, 777);  // a readable profile is always kept
    EXPECT_EQ(again._profileInfo.RoboPlayerDetails.size(), 1u);

    // Too few robots for any table: a toast, and the user stays where they are.
    bool refused = false;
    again.onSeatingRefused = [&] { refused = true; };
    again._tableInfo.boot_amount = 500;
    // One robot cannot fill the three other seats. The refusal comes within the call itself, as no
    // time is advanced before the checks.
    again.LoadGameWithTableInfo();
    EXPECT_TRUE(refused);
    EXPECT_EQ(runtime->Events().toasts.size(), 1u);
    EXPECT_FALSE(again.SeatingPending());
}

TEST_F(GSTest, ProfileRoundTripsThroughItsStoredForm) {
    GS& gs = Start();
    gs._profileInfo.userStatistic.totalGameWon = 7;
    gs._profileInfo.userStatistic.currentLevel.Levels.push_back({1, "5-10", 1000, 10, 5, 5});
    gs.SaveData();
    std::string text = store.GetString("playerInfo");
    // rfind from position 0 is a test for a prefix. It pins the field order and the number format,
    // and stops before the picture path, which depends on the temporary folder.
    EXPECT_EQ(
        text.rfind(R"({"myInfo":{"id":0,"username":"guest-abcd","chip":50000.0,"highChip":0.0,"profileUrl":)",
                   0),
        0u)
        << text;
    auto back = FromJsonText<ProfileData>(text);
    ASSERT_TRUE(back);
    // Comparing the two texts covers every stored field without naming them one by one.
    EXPECT_EQ(ToJsonText(*back), text);
    EXPECT_EQ(store.GetString("version"), "1.0");
    // The fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(store.GetInt("sound", -1), 0);
    EXPECT_EQ(store.GetInt("vibrate", -1), 1);
}

// A stored profile with one field the game cannot take: that field gets its default, every other
// field is kept, and what is saved then reads back whole at the next start.
TEST_F(GSTest, AFieldThatCannotBeReadCostsThatFieldOnly) {
    const std::string base =
        R"({"myInfo":{"id":0,"username":"Kim","chip":77000.0,"highChip":80000.0,"profileUrl":""},)"
        R"("userStatistic":{"totalGamePlay":12,"totalGameWon":5,"totalGameLoss":7,"highestChipsLevel":90000.0,)"
        R"("highestHandWon":0.0,"currentLevel":{"Levels":[{"_level":1,"_levelName":"5-10","_bonusChips":1000.0,)"
        R"("_targetGameWon":10,"_winFrom":5,"_targetFactor":5.0}]}},)"
        R"("RoboPlayerDetails":[{"id":3,"username":"Aarav","chip":6000000.0,"highChip":0.0,"profileUrl":""}]})";
    // The expected values default to what the base text holds, so a case sets just the ones that
    // its damage changes.
    struct Case {
        std::string from, to;  // one change to the stored text
        std::string username = "Kim";
        double chip = 77000;
        int totalGamePlay = 12, totalGameWon = 5;
        int level = 1;
        float targetFactor = 5;
        std::size_t robots = 1;  // 5: rebuilt from the roster file
    };
    std::vector<Case> cases(11);
    // The control case: nothing is edited, so neither a warning nor a kept copy may appear.
    cases[0] = {"", ""};
    // 1e39 is a valid double but beyond the float maximum of about 3.4e38, so the field falls back
    // to 0.
    cases[1] = {R"("_targetFactor":5.0)", R"("_targetFactor":1e39)"};
    cases[1].targetFactor = 0;
    // 1e10 does not fit an int, whose maximum is 2147483647; the 3000000000 in the next case would
    // fit only an unsigned one.
    cases[2] = {R"("totalGamePlay":12)", R"("totalGamePlay":1e10)"};
    cases[2].totalGamePlay = 0;
    cases[3] = {R"("totalGameWon":5)", R"("totalGameWon":3000000000)"};
    cases[3].totalGameWon = 0;
    // Text in place of a number is refused in a stored profile, although the roster file may use
    // it. The default for chips is 50000 and not 0.
    cases[4] = {R"("chip":77000.0)", R"("chip":"55000")"};
    cases[4].chip = 50000;
    cases[5] = {R"("chip":77000.0)", R"("chip":null)"};
    cases[5].chip = 50000;
    cases[6] = {R"("_level":1)", R"("_level":"x")"};
    cases[6].level = 0;
    // The array is moved under the unknown key "x" and an object takes its place, so the text
    // stays valid JSON. With no robots readable, all five come from the roster file, even though
    // isRoboUpdate is 2.
    cases[7] = {R"("RoboPlayerDetails":[)", R"("RoboPlayerDetails":{},"x":[)"};
    cases[7].robots = 5;
    cases[8] = {R"("myInfo":{"id":0,"username":"Kim","chip":77000.0,"highChip":80000.0,"profileUrl":""})",
                R"("myInfo":null)"};
    // A lost myInfo gives "guest", unlike the "Guest" of a profile that does not parse at all.
    cases[8].username = "guest";
    cases[8].chip = 50000;
    cases[9] = {R"("chip":77000.0)", R"("chip":[77000])"};
    cases[9].chip = 50000;
    // A fraction is not cut down to 12; the field is treated as unreadable and becomes 0.
    cases[10] = {R"("totalGamePlay":12)", R"("totalGamePlay":12.5)"};
    cases[10].totalGamePlay = 0;

    for (const Case& c : cases) {
        std::string text = base;
        if (!c.from.empty()) {
            // A search text that matches nothing would leave no damage to test, and replace would
            // throw on npos.
            ASSERT_NE(text.find(c.from), std::string::npos) << c.from;
            text.replace(text.find(c.from), c.from.size(), c.to);
        }
        SCOPED_TRACE(c.to);
        store.SetString("playerInfo", text);
        // Marks the roster as already rebuilt, so the robot count shows what was read from the
        // stored text.
        store.SetInt("isRoboUpdate", 2);
        // The store is shared by all the cases, so a copy kept by the case before must not be
        // mistaken for this one's.
        store.DeleteKey("playerInfo_unreadable");
        runtime->Events().Clear();
        testing::internal::CaptureStderr();
        GS& gs = Start();
        const std::string log = testing::internal::GetCapturedStderr();
        const ProfileData& p = gs._profileInfo;
        EXPECT_EQ(p.myInfo->username, c.username);
        EXPECT_EQ(p.myInfo->chip, c.chip);
        EXPECT_EQ(p.userStatistic.totalGamePlay, c.totalGamePlay);
        EXPECT_EQ(p.userStatistic.totalGameWon, c.totalGameWon);
        EXPECT_EQ(p.userStatistic.totalGameLoss, 7);
        ASSERT_EQ(p.userStatistic.currentLevel.Levels.size(), 1u);
        EXPECT_EQ(p.userStatistic.currentLevel.Levels[0]._level, c.level);
        EXPECT_EQ(p.userStatistic.currentLevel.Levels[0]._levelName, "5-10");
        EXPECT_EQ(p.userStatistic.currentLevel.Levels[0]._targetFactor, c.targetFactor);
        EXPECT_EQ(p.RoboPlayerDetails.size(), c.robots);
        auto names = EventNames();
        // The error event belongs to a profile that is lost as a whole; losing a field must not
        // raise it.
        EXPECT_EQ(std::find(names.begin(), names.end(), "SearilizationException"), names.end());
        // A damaged profile says which field it lost, and its text is kept to look at.
        const bool damaged = !c.from.empty();
        // Compared with damaged in both directions: an edited profile must warn, and the control
        // case must stay silent.
        EXPECT_EQ(log.find("default used for") != std::string::npos, damaged) << log;
        EXPECT_EQ(store.GetString("playerInfo_unreadable") == text, damaged);

        // What is saved after the damage must parse without an error, and the next start must load
        // it and give the same text again.
        gs.SaveData();
        const std::string saved = store.GetString("playerInfo");
        std::string error;
        EXPECT_TRUE(FromJsonText<ProfileData>(saved, &error)) << error << "\n" << saved;
        GS& again = Start();
        EXPECT_EQ(ToJsonText(again._profileInfo), saved);
    }
}

// Whatever the balance became, what is written is a number that reads back.
TEST_F(GSTest, OnlyValuesThatReadBackAreWritten) {
    GS& gs = Start();
    // JSON has no form for infinity or NaN. Infinities are expected back as the largest finite
    // value with their sign, and NaN as 0.
    gs._profileInfo.myInfo->chip = std::numeric_limits<double>::infinity();
    gs._profileInfo.myInfo->highChip = std::nan("");
    gs._profileInfo.userStatistic.highestChipsLevel = -std::numeric_limits<double>::infinity();
    gs._profileInfo.userStatistic.currentLevel.Levels.push_back({1, "5-10", 1000, 10, 5, 5});
    // This field is a float, so its limit is the float maximum and not the double one.
    gs._profileInfo.userStatistic.currentLevel.Levels[0]._targetFactor =
        std::numeric_limits<float>::infinity();
    gs.SaveData();
    std::string error;
    auto back = FromJsonText<ProfileData>(store.GetString("playerInfo"), &error);
    ASSERT_TRUE(back) << error << "\n" << store.GetString("playerInfo");
    EXPECT_EQ(back->myInfo->chip, std::numeric_limits<double>::max());
    EXPECT_EQ(back->myInfo->highChip, 0);
    EXPECT_EQ(back->userStatistic.highestChipsLevel, -std::numeric_limits<double>::max());
    EXPECT_EQ(back->userStatistic.currentLevel.Levels[0]._targetFactor, std::numeric_limits<float>::max());
}

// A profile picture that is no picture (a FIFO, a picture too large to hold) is replaced by the
// default one; start-up runs in a child process that an alarm ends if it ever waits on the file.
TEST_F(GSTest, AProfilePictureThatIsNoPictureGivesTheDefault) {
    const std::string path = DataPath("/profilepic.png");
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"4097 pixels wide",
         [&] {
             // This one is a valid PNG, 4097 pixels by 1 at four bytes each, so it must be turned
             // down for its size and not for its format.
             WriteFileAtomic(path, *EncodePng(PixelData{4097, 1, std::vector<std::uint8_t>(4097 * 4, 9)}));
         }},
        {"not a picture", [&] { WriteFileAtomic(path, "text"); }},
    };
    for (auto& [name, make] : cases) {
        store.SetString("playerInfo", R"({"myInfo":{"username":"Kim"}})");
        // Clears what the case before left on disk; mkfifo fails if the path already exists.
        RemoveFile(path);
        make();
        pid_t pid = fork();
        if (pid == 0) {
            // SIGALRM ends a child that hangs, and WIFEXITED is then false in the parent, which
            // fails the case instead of blocking the whole run.
            alarm(3);
            testing::internal::CaptureStderr();
            GS& gs = Start();
            // _exit leaves at once, without the destructors and exit handlers that belong to the
            // parent's test run. Code 0 stands for a loaded picture with the default's width of 4
            // and a file in place.
            _exit(gs.profile_pic && gs.profile_pic.Width() == 4 && FileExists(path) ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << ": status " << status;
    }
}

TEST_F(GSTest, SeatingWaitsThenLoadsTheTableAndASecondTapDoesNothing) {
    runtime->RegisterScene("Playing", [](Node& root) { root.AddChild("table"); });
    GS& gs = Start();
    // At this stake the robots seated must hold more than 5000000 chips, which three in the roster
    // do.
    gs._tableInfo.boot_amount = 1000000;
    gs.LoadGameWithTableInfo();
    ASSERT_TRUE(gs.SeatingPending());
    auto seats = gs._playersUIInfo;
    gs.LoadGameWithTableInfo();  // a second tap during the wait
    // Seat 1 must still hold the same player object, so the second call did not draw new
    // opponents.
    EXPECT_EQ(gs._playersUIInfo[1].info, seats[1].info);
    EXPECT_EQ(gs._tableInfo.numOfPlayer, 4);
    EXPECT_EQ(gs.beforeChips, 50000);
    // The scene must not have changed at 0.45 s, and the table must be there by 1.05 s.
    Advance(0.45);
    EXPECT_EQ(runtime->SceneName(), "Test");
    Advance(0.6);
    EXPECT_EQ(runtime->SceneName(), "Playing");
    EXPECT_FALSE(gs.SeatingPending());
    ASSERT_EQ(gs._playersUIInfo.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_GT(gs._playersUIInfo[i].info->chip, 5000000);
}

TEST_F(GSTest, PauseWritesTheProfileAndSoundsPlayOnlyWhenOn) {
    GS& gs = Start();
    gs._profileInfo.myInfo->chip = 99999;
    runtime->NotifyPause();
    EXPECT_NE(store.GetString("playerInfo").find("99999"), std::string::npos);
    // A new profile starts with sound off, so this call must leave the list empty.
    gs.PlaySFX(0);
    EXPECT_TRUE(runtime->Events().sounds.empty());
    gs.isSound = true;
    gs.PlaySFX(2);
    gs.PlaySFX(42);  // out of range: nothing
    EXPECT_EQ(runtime->Events().sounds, std::vector<std::string>{"sfx_2"});
    gs.ShowCustomToastMessage(2500, 1);
    Advance(1.1);
    EXPECT_EQ(runtime->Events().toasts, std::vector<std::string>{"2500 coins added to your account."});
}

TEST_F(GSTest, AlertButtons) {
    runtime->RegisterScene("Dashboard", [](Node&) {});
    GS& gs = Start();
    struct Case {
        AlertKind kind;
        std::vector<std::string> shown;
        std::string click;
    };
    const Case cases[] = {
        {AlertKind::TableListNoChips, {"cancel", "watch"}, "watch"},
        {AlertKind::NotEnoughCoins, {"ok"}, "ok"},
        {AlertKind::LeaderboardSignIn, {"gcancel", "gsign"}, "gcancel"},
        {AlertKind::ExitTable, {"cancel", "yes"}, "cancel"},
        {AlertKind::FreeSpin, {"cancel", "watch"}, "cancel"},
        {AlertKind::CardBought, {"ok"}, "ok"},
    };
    for (const Case& c : cases) {
        // The expected names in the cases are in alphabetical order, because those collected here
        // are sorted before the comparison.
        AlertUI* alert = AlertUI::Show(c.kind);
        std::vector<std::string> shown;
        for (Node* b : {alert->OkBtn, alert->CancleBtn, alert->YesBtn, alert->signIn, alert->cancelSignBtn,
                        alert->watchBtn})
            if (b->active) shown.push_back(b->Name());
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.shown);
        // The alert must still be the newest open one after an unknown id, so that the real click
        // below acts on it.
        alert->OnAlertButtonClick("close");  // unknown: nothing, not even a close
        EXPECT_EQ(AlertUI::OpenAlerts().back(), alert);
        alert->OnAlertButtonClick(c.click);
        // Gives the click time to take effect before the next kind is shown.
        Advance(0.5);
    }
    // "gcancel" declined the sign-in; "watch" had no video; "cancel" and "ok" closed.
    EXPECT_EQ(store.GetInt("playgames", -1), 0);
    EXPECT_NE(std::find(runtime->Events().toasts.begin(), runtime->Events().toasts.end(),
                        "Oops! The Reward video is not available. Please try again later!"),
              runtime->Events().toasts.end());
    EXPECT_TRUE(AlertUI::OpenAlerts().empty());

    // A score line is needed first, or the check that leaving the table empties the sheet would
    // prove nothing.
    gs.RoundScore.push_back({{10, 20}});
    AlertUI::Show(AlertKind::ExitTable)->OnAlertButtonClick("yes");
    Advance(0.1);
    EXPECT_EQ(runtime->SceneName(), "Dashboard");
    EXPECT_TRUE(gs.RoundScore.empty());
    EXPECT_TRUE(AlertUI::OpenAlerts().empty());
}

}  // namespace fh::test
