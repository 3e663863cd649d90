// Advertising on in-memory services: the adapter's reward hand-over and app-open attempts on a
// scripted service, the stand-in's panels, and the facade's conditions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../platform/runtime_fixture.h"
#include "platform/settings.h"
#include "services/ads_manager.h"
#include "services/ads_network_manager.h"
#include "services/ads_stand_in.h"

namespace fh::test {

namespace {

// A service whose every event the test sends itself.
class ScriptedService : public AdService {
public:
    struct ScriptedAd : Ad {
        // Takes over the request and the handlers and stays unloaded until the test calls Load or
        // Fail, so no event arrives on its own.
        ScriptedAd(ScriptedService& s, AdParams ps, AdEvents ev)
            : service(&s), params(std::move(ps)), events(std::move(ev)) {}
        // An ad strikes itself from the service's list when its owner drops it, so the service
        // must outlive its ads.
        ~ScriptedAd() override { std::erase(service->live, this); }
        AdKind Kind() const override { return params.kind; }
        bool IsLoaded() const override { return loaded; }
        // Only counted: no opened event is sent and `loaded` stays as it is, so whatever follows a
        // show comes from the test.
        void Show() override { ++shows; }
        void Hide() override {}
        void Load() {
            // Set before the event goes out, so a handler that asks IsLoaded at once gets true.
            loaded = true;
            if (events.loaded) events.loaded();
        }
        void Fail() {
            if (events.failedToLoad) events.failedToLoad("No fill");
        }
        ScriptedService* service;
        AdParams params;
        AdEvents events;
        bool loaded = false;
        int shows = 0;
    };

    void Initialize(std::function<void()>) override {}
    // The caller owns the ad. The service keeps a bare pointer to it so that the test can drive
    // it, and the ad's destructor takes that pointer out again.
    std::unique_ptr<Ad> Load(const AdParams& params, AdEvents events) override {
        requests.push_back(params);
        auto ad = std::make_unique<ScriptedAd>(*this, params, std::move(events));
        live.push_back(ad.get());
        return ad;
    }
    std::string TestUnitId(AdKind kind) const override { return std::string("test/") + AdKindName(kind); }

    // The newest live ad of a kind.
    ScriptedAd* Latest(AdKind kind) {
        // Ads are appended, so the search runs from the back: after a reload the new ad is found
        // even if the old one is still alive. Gives null when no ad of the kind lives.
        for (auto it = live.rbegin(); it != live.rend(); ++it)
            if ((*it)->params.kind == kind) return *it;
        return nullptr;
    }
    // Counts requests ever made, including those whose ad is gone by now, which `live` could not
    // tell.
    int Requests(AdKind kind) const {
        return int(std::count_if(requests.begin(), requests.end(),
                                 [&](const AdParams& s) { return s.kind == kind; }));
    }

    // Not owned. An entry is valid because a dying ad removes itself.
    std::vector<ScriptedAd*> live;
    std::vector<AdParams> requests;
};

// All ten ids differ, so a unit id in a request tells both its kind and the platform it was chosen
// for.
AdSettings TestSettings() {
    AdSettings s;
    s.android = {"an-banner", "an-inter", "an-only", "an-reward", "an-open"};
    s.ios = {"ios-banner", "ios-inter", "ios-only", "ios-reward", "ios-open"};
    return s;
}
}  // namespace

class AdapterTest : public RuntimeTest {
protected:
    // The service is a member of this class and is destroyed before the runtime of the base class.
    // An adapter left in the runtime's tree would outlive it, and its ads would then reach into a
    // dead service.
    ~AdapterTest() override {
        if (network) network->Detach();  // its ads go before the service they came from
    }
    // Hangs a started adapter under the persistent node, which owns it; `network` is a plain
    // pointer. Platform 3 selects the android ids. Whether ads are on is read from the fixture at
    // each question, not fixed here.
    AdNetworkManager& Adapter(const AdSettings& settings = TestSettings(), int platform = 3) {
        network = runtime->Persistent().AddChild<AdNetworkManager>(service, settings, platform,
                                                                   [this] { return adsEnabled; });
        // Cleared before Start, so the adapter begins without a reward callback.
        network->onRewardCompletCallback = nullptr;
        network->Start();
        return *network;
    }
    void Frame() { runtime->Step(1.0 / 60); }

