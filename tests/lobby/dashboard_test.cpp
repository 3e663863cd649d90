// The lobby and its table screens on in-memory services, with the later systems stood in by links.
#include "lobby/dashboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>

#include "../platform/runtime_fixture.h"
#include "core/gs.h"
#include "core/helpers.h"
#include "e2e/game_process.h"
#include "lobby/bet_selection.h"
#include "lobby/earn_free_chips.h"
#include "lobby/lobby_links.h"
#include "lobby/lobby_scene.h"
#include "lobby/play_on_table.h"
#include "lobby/preloader.h"
#include "lobby/variation_table.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "screens/fit_text.h"

namespace fh::test {

namespace {
// Two robots only can afford a table of a million: such a table cannot be seated.
const char* kRoster = R"([{"id":1,"chip":20000},{"id":2,"chip":40000},{"id":3,"chip":6000000},
                          {"id":4,"chip":7000000},{"id":5,"chip":3000000}])";
// LobbyWithGamesApp lists this package id under installed_apps. The plain fixture passes an empty
// array, so its lobby finds no games app.
constexpr const char* kGamesApp = "com.google.android.play.games";

// A screen of another system, as the lobby sees it.
struct FakeScreen {
    // The open and close functions of Link() keep this flag, and a test may also set it by hand to
    // pose as a screen that is already up.
    bool open = false;
    int opened = 0, closed = 0;
    Node* layer = nullptr;
    // The three functions capture this, so the FakeScreen must stay at its address for as long as
    // the lobby can call the link. The tests keep them as locals of the test body.
    LobbyScreen Link() {
        return {[this](Node& l) {
                    open = true;
                    ++opened;
                    layer = &l;
                },
                [this] { return open; },
                [this] {
                    open = false;
                    ++closed;
                }};
    }
};
// The corners of a node's rectangle in layout space, turns and all.
std::vector<Vec2> Corners(const Node& n, Vec2 half) {
    // The corners run round the rectangle, so neighbours in the list share an edge. Overlap relies
    // on that order when it builds its edges.
    const Affine m = n.WorldMatrix();
    return {m.Apply({-half.x, -half.y}), m.Apply({half.x, -half.y}), m.Apply({half.x, half.y}),
            m.Apply({-half.x, half.y})};
}

// Two convex quadrilaterals overlap unless one of their edges' normals separates them.
bool Overlap(const std::vector<Vec2>& p, const std::vector<Vec2>& q) {
    // Each of the eight edges gives one axis, and both shapes are projected onto it. A single axis
    // with disjoint ranges proves them apart; if none is found, they overlap. Both shapes need
    // four corners in ring order.
    for (const auto* poly : {&p, &q})
        for (std::size_t i = 0; i < 4; ++i) {
            const Vec2 e = (*poly)[(i + 1) % 4] - (*poly)[i];
            // The edge turned by a quarter. It is not normalised, because both shapes are measured
            // along the same axis and only the order of the ranges matters.
            const Vec2 axis{-e.y, e.x};
            auto range = [&](const std::vector<Vec2>& r) {
                // Starting from the inverted extremes lets the first corner set both ends. It must
                // be lowest(), since min() of a float is the smallest positive value and would
                // spoil ranges below zero.
                float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
                for (Vec2 v : r) {
                    const float t = v.x * axis.x + v.y * axis.y;
                    lo = std::min(lo, t), hi = std::max(hi, t);
                }
                return std::pair{lo, hi};
            };
            auto [plo, phi] = range(p);
            auto [qlo, qhi] = range(q);
            // Touching counts as apart: ranges 0 to 4 and 4 to 9 give phi <= qlo, so the shapes do
            // not overlap.
            if (phi <= qlo || qhi <= plo) return false;
        }
    return true;
}
}  // namespace

// Sets up a runtime with a roster, settings, a GS and recording links, but opens no lobby. Each
// test first binds its links and stored values and then calls OpenLobby, because the opening
// already reads many of them.
class LobbyTest : public RuntimeTest {
protected:
    explicit LobbyTest(nlohmann::json installed = nlohmann::json::array())
        : settings(nlohmann::json{{"app_version", "1.0"},
                                  {"initial_timer", 60},
                                  {"app_display_name", "Five Hundred"},
                                  {"store_web_page", "https://store/"},
                                  {"package_id", "pkg"},
                                  {"developer_page", "https://store/dev"},
                                  {"installed_apps", installed}}) {
        // The temporary stream closes at the end of this statement, so the roster is complete on
        // disk before Resources and GS are created.
        std::ofstream(assets.Path() + "/roster.json") << kRoster;
        SetDataFolder(data.Path());
        resources = std::make_unique<Resources>(assets.Path(), &audio);
        services.resources = resources.get();
        services.settings = &settings;
        // LobbyLinks is one shared object, so functions left by an earlier test go first. This
        // must stay ahead of the three links bound below, or it would wipe them too.
        LobbyLinks::Get().Clear();
        runtime->RegisterScene("Dashboard", BuildDashboardScene);
        runtime->RegisterScene("Playing", [](Node& scene) { scene.AddChild("table"); });
        runtime->Persistent().AddChild<GS>();
        gs = GS::Inst;
        gs->signInSink = [this] { ++signIns; };
        links.showInterstitialAd = [this] { ++interstitials; };
        links.showInterstitialOnlyAd = [this] { ++interstitialOnly; };
        // Keeps the callback instead of playing a video. A test calls reward() to act out a video
        // watched to its end, and an empty reward means that no video was offered.
        links.setRewardCallback = [this](std::function<void()> fn) { reward = std::move(fn); };
    }
    ~LobbyTest() override {
        // By now the locals of the test body, which many links capture by reference, are gone. The
        // links are dropped before anything else in the teardown could call them.
        LobbyLinks::Get().Clear();
        if (GS::Inst) GS::Inst->Detach();
    }

