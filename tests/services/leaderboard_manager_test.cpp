// LeaderboardManager against the desktop stand-in of the games service, on the virtual clock.
#include "services/leaderboard_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "../platform/runtime_fixture.h"
#include "core/gs.h"
#include "e2e/game_process.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "screens/alert_ui.h"
#include "services/games_standin.h"
#include "services/leaderboard_panel.h"

namespace fh::test {

namespace {
constexpr const char* kRoster = R"([{"id":1,"chip":20000},{"id":2,"chip":40000},{"id":3,"chip":60000}])";
constexpr const char* kSave = "PelmoraVantorel";

// A record as another device would have saved it. A quarter of the games are won, rounded down,
// and the rest lost, so the two add up to the total: 40 games give 10 and 30. The picture path
// belongs to that other device and must not survive a restore.
SAVEDATA CloudOf(int games, double chips) {
    SAVEDATA d;
    d.myInfo = {0, "Kim", chips, 91000, "/elsewhere/profilepic.png"};
    d._statistics.totalGamePlay = games;
    d._statistics.totalGameWon = games / 4;
    d._statistics.totalGameLoss = games - games / 4;
    d._statistics.highestChipsLevel = 95000;
    return d;
}
}  // namespace

class GamesTest : public RuntimeTest {
protected:
    GamesTest()
        : settings(nlohmann::json{{"app_version", "1.0"},
                                  {"initial_timer", 60},
                                  {"installed_apps", nlohmann::json::array()},
                                  {"games_service_package", "games.app"},
                                  {"leaderboard_id", "chips"},
                                  {"save_game_name", kSave}}) {
        // The unnamed stream closes at the end of this statement, so the roster is completely on
        // disk before Resources is built.
        std::ofstream(assets.Path() + "/roster.json") << kRoster;
        SetDataFolder(data.Path());
        resources = std::make_unique<Resources>(assets.Path(), &audio);
        services.resources = resources.get();
        services.settings = &settings;
        // GS comes first, because the lines below configure it through GS::Inst and the manager
        // works on its profile.
        runtime->Persistent().AddChild<GS>();
        gs = GS::Inst;
        games = runtime->Persistent().AddChild<GamesStandIn>(cloud.Path(), true);
        manager = runtime->Persistent().AddChild<LeaderboardManager>(*games);
        // Throws for an unknown package, an empty name included, so that isAppInstall's handling
        // of a failed query can be tested.
        gs->packageQuery = [this](const std::string& package) {
            if (package == "games.app") return games->Installed();
            throw std::runtime_error("no such package");
        };
        manager->refreshLobby = [this] {
            ++lobbyRefreshes;
            return true;
        };
        manager->refreshUserSeat = [this] { ++seatRefreshes; };
    }
    ~GamesTest() override {
        for (Node* n : {static_cast<Node*>(manager), static_cast<Node*>(games), static_cast<Node*>(gs)})
            n->Detach();
    }

    // Signing in also starts a first sync. Five virtual seconds cover the answer and that save,
    // and clearing the events leaves a test with its own toasts only.
    void SignIn() {
        manager->AuthenticateGplusService();
        Advance(5);
        ASSERT_TRUE(manager->socialAuthenitcated());
        runtime->Events().Clear();
    }
    // Writes both files past the manager, as if another device had saved. The default of 3 minutes
    // is stored as 180000 milliseconds.
    void PutInCloud(const std::string& bytes, std::int64_t playedMinutes = 3, std::int64_t version = 1) {
        ASSERT_TRUE(WriteFileAtomic(cloud.Path() + "/saves/" + kSave + ".bin", bytes));
        ASSERT_TRUE(WriteFileAtomic(cloud.Path() + "/saves/" + kSave + ".json",
                                    nlohmann::json{{"version", version},
                                                   {"playedMilliseconds", playedMinutes * 60000},
                                                   {"description", "Saved at: earlier"}}
                                        .dump()));
    }
    // Empty both when no save exists and when its bytes cannot be read, so a value means a
    // readable record.
    std::optional<SAVEDATA> InCloud() {
        auto bytes = ReadFile(cloud.Path() + "/saves/" + kSave + ".bin");
        std::string error;
        return bytes ? ReadSaveData(*bytes, error) : std::nullopt;
    }
    // A null JSON value when there is no metadata file yet.
    nlohmann::json SaveMeta() {
        auto text = ReadFile(cloud.Path() + "/saves/" + kSave + ".json");
        return text ? nlohmann::json::parse(*text) : nlohmann::json();
    }
    std::vector<std::string> Alerts() const {
        std::vector<std::string> titles;
        for (AlertUI* a : AlertUI::OpenAlerts()) titles.push_back(a->title->Text().text);
        return titles;
    }
    // A reference to the live list, so clear() on it really resets the toasts.
    std::vector<std::string>& Toasts() { return runtime->Events().toasts; }