    ScriptedService service;
    AdNetworkManager* network = nullptr;
    bool adsEnabled = true;
};

// Earned ("E") and closed ("C") in any order and any frames ("|") pay once per video watched to
// its reward; a video closed early pays nothing, whatever came before it.
TEST_F(AdapterTest, EachVideoPaysOnceWhenEarnedAndClosedInEitherOrder) {
    // Each string is the script of one video, and `paid` holds the expected number of payments at
    // the same index.
    struct Case {
        std::vector<std::string> videos;
        std::vector<int> paid;  // by video
    };
    const Case cases[] = {
        {{"EC|"}, {1}},
        {{"E|C|"}, {1}},
        {{"C|E|"}, {1}},  // the reward reported after the close
        {{"C|"}, {0}},
        {{"E|"}, {0}},
        {{"C|E|", "C|"}, {1, 0}},  // the late reward is this video's, not the next one's
        {{"C|", "C|E|"}, {0, 1}},
        {{"EC|", "E|C|", "C|E|"}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.videos));
        // The adapter of the case before goes first, so two of them never work on the one service.
        if (network) network->Detach();
        AdNetworkManager& adapter = Adapter();
        std::vector<int> paid;
        for (const std::string& script : c.videos) {
            // Looked up anew for each video, as a closed ad is replaced by a new request. It has
            // to be loaded before ShowRewarded can play it.
            service.Latest(AdKind::Rewarded)->Load();
            ScriptedService::ScriptedAd* video = service.Latest(AdKind::Rewarded);
            paid.push_back(0);
            // The index is taken when the callback runs, not when it is handed over. A reward paid
            // too late would therefore count for the following video: "C|E|" then "C|" would give
            // {0, 1} instead of {1, 0}.
            adapter.ShowRewarded([&] { ++paid.back(); });
            // Exactly one show also proves that this is a new ad and not the one the previous
            // script already used.
            ASSERT_EQ(video->shows, 1);
            for (char step : script) {
                // In "C|E|" this runs a frame after the close, so the adapter must keep a closed
                // ad alive at least that long for its late reward to arrive.
                if (step == 'E') video->events.earned(1, "reward");
                if (step == 'C') video->events.closed();
                if (step == '|') Frame();
            }
            // One more frame after the script, so a payment put off to the next frame still falls
            // to this video before the next one starts.
            Frame();
        }
        EXPECT_EQ(paid, c.paid);
    }
}

TEST_F(AdapterTest, TheSlotsLoadAtStartAndReloadAfterAClose) {
    AdNetworkManager& adapter = Adapter();
    for (AdKind kind : {AdKind::Interstitial, AdKind::InterstitialOnly, AdKind::Rewarded, AdKind::AppOpen})
        EXPECT_EQ(service.Requests(kind), 1) << AdKindName(kind);
    // The banner has no load at start; it waits until one is asked for.
    EXPECT_EQ(service.Requests(AdKind::Banner), 0);

    service.Latest(AdKind::Interstitial)->Load();
    adapter.ShowInterstitial(AdKind::Interstitial);
    // The second request must follow from the close itself, as no frame runs in between. The new
    // ad has not been told to load, so the slot then counts as empty.
    service.Latest(AdKind::Interstitial)->events.closed();
    EXPECT_EQ(service.Requests(AdKind::Interstitial), 2);
    EXPECT_FALSE(adapter.IsLoaded(AdKind::Interstitial));
    // A failed load stays failed: only the next show request loads again.
    service.Latest(AdKind::InterstitialOnly)->Fail();
    Advance(5);
    EXPECT_EQ(service.Requests(AdKind::InterstitialOnly), 1);
}