    // Loads a new lobby and runs one frame of zero length, so its opening work is done but no
    // timer has moved. The events of the opening are then cleared; a test that wants those must
    // load the scene itself. Opening again replaces the lobby, so take the new reference.
    Dashboard& OpenLobby() {
        runtime->LoadScene("Dashboard");
        runtime->Step(0);
        runtime->Events().Clear();
        return *Dashboard::Inst;
    }
    // A reference into the live profile, so tests can assign a balance directly. Such an
    // assignment neither saves nor redraws; the lobby has to do that itself.
    double& Chips() { return gs->_profileInfo.myInfo->chip; }
    std::vector<std::string> EventNames() const {
        std::vector<std::string> names;
        for (auto& e : runtime->Events().analytics) names.push_back(e.name);
        return names;
    }
    // Reads the balance back from the saved JSON, so it proves a save took place, where Chips()
    // shows just the value in memory.
    double StoredChips() const {
        return nlohmann::json::parse(store.GetString("playerInfo"))["myInfo"]["chip"].get<double>();
    }
    // Gives the last entry of the open list, or null when no alert is open, which is why tests
    // assert on it before reading its texts.
    AlertUI* LastAlert() const {
        return AlertUI::OpenAlerts().empty() ? nullptr : AlertUI::OpenAlerts().back();
    }

    // The folders are declared first, so they exist before the settings and resources and outlive
    // them, as members are destroyed in reverse order.
    TempDir assets, data;
    Settings settings;
    std::unique_ptr<Resources> resources;
    GS* gs = nullptr;
    LobbyLinks& links = LobbyLinks::Get();
    int signIns = 0, interstitials = 0, interstitialOnly = 0;
    std::function<void()> reward;
};

// --- openings

TEST_F(LobbyTest, TheFirstLobbyOnlyPromptsTheSignInEvenWithALevelUpWaiting) {
    FakeScreen levelUp, offer;
    links.screens["levelUp"] = levelUp.Link();
    links.screens["freeChips"] = offer.Link();
    // The level-up is stored before the first opening, so the test shows that the sign-in prompt
    // wins over it and leaves it waiting for the second opening.
    store.SetInt("pendingLevel", 1);
    // A marker value that the opening must replace; the check for 0 below would prove nothing
    // without it.
    gs->_tableInfo.boot_amount = 777;
    Dashboard& lobby = OpenLobby();

    EXPECT_EQ(lobby.openingShow, OpeningShow::SignInPrompt);
    // No counter can go negative, so a sum of zero means that each of the four is zero.
    EXPECT_EQ(levelUp.opened + offer.opened + interstitials + interstitialOnly, 0);
    EXPECT_FALSE(gs->isFromSplash);
    EXPECT_EQ(gs->_tableInfo.boot_amount, 0);  // a fresh table record
    EXPECT_EQ(StoredChips(), 50000);           // the first refresh saves the profile
    EXPECT_TRUE(store.HasKey("sound"));
    EXPECT_EQ(lobby.ChipsText->Text().text, "50,000");

    // The next opening shows the waiting level-up and nothing else.
    OpenLobby();
    EXPECT_EQ(Dashboard::Inst->openingShow, OpeningShow::LevelUp);
    EXPECT_EQ(levelUp.opened, 1);
    EXPECT_EQ(levelUp.layer, Dashboard::Inst->dashboardPrefebUI);
    EXPECT_EQ(offer.opened + interstitials + interstitialOnly, 0);
}

TEST_F(LobbyTest, LaterOpeningsShowWhatTheirDrawChose) {
    FakeScreen offer;
    links.screens["freeChips"] = offer.Link();
    // This opening uses up the sign-in prompt of the first lobby, so the 300 openings in the loop
    // all go through the draw.
    OpenLobby();
    std::map<OpeningShow, int> seen;
    for (int i = 0; i < 300; ++i) {
        int before = interstitials + interstitialOnly + offer.opened;
        OpenLobby();
        OpeningShow show = Dashboard::Inst->openingShow;
        ++seen[show];
        // Compares the growth of the three counters together: one opening may show one thing at
        // most, and exactly one unless the draw chose Nothing.
        EXPECT_EQ(interstitials + interstitialOnly + offer.opened - before,
                  show == OpeningShow::Nothing ? 0 : 1);
        if (show == OpeningShow::FreeChipsOffer) {
            // The offer is hung on the lobby node itself, unlike the level-up, which goes into the
            // popup layer.
            EXPECT_EQ(offer.layer, Dashboard::Inst);
        }
    }
    EXPECT_EQ(seen[OpeningShow::Interstitial], interstitials);
    EXPECT_EQ(seen[OpeningShow::InterstitialOnly], interstitialOnly);
    EXPECT_EQ(seen[OpeningShow::FreeChipsOffer], offer.opened);
    // With 300 openings each of the four outcomes has to come up at least once, so a choice that
    // the draw can no longer reach fails here.
    for (OpeningShow s : {OpeningShow::Interstitial, OpeningShow::InterstitialOnly,
                          OpeningShow::FreeChipsOffer, OpeningShow::Nothing})
        EXPECT_GT(seen[s], 0);
    EXPECT_EQ(seen[OpeningShow::SignInPrompt] + seen[OpeningShow::LevelUp], 0);
}