    // Declared before resources, and so destroyed after it: the folders outlast what reads from
    // them.
    TempDir assets, data, cloud;
    Settings settings;
    std::unique_ptr<Resources> resources;
    GS* gs = nullptr;
    GamesStandIn* games = nullptr;
    LeaderboardManager* manager = nullptr;
    int lobbyRefreshes = 0, seatRefreshes = 0;
};

// --- the rules on plain values

TEST(LeaderboardRules, APlayedTimeOnlyGrows) {
    // Whole minutes played, and one more: 2 h 34 min is 154 minutes, not its minutes field 34.
    struct Case {
        double minutes;
        std::int64_t after;
    };
    // Parts of a minute are dropped before one is added, so 59.99 gives 60, not 61. A negative
    // time counts as zero and gives 1.
    for (Case c : {Case{0, 1}, Case{0.5, 1}, Case{59, 60}, Case{59.99, 60}, Case{60, 61}, Case{154, 155},
                   Case{24 * 60 + 1, 24 * 60 + 2}, Case{-3, 1}}) {
        const auto ms = std::int64_t(c.minutes * 60000);
        EXPECT_EQ(LeaderboardManager::NextPlayedMilliseconds(ms), c.after * 60000) << c.minutes;
        // Strictly more, even for 59.99 minutes, where the step is under a second. The played time
        // settles conflicts between two saves, so a tie would not do.
        EXPECT_GT(LeaderboardManager::NextPlayedMilliseconds(ms), ms);
    }
}

// Cuts towards zero, so -12.5 becomes -12, not -13. Converting a double outside the range of int64
// is undefined in C++, hence the limits for 1e300 and infinity, and 0 for NaN. 9007199254740991 is
// 2^53 - 1, which a double still holds exactly.
TEST(LeaderboardRules, AScoreIsTheWholeChipsSaturating) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max(),
                   kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        double chips;
        std::int64_t score;
    };
    for (Case c : {Case{77000.99, 77000}, Case{50000, 50000}, Case{-0.7, 0}, Case{-12.5, -12},
                   Case{9007199254740991.0, 9007199254740991}, Case{1e300, kMax}, Case{-1e300, kMin},
                   Case{std::numeric_limits<double>::infinity(), kMax}, Case{std::nan(""), 0}})
        EXPECT_EQ(LeaderboardManager::ScoreOf(c.chips), c.score) << c.chips;
}

// Unusable returns a reason, and an empty one means the record may be taken over. Each count must
// leave room for one more game: 2147483646 passes, while 2147483647 would overflow an int at the
// next increment.
TEST(LeaderboardRules, ACloudRecordWithValuesTheProfileCannotHoldIsUnusable) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::function<void(SAVEDATA&)> change;
        bool usable;
    };
    for (const Case& c : std::vector<Case>{
             {"as written", [](SAVEDATA&) {}, true},
             {"games at the last count that leaves room for one more",
              [](SAVEDATA& d) { d._statistics.totalGamePlay = 2147483646; }, true},
             {"a NaN balance", [&](SAVEDATA& d) { d.myInfo.chip = nan; }, false},
             {"an infinite high", [&](SAVEDATA& d) { d.myInfo.highChip = -inf; }, false},
             {"the largest games count", [](SAVEDATA& d) { d._statistics.totalGamePlay = 2147483647; },
              false},
             {"a negative count", [](SAVEDATA& d) { d._statistics.totalGameLoss = -1; }, false},
             {"too many wins", [](SAVEDATA& d) { d._statistics.totalGameWon = 2147483647; }, false},
             {"a NaN best", [&](SAVEDATA& d) { d._statistics.highestChipsLevel = nan; }, false},
             {"a NaN hand", [&](SAVEDATA& d) { d._statistics.highestHandWon = nan; }, false},
             {"a level's infinite factor",
              [&](SAVEDATA& d) {
                  d._statistics.currentLevel.Levels.push_back({0, "", 0, 0, 0, float(inf)});
              },
              false},
         }) {
        // A fresh good record per case, so that the one change made to it is the sole cause of a
        // refusal.
        SAVEDATA d = CloudOf(40, 77000);
        c.change(d);
        EXPECT_EQ(LeaderboardManager::Unusable(d).empty(), c.usable) << c.what;
    }
}