TEST_F(AdapterTest, UnitIdsAndRequestsFollowThePlatformAndTestMode) {
    struct Case {
        bool testMode;
        int platform;
        std::string rewardUnit;
        std::vector<std::string> keywords;
    };
    const Case cases[] = {
        {false, 3, "an-reward", {}},
        {false, kPlatformIos, "ios-reward", {}},
        {true, 3, "test/rewarded", {"game"}},
    };
    for (const Case& c : cases) {
        AdSettings settings = TestSettings();
        settings.testMode = c.testMode;
        if (network) network->Detach();
        // The service is shared by the cases and its list of requests only grows, so it is emptied
        // for the count of 1 below to hold.
        service.requests.clear();
        Adapter(settings, c.platform);
        ASSERT_EQ(service.Requests(AdKind::Rewarded), 1);
        // The result can be dereferenced because the assertion above has found one such request.
        const AdParams& params = *std::find_if(service.requests.begin(), service.requests.end(),
                                               [](const AdParams& s) { return s.kind == AdKind::Rewarded; });
        EXPECT_EQ(params.unitId, c.rewardUnit);
        EXPECT_EQ(params.request.keywords, c.keywords);
        // Test mode adds a single extra, the colour checked below; otherwise the request carries
        // none.
        EXPECT_EQ(params.request.extras.size(), c.testMode ? 1u : 0u);
        if (c.testMode) {
            EXPECT_EQ(params.request.extras.at("color_bg"), "9B30FF");
        }
    }
}