TEST_F(LobbyTest, WithoutTheGamesAppTheToastComesEveryFifthFirstLobby) {
    // The counts 0, 5 and 10 are multiples of five and bring the toast; 1, 4 and 6 lie beside them
    // and must not.
    for (int count : {0, 1, 4, 5, 6, 10}) {
        store.SetInt("GplusCount", count);
        // The first opening clears this flag, so it is set again to make every round count as a
        // first lobby.
        gs->isFromSplash = true;
        runtime->Events().Clear();
        // OpenLobby is not used here, because it would clear the toast under test and leave no
        // place to look at the store before the first frame.
        runtime->LoadScene("Dashboard");
        // Writes out and discards whatever is already waiting in the store, so that the flushes
        // examined below come from the lobby's own frames.
        store.Flush();
        store.TakeFlushed();
        runtime->Step(0);
        auto& toasts = runtime->Events().toasts;
        EXPECT_EQ(std::count(toasts.begin(), toasts.end(),
                             "Google play games required for save your game progress and data."),
                  count % 5 == 0 ? 1 : 0)
            << count;
        EXPECT_EQ(store.GetInt("GplusCount", -1), count + 1);
        // Looks through the batches of keys flushed to the store and tells whether one of them
        // held the count. GetInt alone cannot show this, since it sees the new value before it is
        // saved.
        auto flushedCount = [&] {
            for (const auto& keys : store.TakeFlushed())
                if (std::find(keys.begin(), keys.end(), "GplusCount") != keys.end()) return true;
            return false;
        };
        EXPECT_FALSE(flushedCount()) << "saved before the lobby's first frame";
        runtime->Step(1.0 / 60);
        EXPECT_TRUE(flushedCount()) << "saved after it";
    }
    EXPECT_EQ(signIns, 0);
}

TEST_F(LobbyTest, TheGamesAppCountStopsAtTheLargestInt) {
    // One more than this would overflow a signed int, which is undefined in C++, so the count has
    // to stay where it is.
    store.SetInt("GplusCount", std::numeric_limits<int>::max());
    gs->isFromSplash = true;
    runtime->LoadScene("Dashboard");
    runtime->Step(0);
    EXPECT_EQ(store.GetInt("GplusCount", -1), std::numeric_limits<int>::max());
}

class LobbyWithGamesApp : public LobbyTest {
protected:
    LobbyWithGamesApp() : LobbyTest(nlohmann::json::array({kGamesApp})) {}
};

TEST_F(LobbyWithGamesApp, TheFirstLobbySignsInUnlessDeclined) {
    struct Case {
        std::optional<int> playgames;
        int signIns;
    };
    // A missing key and the value 1 both lead to a sign-in. Any other stored value, here 0 and 7,
    // counts as declined.
    for (Case c : {Case{std::nullopt, 1}, Case{1, 1}, Case{0, 0}, Case{7, 0}}) {
        signIns = 0;
        if (c.playgames)
            store.SetInt("playgames", *c.playgames);
        else
            store.DeleteKey("playgames");
        // OpenLobby clears the splash flag, so without this the second case would no longer be a
        // first lobby and would not sign in.
        gs->isFromSplash = true;
        OpenLobby();
        EXPECT_EQ(signIns, c.signIns) << c.playgames.value_or(-1);
        // With the games app present the toast counter must not even be created.
        EXPECT_FALSE(store.HasKey("GplusCount"));
    }
}

// --- buttons

TEST_F(LobbyTest, EveryButtonIdSendsItsEventRefusedOrNot) {
    Dashboard& lobby = OpenLobby();
    const std::vector<std::string> ids = {"playTable", "variation", "private",   "profile",
                                          "settings",  "rules",     "rateUs",    "share",
                                          "moregame",  "close",     "no-such-id"};
    // With 50000 chips the buttons act, and with 0 the table buttons are refused, yet the event
    // has to go out in both cases.
    for (double chips : {50000.0, 0.0}) {
        Chips() = chips;
        for (const std::string& id : ids) {
            runtime->Events().Clear();
            lobby.OnDashboardButtonClick(id);
            // The whole list is compared, so a second event or a missing one fails as well, even
            // for an id the lobby does not know.
            ASSERT_EQ(EventNames(), std::vector<std::string>{id}) << id << " at " << chips;
            EXPECT_EQ(runtime->Events().analytics.back().params, "{}");
            // Clears what the press opened, so the next id does not meet a leftover popup or
            // alert.
            lobby.dashboardPrefebUI->DestroyChildren();
            // Walks over a copy, because closing an alert may change the list of open alerts
            // during the loop.
            for (AlertUI* a : std::vector<AlertUI*>(AlertUI::OpenAlerts())) a->onCloseScreen();
        }
    }
    // The developer page opens once in each of the two passes, so that button does not depend on
    // the balance.
    EXPECT_EQ(device.opened, std::vector<std::string>(2, "https://store/dev"));
}

TEST_F(LobbyTest, TheChipShortageAlertsAtTheEntryThreshold) {
    Dashboard& lobby = OpenLobby();
    // One chip below the threshold of 500, which is tried further down and accepted.
    Chips() = 499;
    lobby.OnPlayNow();
    ASSERT_NE(LastAlert(), nullptr);
    EXPECT_EQ(LastAlert()->msg->Text().text, "You don't have enough coins");
    EXPECT_TRUE(LastAlert()->OkBtn->active);
    EXPECT_FALSE(gs->SeatingPending());

    for (const char* id : {"playTable", "private"}) {
        // Emptied before each press, so a callback found afterwards must come from this very alert
        // and not from the one before.
        reward = nullptr;
        lobby.OnDashboardButtonClick(id);
        AlertUI* alert = LastAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title->Text().text, "Alert");
        EXPECT_EQ(
            alert->msg->Text().text,
            "You do not have enough coins to create Private Table! Visit coin store or get free coins.");
        EXPECT_TRUE(alert->watchBtn->active);
        EXPECT_TRUE(alert->CancleBtn->active);
        EXPECT_FALSE(alert->OkBtn->active);
        // A video watched from the alert pays the lobby's reward.
        ASSERT_TRUE(reward) << id;
        double before = Chips();
        reward();
        EXPECT_TRUE(std::count(kRewardAmounts.begin(), kRewardAmounts.end(), Chips() - before));
        // The reward has just raised the balance past the threshold, so it is put back or the next
        // button would be accepted.
        Chips() = 499;
    }
    EXPECT_EQ(VariationTable::Inst, nullptr);
    EXPECT_EQ(BetSelection::Inst, nullptr);

    Chips() = 500;
    lobby.OnDashboardButtonClick("playTable");
    EXPECT_NE(VariationTable::Inst, nullptr);
    lobby.OnDashboardButtonClick("private");
    EXPECT_NE(BetSelection::Inst, nullptr);
    lobby.OnPlayNow();
    // Seating is still pending and the overlay is on. The scene changes only later, within the 1.1
    // seconds advanced below.
    EXPECT_TRUE(gs->SeatingPending());
    EXPECT_TRUE(Preloader::Inst->IsOn());
    EXPECT_EQ(gs->_tableInfo.boot_amount, 500);
    EXPECT_EQ(gs->numOfPlayer, 4);
    Advance(1.1);
    EXPECT_EQ(runtime->SceneName(), "Playing");
}