// --- sign-in

TEST_F(GamesTest, SignInAnswersAsThePartSays) {
    struct Case {
        bool installed;
        GamesStandIn::Answer answer;
        std::optional<int> playgamesBefore;
        bool signedIn;
        std::optional<int> playgames;
        const char* toast;
    };
    const char* kRequired = "Google play services required for save your game progress & information.";
    const char* kRefused = "Google play services not authenticate.";
    for (const Case& c : {Case{false, GamesStandIn::Answer::Succeed, std::nullopt, false, 0, kRequired},
                          Case{true, GamesStandIn::Answer::Fail, std::nullopt, false, std::nullopt, kRefused},
                          Case{true, GamesStandIn::Answer::Cancel, 0, false, 0, kRefused},
                          Case{true, GamesStandIn::Answer::Succeed, 0, true, 1, nullptr}}) {
        // Each case starts signed out, since a signed-in manager would ask nothing.
        games->SignOut();
        games->installed = c.installed;
        games->signInAnswer = c.answer;
        if (c.playgamesBefore)
            store.SetInt("playgames", *c.playgamesBefore);
        else
            store.DeleteKey("playgames");
        Toasts().clear();
        manager->AuthenticateGplusService();
        Advance(0.5);
        EXPECT_FALSE(manager->socialAuthenitcated());  // the answer takes its second
        Advance(1);
        EXPECT_EQ(manager->socialAuthenitcated(), c.signedIn);
        // HasKey is asked first because an absent key and a stored 0 are different results here.
        const std::optional<int> stored =
            store.HasKey("playgames") ? std::optional<int>(store.GetInt("playgames", -1)) : std::nullopt;
        EXPECT_EQ(stored, c.playgames);
        EXPECT_EQ(Toasts(), c.toast ? std::vector<std::string>{c.toast} : std::vector<std::string>{});
    }
    // Signed in, another sign-in asks nothing.
    Advance(5);
    // Relies on the last case of the table being the successful one.
    manager->AuthenticateGplusService();
    Advance(5);
    EXPECT_TRUE(Toasts().empty());
}

TEST_F(GamesTest, AQueryThatFailsCountsAsNotInstalled) {
    EXPECT_FALSE(gs->isAppInstall("other.app"));
    EXPECT_FALSE(gs->isAppInstall(""));
    EXPECT_TRUE(gs->isAppInstall("games.app"));
}

// Reporting and saving are skipped silently; only the request to see the leaderboard tells the
// player, with a toast.
TEST_F(GamesTest, SignedOutTheLeaderboardCallsDoNothing) {
    manager->AuthenticateANDReport(500);
    manager->WriteUpdateData();
    manager->AuthenticateANDShowLeaderboard();
    Advance(5);
    EXPECT_EQ(games->Snapshot()["scores"], nlohmann::ordered_json::array());
    EXPECT_FALSE(InCloud());
    EXPECT_EQ(Toasts(), std::vector<std::string>{"Leaderboard not available. Please try again later"});
    EXPECT_EQ(LeaderboardPanel::Inst, nullptr);
}

TEST_F(GamesTest, TheLeaderboardPanelShowsTheBestScoresFirst) {
    SignIn();
    for (double chips : {51000.6, 77000.9, 23000.0}) manager->AuthenticateANDReport(chips);
    Advance(2);
    EXPECT_EQ(games->Snapshot()["scores"], nlohmann::ordered_json::parse("[51000,77000,23000]"));
    manager->AuthenticateANDShowLeaderboard();
    ASSERT_NE(LeaderboardPanel::Inst, nullptr);
    EXPECT_EQ(runtime->ScreenNames().back(), "Leaderboard");
    Node* rows = LeaderboardPanel::Inst->FindDescendant("rows");
    EXPECT_EQ(rows->Child("row_0")->Child("score")->Text().text, "77,000");
    EXPECT_EQ(rows->Child("row_1")->Child("score")->Text().text, "51,000");
    EXPECT_EQ(rows->Child("row_2")->Child("score")->Text().text, "23,000");
    runtime->Back();
    // The panel needs some time to close after Back, so Inst is looked at later.
    Advance(1);
    EXPECT_EQ(LeaderboardPanel::Inst, nullptr);
}