// The app-open attempts end once one is shown, its load failed, or ads are off: an unfilled or
// offline run must not wake the frame loop ten times a second for good.
TEST(AppOpenTest, TheAttemptsEnd) {
    // Turns the fixture into a plain object that a loop can build and destroy. Googletest's
    // TestBody is pure virtual and needs a body, and the using lines make protected members
    // reachable from the test.
    struct Fresh : RuntimeTest {
        void TestBody() override {}
        using RuntimeTest::Advance;
        using RuntimeTest::device;
        using RuntimeTest::runtime;
    };
    struct Case {
        const char* name;
        bool fill, reachable, enabled;
        bool shown;
    };
    const Case cases[] = {
        {"filled", true, true, true, true},
        {"no fill", false, true, true, false},
        {"offline", true, false, true, false},
        {"ads off", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh fresh;  // a runtime of its own for each case
        Runtime& rt = *fresh.runtime;
        fresh.device.SetReachable(c.reachable);
        AdStandIn* standIn = rt.Overlay().AddChild<AdStandIn>(c.fill);
        const bool enabled = c.enabled;
        AdNetworkManager* adapter = rt.Persistent().AddChild<AdNetworkManager>(*standIn, TestSettings(), 3,
                                                                               [enabled] { return enabled; });
        adapter->Start();
        if (c.enabled) {
            // Filled, unfilled and offline loads alike take AdStandIn::kLoadSeconds, so at 0.3 s
            // none has an outcome yet.
            fresh.Advance(0.3);  // still loading: the attempts go on
            EXPECT_TRUE(adapter->AppOpenAttempting());
        }
        // Now 1.3 s in, well past the end of the load: the ad is on screen, or its failure has
        // ended the attempts.
        fresh.Advance(1);
        EXPECT_FALSE(adapter->AppOpenAttempting());
        EXPECT_EQ(standIn->Showing() == AdKind::AppOpen, c.shown);
        if (!c.shown) {
            // An empty IdleFor means that nothing is scheduled. The message reads the value only
            // when the check has failed, and then there is one.
            EXPECT_FALSE(rt.IdleFor().has_value()) << "something stays due in " << *rt.IdleFor() << " s";
            continue;
        }
        // One a run: closed, it is loaded again and never shown.
        fresh.Advance(3);
        AdPanel::Inst->Close(true);
        // Long enough for the reload to finish and for a further attempt to show it, if one were
        // still running.
        fresh.Advance(10);
        EXPECT_FALSE(standIn->Showing().has_value());
        // The record covers the whole run, so a single entry proves that the reloaded ad was not
        // shown in between either.
        EXPECT_EQ(standIn->TakeShown(), std::vector<AdKind>{AdKind::AppOpen});
        EXPECT_FALSE(rt.IdleFor().has_value());
    }
}

// --- the stand-in and its panels

class StandInTest : public RuntimeTest {
protected:
    StandInTest() {
        standIn = runtime->Overlay().AddChild<AdStandIn>(true);
        // Counts back presses that fall through to the scene, which must not happen while an ad is
        // up.
        runtime->sceneBack = [this] { ++sceneBacks; };
    }
    // A loaded ad of that kind, with its events counted in `seen`.
    std::unique_ptr<Ad> Loaded(AdKind kind) {
        AdEvents events;
        events.loaded = [this] { seen += "L"; };
        events.failedToLoad = [this](const std::string&) { seen += "F"; };
        events.opened = [this] { seen += "O"; };
        events.closed = [this] { seen += "C"; };
        events.earned = [this](double, const std::string&) { seen += "E"; };
        events.failedToShow = [this](const std::string&) { seen += "X"; };
        auto ad = standIn->Load({kind, "unit"}, events);
        Advance(AdStandIn::kLoadSeconds);
        return ad;
    }
    // Without a panel on screen there is no instance to ask, and the answer is false.
    bool CloseShows() const { return AdPanel::Inst && AdPanel::Inst->adClose->ActiveInHierarchy(); }

    AdStandIn* standIn = nullptr;
    std::string seen;
    int sceneBacks = 0;
};

TEST_F(StandInTest, ALoadEndsHalfASecondLaterAndFailsOfflineOrUnfilled) {
    struct Case {
        bool fill, reachable;
        const char* events;
    };
    for (Case c : {Case{true, true, "L"}, Case{false, true, "F"}, Case{true, false, "F"}}) {
        seen.clear();
        standIn->SetFill(AdKind::Interstitial, c.fill);
        device.SetReachable(c.reachable);
        AdEvents events;
        events.loaded = [this] { seen += "L"; };
        events.failedToLoad = [this](const std::string&) { seen += "F"; };
        auto ad = standIn->Load({AdKind::Interstitial, "unit"}, events);
        // With a load of half a second this stops at 0.45 s and the next step reaches 0.55 s. A
        // failure must wait as long as a success: offline is not reported at once.
        Advance(AdStandIn::kLoadSeconds - 0.05);
        EXPECT_EQ(seen, "");
        Advance(0.1);
        EXPECT_EQ(seen, c.events);
        EXPECT_EQ(ad->IsLoaded(), c.fill && c.reachable);
    }
}

TEST_F(StandInTest, AnInterstitialOffersItsCloseAfterThreeSecondsAndTheBackKeyReachesNothing) {
    for (AdKind kind : {AdKind::Interstitial, AdKind::InterstitialOnly, AdKind::AppOpen}) {
        SCOPED_TRACE(AdKindName(kind));
        seen.clear();
        auto ad = Loaded(kind);
        ad->Show();
        // Also requires that the round before left no screen behind.
        EXPECT_EQ(runtime->ScreenNames(), std::vector<std::string>{"AdPanel"});
        EXPECT_EQ(standIn->Showing(), kind);
        EXPECT_FALSE(CloseShows());
        // A popup that opens beneath the ad meanwhile does not take the back key from it.
        int otherBacks = 0;
        Node* other = scene->AddChild("Other");
        runtime->PushScreen(other, "Other", [&] { ++otherBacks; });
        // The two steps straddle the limit of three seconds. The back key at 2.9 s is swallowed,
        // reaching neither the popup nor the scene; at 3.1 s the close is offered and the same key
        // uses it.
        Advance(2.9);
        runtime->Back();
        EXPECT_EQ(otherBacks, 0);
        EXPECT_EQ(standIn->Showing(), kind);
        Advance(0.2);
        EXPECT_TRUE(CloseShows());
        runtime->Back();
        EXPECT_FALSE(standIn->Showing().has_value());
        EXPECT_EQ(sceneBacks, 0);
        EXPECT_EQ(seen, "LOC");
        // The panel leaves the list of screens shortly after its close, and the popup beneath it
        // remains.
        Advance(0.1);
        EXPECT_EQ(runtime->ScreenNames(), std::vector<std::string>{"Other"});
        // Taken off the list and destroyed, so the next kind starts without screens.
        runtime->RemoveScreen(other);
        other->Destroy();
    }
}

TEST_F(StandInTest, ARewardedVideoEarnsAtFiveSecondsAndClosesAnyTime) {
    struct Case {
        double closeAt;
        const char* events;
        const char* countdown;
    };
    // Closed at 2.2 s, 2.8 s are left and the text says 3; no reward is earned. At 5.1 s the
    // reward has come, and its E stands before the C of the close.
    for (Case c : {Case{2.2, "LOC", "Reward in 3"}, Case{5.1, "LOEC", "Reward earned"}}) {
        seen.clear();
        auto ad = Loaded(AdKind::Rewarded);
        ad->Show();
        // Offered at once, unlike an interstitial's.
        EXPECT_TRUE(CloseShows());
        Advance(c.closeAt);
        EXPECT_EQ(AdPanel::Inst->countdown->Text().text, c.countdown);
        Node* close = AdPanel::Inst->adClose;
        close->Button().onClick();
        EXPECT_EQ(seen, c.events);
        // Runs past the five-second mark of a video closed at 2.2 s, whose reward must not come
        // after all.
        Advance(10);
        EXPECT_EQ(seen, c.events);  // nothing after the close
    }
}

TEST_F(StandInTest, ABannerShowsInTheLowestSevenPercentAcrossScenesUntilHidden) {
    auto banner = Loaded(AdKind::Banner);
    // Loading alone puts the banner up; Show is needed only after a Hide.
    ASSERT_TRUE(standIn->BannerOnScreen());
    Node* strip = standIn->Child("AdBanner");
    ASSERT_NE(strip, nullptr);
    const Rect r = strip->ScreenRect();
    // The strip begins at 720 * 0.93 = 669.6 and is 50.4 high, so it ends at the lower edge of the
    // 720 screen.
    EXPECT_NEAR(r.y, 720 * 0.93, 0.5);
    EXPECT_NEAR(r.y + r.h, 720, 0.5);
    EXPECT_EQ(r.w, 1280);
    runtime->LoadScene("Test");
    // A step of no length lets the scene change happen without time passing.
    runtime->Step(0);
    EXPECT_TRUE(standIn->BannerOnScreen());
    banner->Hide();
    EXPECT_FALSE(standIn->BannerOnScreen());
    banner->Show();
    EXPECT_TRUE(standIn->BannerOnScreen());
    // Destroying the ad takes the strip away, with no Hide before it.
    banner.reset();
    EXPECT_FALSE(standIn->BannerOnScreen());
}

// --- the facade's conditions

class FacadeTest : public StandInTest {
protected:
    void Start(bool enabled) {
        runtime->Persistent().AddChild<AdsManager>(enabled);
        runtime->Persistent()
            .AddChild<AdNetworkManager>(*standIn, TestSettings(), 3, [enabled] { return enabled; })
            ->Start();
        Advance(1);
        if (AdPanel::Inst) {  // the app-open ad
            // The app-open ad offers its close only after three seconds.
            Advance(3);
            AdPanel::Inst->Close(true);
            Advance(1);
        }
        // Empties the record, so the first ShownAfter does not report the app-open ad.
        standIn->TakeShown();
    }
    // Runs the calls and returns the kinds that came up meanwhile. The panel is closed afterwards
    // to make room for the next ad, and the extra second lets a load started here finish before
    // the next call.
    std::vector<AdKind> ShownAfter(const std::function<void()>& fn) {
        fn();
        std::vector<AdKind> shown = standIn->TakeShown();
        if (AdPanel::Inst) AdPanel::Inst->Close(false);
        Advance(1);
        return shown;
    }
};

TEST_F(FacadeTest, AdsOffShowNoBannerNorInterstitialButVideosStillPlay) {
    Start(false);
    AdsManager& ads = *AdsManager::Inst;
    EXPECT_FALSE(ads.BannerCanShow());
    EXPECT_EQ(ShownAfter([&] {
                  ads.ShowBanner(AdPosition::Bottom);
                  // Gives a banner time to load, so one requested by mistake would show up in the
                  // record.
                  Advance(1);
                  ads.showInterstitialAd();
                  ads.showInterstitialOnlyAd();
              }),
              std::vector<AdKind>{});
    // The switch does not touch rewarded videos: their slot was loaded in Start as usual.
    EXPECT_TRUE(ads.isRewardAdAvailable());
    EXPECT_EQ(ShownAfter([&] { ads.showRewardAd(); }), std::vector<AdKind>{AdKind::Rewarded});
}

TEST_F(FacadeTest, OfflineOnlyAVideoLoadedBeforeStillPlays) {
    Start(true);
    AdsManager& ads = *AdsManager::Inst;
    // Cut off only after Start, when the video is already in its slot. The banner would still need
    // a load, and the interstitials are refused although theirs are done.
    device.SetReachable(false);
    EXPECT_EQ(ShownAfter([&] {
                  ads.ShowBanner(AdPosition::Bottom);
                  Advance(1);
                  ads.showInterstitialAd();
                  ads.showInterstitialOnlyAd();
              }),
              std::vector<AdKind>{});
    EXPECT_EQ(ShownAfter([&] { ads.showRewardAd(); }), std::vector<AdKind>{AdKind::Rewarded});
}

TEST_F(FacadeTest, AShowOnAnEmptySlotStartsALoadAndTheNextShowsIt) {
    // Off before Start, so the first loads fail and leave the slots empty.
    standIn->SetFill(false);
    Start(true);
    AdsManager& ads = *AdsManager::Inst;
    standIn->SetFill(true);
    const std::size_t before = standIn->Requests().size();
    // Nothing to show yet, but the call makes one request, which ends in the second that
    // ShownAfter waits.
    EXPECT_EQ(ShownAfter([&] { ads.showInterstitialAd(); }), std::vector<AdKind>{});
    EXPECT_EQ(standIn->Requests().size(), before + 1);
    EXPECT_EQ(ShownAfter([&] { ads.showInterstitialAd(); }), std::vector<AdKind>{AdKind::Interstitial});
    // Filling again does not revive the slot: its failed load is not repeated until the show below
    // asks for it.
    EXPECT_FALSE(ads.isRewardAdAvailable());
    EXPECT_EQ(ShownAfter([&] { ads.showRewardAd(); }), std::vector<AdKind>{});
    EXPECT_EQ(ShownAfter([&] { ads.showRewardAd(); }), std::vector<AdKind>{AdKind::Rewarded});
}

TEST_F(FacadeTest, WithoutAnAdapterNothingShowsAndNoVideoIsReady) {
    runtime->Persistent().AddChild<AdsManager>(true);
    AdsManager& ads = *AdsManager::Inst;
    EXPECT_FALSE(ads.BannerCanShow());
    EXPECT_FALSE(ads.isRewardAdAvailable());
    ads.ShowBanner(AdPosition::Bottom);
    ads.showInterstitialAd();
    ads.showRewardAd();
    Advance(1);
    EXPECT_TRUE(standIn->Requests().empty());
}

TEST(AdSettingsTest, TheStandInPlaysUnderTheProtocolOrWhenAskedFor) {
    struct Case {
        const char* adapter;
        bool automation, standIn;
    };
    for (Case c : {Case{"none", false, false}, Case{"none", true, true}, Case{"stand-in", false, true},
                   Case{"elsewhere", false, false}}) {
        Settings settings(nlohmann::json{{"ads_adapter", c.adapter}});
        EXPECT_EQ(UseAdStandIn(AdSettings::From(settings), c.automation), c.standIn) << c.adapter;
    }
    // What ships: a player's windowed game has no adapter.
    Settings shipped = Settings::Load(FH_TEST_DIR "/../assets/config.json");
    const AdSettings ads = AdSettings::From(shipped);
    EXPECT_TRUE(ads.enabled);
    EXPECT_FALSE(ads.testMode);
    EXPECT_FALSE(UseAdStandIn(ads, false));
    for (const std::string& id : ads.android) EXPECT_FALSE(id.empty());
    for (const std::string& id : ads.ios) EXPECT_FALSE(id.empty());
}

}  // namespace fh::test