TEST_F(LobbyTest, MainButtonsOpenTheirScreensInTheirLayers) {
    FakeScreen profile, settingsScreen, rules, rateUs, themes, quests;
    links.screens["profile"] = profile.Link();
    links.screens["settings"] = settingsScreen.Link();
    links.screens["rules"] = rules.Link();
    links.screens["rateUs"] = rateUs.Link();
    links.screens["themes"] = themes.Link();
    links.screens["quests"] = quests.Link();
    Dashboard& lobby = OpenLobby();

    // Opens a full-screen page first, so that the profile button has something to close. An open
    // page's footer entry is disabled until the page closes.
    lobby.clickOnFooterIcon(5);
    EXPECT_EQ(themes.layer, lobby.dashboardPrefebFullScreenUI);
    EXPECT_FALSE(lobby.FooterButton(5)->Button().interactable);
    lobby.OnDashboardButtonClick("profile");  // closes themes first, and its entry can be pressed again
    EXPECT_EQ(themes.closed, 1);
    EXPECT_TRUE(lobby.FooterButton(5)->Button().interactable);
    EXPECT_EQ(profile.layer, lobby.dashboardPrefebFullScreenUI);
    // Entry 2 is home. Picture 0 marks the selected entry and picture 1 the others, so the
    // profile, which has no footer entry here, leaves home marked.
    EXPECT_EQ(lobby.Mode[2]->Image().picture, lobby.CheckAndUnCheck[0]);
    EXPECT_EQ(lobby.Mode[5]->Image().picture, lobby.CheckAndUnCheck[1]);

    lobby.OnDashboardButtonClick("settings");
    lobby.OnDashboardButtonClick("settings");
    EXPECT_EQ(settingsScreen.opened, 1);  // once, while it is open
    EXPECT_EQ(settingsScreen.layer, lobby.dashboardPrefebUI);
    lobby.OnDashboardButtonClick("rules");
    lobby.OnDashboardButtonClick("rules");
    EXPECT_EQ(rules.opened, 2);  // no check for an open one

    // Puts something into the popup layer that rateUs has to clear away. The fake screen adds no
    // node of its own, so the layer can be checked for being empty.
    AlertUI::Show(AlertKind::NotEnoughCoins);
    lobby.OnDashboardButtonClick("rateUs");
    EXPECT_EQ(rateUs.layer, lobby.dashboardPrefebUI);
    // Destroyed nodes leave their parent with the next frame, so one of zero length is run before
    // the children are counted.
    runtime->Step(0);
    EXPECT_TRUE(lobby.dashboardPrefebUI->Children().empty());  // the popup layer was emptied first
}

TEST_F(LobbyTest, FooterShowsAnInterstitialOnlyWhenItClosedAScreen) {
    FakeScreen quests;
    links.screens["quests"] = quests.Link();
    Dashboard& lobby = OpenLobby();
    // Home is pressed with no screen open, so no draw for an interstitial may take place, however
    // often it is pressed.
    for (int i = 0; i < 200; ++i) lobby.clickOnFooterIcon(2);
    EXPECT_EQ(interstitials, 0);

    for (int i = 0; i < 200; ++i) {
        lobby.clickOnFooterIcon(0);
        EXPECT_EQ(quests.layer, lobby.dashboardPrefebFullScreenUI);
        EXPECT_FALSE(lobby.FooterButton(0)->Button().interactable);
        EXPECT_EQ(lobby.Mode[0]->Children().front()->scale, (Vec2{1.1f, 1.1f}));
        lobby.clickOnFooterIcon(2);
        EXPECT_FALSE(quests.open);
        EXPECT_TRUE(lobby.FooterButton(2)->Button().interactable);  // home stays clickable
    }
    EXPECT_EQ(quests.closed, 200);
    // About one in four closings; the draw is seeded.
    EXPECT_GT(interstitials, 25);
    EXPECT_LT(interstitials, 85);
}

TEST_F(LobbyTest, TheLeaderboardEntryAsksToSignInUnlessAnAlertIsOpen) {
    int shown = 0;
    bool signedIn = false;
    // Reads the local variable on each call, so the test can sign the player in later without
    // binding the link again.
    links.isSignedIn = [&] { return signedIn; };
    links.showLeaderboard = [&] { ++shown; };
    Dashboard& lobby = OpenLobby();
    lobby.clickOnFooterIcon(3);
    ASSERT_EQ(AlertUI::OpenAlerts().size(), 1u);
    EXPECT_EQ(LastAlert()->title->Text().text, "Leaderboard");
    EXPECT_TRUE(LastAlert()->signIn->active);
    EXPECT_TRUE(LastAlert()->cancelSignBtn->active);
    // The second press finds the alert still open and must not stack another on top of it.
    lobby.clickOnFooterIcon(3);
    EXPECT_EQ(AlertUI::OpenAlerts().size(), 1u);
    // Declining selects home through the lobby.
    lobby.clickOnFooterIcon(0);
    LastAlert()->OnAlertButtonClick("gcancel");
    EXPECT_EQ(lobby.Mode[2]->Image().picture, lobby.CheckAndUnCheck[0]);
    // This is the stored value that makes a later first lobby skip its sign-in.
    EXPECT_EQ(store.GetInt("playgames", -1), 0);
    signedIn = true;
    lobby.clickOnFooterIcon(3);
    EXPECT_EQ(shown, 1);
}