// --- the sync

TEST_F(GamesTest, TheCloudRestoresOnlyWithMoreGamesPlayed) {
    struct Case {
        int localGames, cloudGames;
        bool restored;
    };
    for (Case c : {Case{0, 40, true}, Case{40, 40, false}, Case{41, 40, false}, Case{39, 40, true}}) {
        games->SignOut();
        SignIn();  // with an empty cloud: the first save writes the local record
        ASSERT_TRUE(InCloud());
        *gs->_profileInfo.myInfo = PlayerDetail{0, "Local", 1234, 2000, gs->tempProfilePath};
        gs->_profileInfo.userStatistic = UserStatistics{};
        gs->_profileInfo.userStatistic.totalGamePlay = c.localGames;
        // The half chip shows that the balance comes back exactly, unlike a leaderboard score,
        // which is cut to whole chips.
        PutInCloud(WriteSaveData(CloudOf(c.cloudGames, 77000.5)));
        lobbyRefreshes = 0;
        manager->WriteUpdateData();
        Advance(5);
        const PlayerDetail& me = *gs->_profileInfo.myInfo;
        EXPECT_EQ(me.username, c.restored ? "Kim" : "Local") << c.localGames;
        EXPECT_EQ(me.chip, c.restored ? 77000.5 : 1234);
        EXPECT_EQ(gs->_profileInfo.userStatistic.totalGamePlay, c.restored ? c.cloudGames : c.localGames);
        EXPECT_EQ(me.profileUrl, gs->tempProfilePath);  // never another device's file
        EXPECT_EQ(lobbyRefreshes, c.restored ? 1 : 0);
        EXPECT_EQ(Alerts(), c.restored ? std::vector<std::string>{"Success"} : std::vector<std::string>{});
        // Either way the cloud holds the local record now.
        auto after = InCloud();
        ASSERT_TRUE(after);
        EXPECT_EQ(SaveDataToJson(*after), SaveDataToJson({me, gs->_profileInfo.userStatistic}));
        // PutInCloud stored 3 minutes and the commit adds one.
        EXPECT_EQ(SaveMeta()["playedMilliseconds"], 4 * 60000);
        // Closes the "Success" alert, so that the next case finds none but its own.
        for (AlertUI* a : AlertUI::OpenAlerts()) a->OnAlertButtonClick("ok");
        Advance(1);
    }
}

// Profile and seat point to one shared record. A restore has to write into that object; putting a
// new one in the profile would leave the seat with old chips, and later fees would miss the
// profile.
TEST_F(GamesTest, ARestoreAtASeatedTableKeepsOneRecord) {
    SignIn();
    Advance(5);
    // Seated: seat 0 holds the very record of the profile.
    gs->_playersUIInfo.push_back({gs->_profileInfo.myInfo, {}});
    const PlayerRef seat = gs->_playersUIInfo[0].info;
    PutInCloud(WriteSaveData(CloudOf(40, 77000)));
    manager->WriteUpdateData();
    Advance(5);
    // Compares the pointers, not the contents: it is still the same object.
    EXPECT_EQ(gs->_profileInfo.myInfo, seat);
    EXPECT_EQ(seat->chip, 77000);
    EXPECT_EQ(seat->username, "Kim");
    EXPECT_EQ(seatRefreshes, 1);
    // The entry fee then changes the one record both hold, and the next sync writes it whole.
    seat->chip -= 500;
    // Now 41 local games stand against 40 in the cloud, so the next sync keeps the local 76500
    // chips (77000 less the fee of 500) and writes them.
    ++gs->_profileInfo.userStatistic.totalGamePlay;
    manager->WriteUpdateData();
    Advance(5);
    auto cloud = InCloud();
    ASSERT_TRUE(cloud);
    EXPECT_EQ(cloud->myInfo.chip, 76500);
    EXPECT_EQ(cloud->_statistics.totalGamePlay, 41);
}