TEST_F(LobbyTest, ShareReportsTheQuestOnlyWhenShared) {
    std::vector<std::pair<QuestType, int>> quests;
    links.updateQuest = [&](QuestType type, int value) { quests.emplace_back(type, value); };
    Dashboard& lobby = OpenLobby();
    // Selects another entry first, so the return of the mark to home can be seen after sharing.
    lobby.clickOnFooterIcon(5);
    lobby.OnDashboardButtonClick("share");
    ASSERT_EQ(device.shared.size(), 1u);
    // The display name and the version follow each other without a space, as the shared text is
    // built.
    EXPECT_NE(device.shared[0].find("Five Hundred1.0"), std::string::npos);
    EXPECT_NE(device.shared[0].find(gs->_shareTxt + "https://store/pkg"), std::string::npos);
    EXPECT_EQ(quests, (std::vector<std::pair<QuestType, int>>{{QuestType::_ShareGame, 1}}));
    EXPECT_EQ(lobby.Mode[2]->Image().picture, lobby.CheckAndUnCheck[0]);

    lobby.clickOnFooterIcon(5);
    // Any result ends with home selected, but a cancelled one must not add to the quest list,
    // which stays at one entry.
    lobby.ShareResultCallback("cancelled", "");
    EXPECT_EQ(quests.size(), 1u);
    EXPECT_EQ(lobby.Mode[2]->Image().picture, lobby.CheckAndUnCheck[0]);
}

// --- chips

TEST_F(LobbyTest, TheVideoRewardIsAlwaysOneOfTheSixteenAmounts) {
    FakeScreen offer;
    links.screens["freeChips"] = offer.Link();
    Dashboard& lobby = OpenLobby();
    std::set<double> paid;
    for (int i = 0; i < 800; ++i) {
        // The offer poses as open in every second round, 400 of 800. The lobby must close it then
        // and leave a closed one alone, which the count of closings checks at the end.
        offer.open = i % 2 == 0;
        double before = Chips();
        lobby.onRewardComplete();
        double amount = Chips() - before;
        ASSERT_TRUE(std::count(lobby.amounts.begin(), lobby.amounts.end(), amount)) << amount;
        paid.insert(amount);
        EXPECT_FALSE(offer.open);
    }
    // Compares distinct values, since an amount may stand in the list more than once. Equal sizes
    // mean that every different amount was paid at least once in 800 draws.
    EXPECT_EQ(paid.size(), std::set<double>(lobby.amounts.begin(), lobby.amounts.end()).size());
    // A set is sorted, so its last element is the largest amount paid.
    EXPECT_LE(*paid.rbegin(), 5000);
    EXPECT_EQ(offer.closed, 400);
    EXPECT_EQ(StoredChips(), Chips());
}

TEST_F(LobbyTest, CoinAddCreditsSavesBurstsAndToastsASecondLater) {
    Dashboard& lobby = OpenLobby();
    lobby.CoinAdd(2500);
    EXPECT_EQ(Chips(), 52500);
    EXPECT_EQ(StoredChips(), 52500);
    EXPECT_EQ(lobby.ChipsText->Text().text, "52,500");
    EXPECT_EQ(lobby._coinBlastParticle->particles()->live.size(), 150u);
    Advance(0.9);
    // At 0.9 seconds nothing has been said yet; the toast has come by 1.1.
    EXPECT_TRUE(runtime->Events().toasts.empty());
    Advance(0.2);
    EXPECT_EQ(runtime->Events().toasts, std::vector<std::string>{"2500 coins added to your account."});
}

TEST_F(LobbyTest, TheTimedBonusArmsOnceAndFliesItsChips) {
    // The links read these locals by reference, so setting remaining to 0 below ends the countdown
    // for the lobby as well.
    double remaining = 30;
    int collected = 0;
    std::vector<std::pair<QuestType, int>> quests;
    links.startBonusDisplay = [] {
        // The check keeps the link harmless when it is called while no lobby exists.
        if (Dashboard::Inst) Dashboard::Inst->ShowMagicTimers();
    };
    links.bonusRemaining = [&] { return remaining; };
    links.bonusText = [] { return std::string("00:30"); };
    links.bonusIndex = [] { return 2; };
    links.afterBonusCollected = [&] { ++collected; };
    links.updateQuest = [&](QuestType type, int value) { quests.emplace_back(type, value); };
    Dashboard& lobby = OpenLobby();
    EXPECT_TRUE(lobby.coinCollectBtn->active);
    EXPECT_EQ(lobby.bonus_txt->Text().text, "00:30");
    lobby.onCollectChip();  // not ready: nothing
    EXPECT_EQ(collected, 0);

    remaining = 0;
    // Called twice at zero to separate the two effects: the button is armed a single time, while
    // the quest is reported on both calls.
    lobby.ShowMagicTimers();
    lobby.ShowMagicTimers();
    EXPECT_EQ(lobby.bonus_txt->Text().text, "Collect It!");
    EXPECT_EQ(quests.size(), 2u);  // every call at zero reports
    EXPECT_TRUE(lobby.isopen);
    EXPECT_TRUE(lobby.coinCollectBtn->Button().interactable);

    lobby.onCollectChip();
    EXPECT_FALSE(lobby.isopen);
    EXPECT_FALSE(lobby.coinCollectBtn->Button().interactable);
    // Bonus index 2 picks the third amount. It is 4,000 chips, as the text shows once it reaches
    // 54,000.
    EXPECT_EQ(Chips(), 50000 + GS::respectiveChips[2]);  // credited at once
    EXPECT_EQ(gs->_profileInfo.userStatistic.highestChipsLevel, Chips());
    EXPECT_EQ(collected, 1);
    EXPECT_EQ(interstitialOnly, 1);
    EXPECT_EQ(lobby.ChipsText->Text().text, "50,000");  // the text follows the chips as they land
    Advance(1.9);                                       // 14 chips 0.1 s apart, each in flight for 2 s
    EXPECT_EQ(lobby.bonusParent->Children().size(), 14u);
    // Now 3.6 seconds have passed. The last of the 14 chips starts at about 1.3 and lands at about
    // 3.3, so the parent is empty and the text has caught up with the balance.
    Advance(1.7);
    EXPECT_TRUE(lobby.bonusParent->Children().empty());
    EXPECT_EQ(lobby.ChipsText->Text().text, "54,000");
    // The first collection disarmed the button, so another press changes nothing until the
    // countdown reaches zero again.
    lobby.onCollectChip();
    EXPECT_EQ(collected, 1);
}

// --- the table screens

TEST_F(LobbyTest, TheTableListEntersAtExactlyItsBootAmount) {
    Dashboard& lobby = OpenLobby();
    // Values unlike those the list sets, so that the change to one deck and four players on
    // opening can be seen.
    gs->deck = 2;
    gs->numOfPlayer = 6;
    VariationTable* list = VariationTable::Open(*lobby.dashboardPrefebUI);
    Advance(0.5);
    EXPECT_EQ(list->_rect->position.x, 0);
    EXPECT_EQ(gs->deck, 1);
    EXPECT_EQ(gs->numOfPlayer, 4);
    // Looks the tile up by its boot amount, so the test holds if the order of the list changes. If
    // the amount is missing, the index equals the size and the assertion below stops the test.
    int master =
        int(std::find(list->boots.begin(), list->boots.end(), kMasterTableBoot) - list->boots.begin());
    ASSERT_LT(master, int(list->boots.size()));

    Chips() = kMasterTableBoot - 1;
    reward = nullptr;
    list->OnBootAmountSelect(master);
    ASSERT_NE(LastAlert(), nullptr);
    EXPECT_EQ(LastAlert()->msg->Text().text,
              "You do not have enough coins to continue Play Table! Visit coin store or get free coins.");
    EXPECT_FALSE(LastAlert()->OkBtn->active);
    EXPECT_TRUE(reward);
    EXPECT_FALSE(gs->SeatingPending());
    EXPECT_EQ(VariationTable::Inst, list);  // it stays open

    // Exactly the boot amount is enough, where one chip less was refused above.
    Chips() = kMasterTableBoot;
    list->OnBootAmountSelect(master);
    EXPECT_TRUE(gs->SeatingPending());
    EXPECT_EQ(gs->_tableInfo.boot_amount, kMasterTableBoot);
    EXPECT_TRUE(Preloader::Inst->IsOn());
    Advance(1.1);
    EXPECT_EQ(runtime->SceneName(), "Playing");
}

TEST_F(LobbyTest, TheMasterRibbonLeavesTheTablesNameClearAndStaysOnThePanel) {
    Dashboard& lobby = OpenLobby();
    VariationTable* list = VariationTable::Open(*lobby.dashboardPrefebUI);
    Advance(0.5);
    const int master =
        int(std::find(list->boots.begin(), list->boots.end(), kMasterTableBoot) - list->boots.begin());
    Node* tile = list->_rect->FindDescendant("boot_" + std::to_string(master));
    ASSERT_NE(tile, nullptr);
    Node* ribbon = tile->Child("master");
    Node* name = tile->Child("name");
    ASSERT_NE(ribbon, nullptr);
    ASSERT_NE(name, nullptr);
    const std::vector<Vec2> band = Corners(*ribbon, ribbon->size * 0.5f);
    // Half the measured width and half the font size bound the letters themselves. The label's own
    // box may be larger than its text and so touch the ribbon without covering anything.
    const Vec2 ink{TextWidth(name->Text()) / 2, name->Text().size / 2};
    EXPECT_FALSE(Overlap(band, Corners(*name, ink)));
    // Brings the ribbon's corners into the panel's own space, whose origin is its centre. Each
    // corner then has to lie within half the panel's size, whatever turn or scale the nodes carry.
    const Affine panel = list->_rect->WorldMatrix().Inverse();
    for (Vec2 corner : band) {
        const Vec2 at = panel.Apply(corner);
        EXPECT_LE(std::fabs(at.x), list->_rect->size.x / 2);
        EXPECT_LE(std::fabs(at.y), list->_rect->size.y / 2);
    }
}

TEST_F(LobbyTest, TheTableListClosesAndOpensTheStakeScreen) {
    Dashboard& lobby = OpenLobby();
    VariationTable* list = VariationTable::Open(*lobby.dashboardPrefebUI);
    list->OnCreateTable("whatever");
    EXPECT_EQ(PlayOnTableScript::Inst, nullptr);
    list->OnCreateTable("moreStakes");
    EXPECT_NE(PlayOnTableScript::Inst, nullptr);
    // The second close comes while the first is still under way and must do no harm. The stake
    // screen outlives the list, so it may not hang below it.
    list->OnCreateTable("close");
    list->OnCreateTable("close");
    runtime->Step(0);
    EXPECT_EQ(VariationTable::Inst, nullptr);
    EXPECT_NE(PlayOnTableScript::Inst, nullptr);
}