// The local record has no games, so a record with 40 would be restored if it were accepted. Empty,
// foreign, cut-off and out-of-range data must all be turned down without an alert, and the sync
// still goes on to its write.
TEST_F(GamesTest, CloudDataThatCannotBeUsedLeavesTheProfileAndIsWrittenOver) {
    SAVEDATA nan = CloudOf(40, std::nan(""));
    SAVEDATA full = CloudOf(2147483647, 77000);
    for (const std::string& bytes : {std::string(), std::string("not a save"), WriteSaveData(nan),
                                     WriteSaveData(full), WriteSaveData(CloudOf(40, 77000)).substr(0, 300)}) {
        games->SignOut();
        SignIn();
        Advance(5);
        // The profile as text before the sync, so that a change to any field it writes out is
        // noticed.
        const std::string before = ToJsonText(gs->_profileInfo);
        PutInCloud(bytes);
        manager->WriteUpdateData();
        Advance(5);
        EXPECT_EQ(ToJsonText(gs->_profileInfo), before);
        EXPECT_TRUE(Alerts().empty());
        auto cloud = InCloud();
        ASSERT_TRUE(cloud);
        EXPECT_EQ(cloud->myInfo.chip, gs->_profileInfo.myInfo->chip);
        EXPECT_EQ(cloud->_statistics.totalGamePlay, 0);
    }
}

// The first call starts a sync; the two that follow are remembered as one, not two, so the version
// rises by 2 and not by 3.
TEST_F(GamesTest, OneSyncAtATime) {
    SignIn();
    Advance(5);
    const auto version = SaveMeta()["version"].get<int>();
    for (int i = 0; i < 3; ++i) manager->WriteUpdateData();
    EXPECT_TRUE(manager->Syncing());
    Advance(20);
    // The calls that came during the first sync ran as one more.
    EXPECT_EQ(SaveMeta()["version"].get<int>(), version + 2);
    EXPECT_FALSE(manager->Syncing());
}

// An unanswered sync must not block later ones for good. After kSyncTimeout it is dropped, and the
// next call starts afresh.
TEST_F(GamesTest, ASyncThatHearsNothingGivesUp) {
    SignIn();
    Advance(5);
    games->reachable = false;
    manager->WriteUpdateData();
    Advance(LeaderboardManager::kSyncTimeout + 1);
    EXPECT_FALSE(manager->Syncing());
    games->reachable = true;
    const auto version = SaveMeta()["version"].get<int>();
    manager->WriteUpdateData();
    Advance(5);
    // Up by exactly one: the dropped sync does not commit late once the service is reachable
    // again.
    EXPECT_EQ(SaveMeta()["version"].get<int>(), version + 1);
}

// When a commit is based on an outdated version, the save with more played time wins. The first
// save stands at 1 minute, so this commit brings 2 against the other's 90, and the other record
// stays.
TEST_F(GamesTest, AStaleCommitKeepsTheLongestPlayedTime) {
    SignIn();
    Advance(5);
    // Two installations opened the same version; the other one committed first, with more played.
    games->OpenSavedGame(kSave, [&](GamesStatus, SavedGame g) {
        PutInCloud(WriteSaveData(CloudOf(40, 1)), 90, g.version + 1);
        manager->WriteSavedGame(g, WriteSaveData(CloudOf(3, 2)), [](GamesStatus) {});
    });
    Advance(5);
    EXPECT_EQ(InCloud()->myInfo.chip, 1);
    EXPECT_EQ(SaveMeta()["playedMilliseconds"], 90 * 60000);
}

TEST_F(GamesTest, ACommitDescribesWhenItWasSaved) {
    // Set before signing in, because the save made by the sign-in is the one examined.
    clock.Set("2026-12-24 18:30:00");
    SignIn();
    Advance(5);
    // rfind with position 0 asks whether the text starts this way. The seconds are left open, as
    // virtual time passes before the commit.
    EXPECT_EQ(SaveMeta()["description"].get<std::string>().rfind("Saved at: 2026-12-24 18:30:", 0), 0u)
        << SaveMeta();
    // A first save starts from zero played minutes and so stores 1.
    EXPECT_EQ(games->Snapshot()["saves"][kSave]["playedMinutes"], 1);
}

}  // namespace fh::test