TEST_F(LobbyTest, TheStakeScreenOnlyMarksItsModeAndAppliesItsOwnComparison) {
    Dashboard& lobby = OpenLobby();
    PlayOnTableScript* stakes = PlayOnTableScript::Open(*lobby.dashboardPrefebUI);
    Advance(1.0);
    EXPECT_EQ(stakes->_rect->scale.y, 1);
    EXPECT_TRUE(stakes->deckButtonsLine[0]->active);
    EXPECT_FALSE(stakes->deckButtonsLine[1]->active);
    // The option counts from zero while the deck number counts from one, so option 1 gives two
    // decks.
    stakes->SelectDeck(1);
    EXPECT_EQ(gs->deck, 2);
    EXPECT_TRUE(stakes->deckButtonsLine[1]->active);
    EXPECT_FALSE(stakes->deckButtonsLine[0]->active);
    // Kept from before the press, because choosing a mode may move the mark but must leave both
    // game values alone.
    const int players = gs->numOfPlayer, deck = gs->deck;
    stakes->SelectMode(1);
    EXPECT_TRUE(stakes->modeBUttonsLine[1]->active);
    EXPECT_FALSE(stakes->modeBUttonsLine[0]->active);
    EXPECT_EQ(gs->numOfPlayer, players);
    EXPECT_EQ(gs->deck, deck);

    // The first stake is 100, so 99 is refused and 100 accepted. The comparison is with the stake
    // itself.
    Chips() = 99;
    reward = nullptr;
    stakes->SelectTable(0);
    ASSERT_NE(LastAlert(), nullptr);
    EXPECT_EQ(LastAlert()->msg->Text().text, "You don't have enough coins");
    EXPECT_FALSE(reward);  // no video offer here
    Chips() = 100;         // below the lobby's own threshold of 500
    stakes->SelectTable(0);
    EXPECT_TRUE(gs->SeatingPending());
    EXPECT_EQ(gs->_tableInfo.boot_amount, 100);
}

TEST_F(LobbyTest, TheStakeScreenClosesWithItsAnimation) {
    Dashboard& lobby = OpenLobby();
    PlayOnTableScript* stakes = PlayOnTableScript::Open(*lobby.dashboardPrefebUI);
    Advance(1.0);
    // The back action starts the closing animation: the screen is still there after 0.2 seconds
    // and gone after 0.5.
    runtime->Back();
    Advance(0.2);
    EXPECT_EQ(PlayOnTableScript::Inst, stakes);
    Advance(0.3);
    EXPECT_EQ(PlayOnTableScript::Inst, nullptr);
}

TEST_F(LobbyTest, ThePrivateTableSliderEndsAndItsPlayButton) {
    Dashboard& lobby = OpenLobby();
    BetSelection* bets = BetSelection::Open(*lobby.dashboardPrefebUI);
    EXPECT_EQ(gs->numOfPlayer, 4);
    EXPECT_EQ(bets->bootVaueText->Text().text, "500");
    EXPECT_EQ(bets->Mode[0]->Image().picture, bets->CheckAndUnCheck[0]);
    EXPECT_EQ(bets->Mode[1]->Image().picture, bets->CheckAndUnCheck[1]);
    Advance(1.3);
    EXPECT_EQ(bets->popup->scale, (Vec2{1, 1}));

    // One lac is 100,000, so the label of 10 lac at the slider's end matches the bet of 1,000,000
    // below.
    bets->betSlider->SetSliderValue(bets->betSlider->Slider().max);
    EXPECT_EQ(bets->bootVaueText->Text().text, "10 lac");
    EXPECT_EQ(bets->SelectedBet(), 1000000);
    bets->betSlider->SetSliderValue(7);
    EXPECT_EQ(bets->SelectedBet(), 20000);
    for (int option = 0; option < 4; ++option) {
        bets->SelectPlayer(option);
        // Each option moves the mark, but the table stays at four players whichever is chosen.
        EXPECT_EQ(gs->numOfPlayer, 4);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(bets->Mode[std::size_t(k)]->Image().picture,
                      bets->CheckAndUnCheck[k == option ? 0 : 1]);
    }

    // The balance is compared with the bet chosen by the slider, 20000 here, so 19999 fails and
    // leaves the screen open.
    Chips() = 19999;
    bets->OnBetCreateBtnClick("play");
    ASSERT_NE(LastAlert(), nullptr);
    EXPECT_EQ(LastAlert()->msg->Text().text,
              "You do not have enough coins to create Private Table! Visit coin store or get free coins.");
    EXPECT_EQ(BetSelection::Inst, bets);
    EXPECT_FALSE(gs->SeatingPending());
    Chips() = 20000;
    bets->OnBetCreateBtnClick("play");
    EXPECT_TRUE(gs->SeatingPending());
    EXPECT_EQ(gs->_tableInfo.boot_amount, 20000);
}

TEST_F(LobbyTest, ThePrivateTableClosesWhenItsFadeEnds) {
    Dashboard& lobby = OpenLobby();
    BetSelection* bets = BetSelection::Open(*lobby.dashboardPrefebUI);
    Advance(1.3);
    bets->OnBetCreateBtnClick("nothing");
    EXPECT_EQ(BetSelection::Inst, bets);
    // Closed twice in a row, which must neither restart the fade nor remove the screen early. It
    // is there at 0.1 seconds and gone by 0.25.
    bets->OnBetCreateBtnClick("close");
    bets->OnBetCreateBtnClick("close");
    Advance(0.1);
    EXPECT_EQ(BetSelection::Inst, bets);
    Advance(0.15);
    EXPECT_EQ(BetSelection::Inst, nullptr);
}

TEST_F(LobbyTest, ATableThatCannotBeSeatedHidesTheLoadingOverlay) {
    Dashboard& lobby = OpenLobby();
    // Twice the bet at the slider's end, so the player's own chips cannot be the reason for the
    // refusal.
    Chips() = 2000000;
    BetSelection* bets = BetSelection::Open(*lobby.dashboardPrefebUI);
    bets->betSlider->SetSliderValue(12);
    bets->OnBetCreateBtnClick("play");
    EXPECT_FALSE(gs->SeatingPending());
    EXPECT_FALSE(Preloader::Inst->IsOn());
    EXPECT_EQ(runtime->Events().toasts.size(), 1u);
    // Longer than the 1.1 seconds after which a seated table has changed the scene elsewhere, so
    // staying on the Dashboard shows that nothing was started.
    Advance(2);
    EXPECT_EQ(runtime->SceneName(), "Dashboard");
}

TEST_F(LobbyTest, TheWheelButtonShowsThePanelOnceTheWheelIsThere) {
    Dashboard& plain = OpenLobby();
    plain.WatchVideoBtnButtonClick();
    EXPECT_FALSE(plain.SpinnerPanel->active);
    // Bound before the lobby is opened again, because the panel gets its wheel while the lobby is
    // built. The earlier lobby reference must not be used after that.
    links.buildWheel = [](Node& panel) { panel.AddChild("wheel"); };
    Dashboard& lobby = OpenLobby();
    EXPECT_FALSE(lobby.SpinnerPanel->active);
    lobby.WatchVideoBtnButtonClick();
    EXPECT_TRUE(lobby.SpinnerPanel->active);
}

TEST_F(LobbyTest, TheLevelAndQuestLinksLightUpTheHeader) {
    links.levelIndex = [] { return 3; };
    links.levelProgress = [] { return 0.4f; };
    int pending = 0;
    // Reads the local, so the count can be raised from 0 to 3 without opening the lobby again;
    // UpdateQuestNotification then shows the badge, which is the label's parent.
    links.pendingQuestCount = [&] { return pending; };
    Dashboard& lobby = OpenLobby();
    EXPECT_EQ(lobby.levelBedge->Image().picture, lobby.levelIcons[3]);
    EXPECT_FLOAT_EQ(lobby.ProgressBar->Image().fillAmount, 0.4f);
    EXPECT_FALSE(lobby.questCountText->Parent()->active);
    pending = 3;
    lobby.UpdateQuestNotification();
    EXPECT_TRUE(lobby.questCountText->Parent()->active);
    EXPECT_EQ(lobby.questCountText->Text().text, "3");
    EXPECT_FALSE(lobby.coinCollectBtn->active);  // no bonus countdown bound
}

TEST_F(LobbyTest, ALongNameAndAHugeBalanceStayInsideTheirBoxes) {
    const std::string name = "Maximiliana Wolfeschlegelsteinhausenberg";  // 40 characters
    // The name and the balance are set before the opening, which is when the header first fits its
    // texts.
    gs->_profileInfo.myInfo->username = name;
    Chips() = 1e18;
    Dashboard& lobby = OpenLobby();
    struct Case {
        const char* what;
        Node* label;
        std::string full;
    };
    const Case cases[] = {{"name", lobby.NameText, name}, {"balance", lobby.ChipsText, FormatNumber(1e18)}};
    for (const Case& c : cases) {
        const TextPart& shown = c.label->Text();
        EXPECT_LE(TextWidth(shown), c.label->size.x) << c.what;
        EXPECT_FALSE(shown.text.empty()) << c.what;
        // What is shown is the start of the text, the rest cut with an ellipsis.
        const std::string kept = shown.text.substr(0, shown.text.rfind("…"));
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the full text begins with what is shown.
        EXPECT_EQ(c.full.rfind(kept, 0), 0u) << c.what << ": " << shown.text;
    }
    // The name's box ends before the balance pill begins.
    EXPECT_LT(lobby.NameText->ScreenRect().x + lobby.NameText->ScreenRect().w,
              lobby.header->Child("chips")->ScreenRect().x);
    // A balance that comes down again is drawn at its full size.
    Chips() = 500;
    // The fit must start again from the full font size and not from the last reduced one, or a
    // short balance would stay small.
    lobby.RefreshChips();
    EXPECT_EQ(lobby.ChipsText->Text().text, "500");
    EXPECT_FLOAT_EQ(lobby.ChipsText->Text().size, 30);
}

// The free-chips offer: its video pays the lobby's reward and closes it; a close is once.
TEST_F(LobbyTest, TheOffersVideoPaysTheLobbyRewardAndClosesItAndASecondCloseDoesNothing) {
    Dashboard& lobby = OpenLobby();
    bool ready = false;
    int shows = 0;
    links.rewardedVideoReady = [&] { return ready; };
    links.showRewardedVideo = [&] { ++shows; };
    // Binds the real offer in place of a fake, so the lobby's reward closes it through the same
    // link as any other screen.
    links.screens["freeChips"] = {[](Node& layer) { EarnFreeChips::Open(layer); },
                                  [] { return EarnFreeChips::Inst != nullptr; },
                                  [] {
                                      if (EarnFreeChips::Inst) EarnFreeChips::Inst->closeFreeChips();
                                  }};
    // The message: plain, unless the last table lowered the balance.
    for (double before : {Chips() + 1, 0.0}) {
        gs->beforeChips = before;
        EarnFreeChips* shown = EarnFreeChips::Open(lobby);
        EXPECT_EQ(shown->msg->Text().text.starts_with("Oops, YOU LOST YOUR COIN\n"), before > Chips());
        shown->closeFreeChips();
        // Lets the closing animation run out, so the next round opens an offer of its own.
        Advance(0.6);
    }
    EarnFreeChips* offer = EarnFreeChips::Open(lobby);
    Advance(1);
    offer->OnFreeChipsBtnClick("free");
    // No video is ready yet, so the press ends in this one toast: nothing is shown and no reward
    // callback is handed over.
    EXPECT_EQ(runtime->Events().toasts,
              std::vector<std::string>{"Reward video not available! Please try again later."});
    EXPECT_EQ(shows, 0);
    EXPECT_FALSE(reward);
    ready = true;
    offer->OnFreeChipsBtnClick("free");
    EXPECT_EQ(shows, 1);
    ASSERT_TRUE(reward);
    const double before = Chips();
    // Acts out the end of the video. The lobby pays one of its amounts and closes the offer within
    // this call.
    reward();
    const double paid = Chips() - before;
    EXPECT_NE(std::find(kRewardAmounts.begin(), kRewardAmounts.end(), paid), kRewardAmounts.end()) << paid;
    EXPECT_EQ(EarnFreeChips::Inst, nullptr);  // gone from the lobby's view at once
    // Inst is already empty, but the node lives on until its closing animation ends, so the
    // pointer can still be used here. It must not be used after the advance below.
    offer->closeFreeChips();                  // the second close
    EXPECT_TRUE(offer->IsClosing());
    Advance(0.6);
    EXPECT_EQ(lobby.FindDescendant("EarnFreeChips"), nullptr);
}

}  // namespace fh::test
