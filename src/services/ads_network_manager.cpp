/*
 * Keeps at most one ad per kind in a slot and drives it through the service's events. Start asks
 * for the full-screen ads, and an ad that closes loads its successor from its own closed event. A
 * rewarded video leaves its slot when shown; its earned and closed events only set flags, which a
 * per-frame check turns into one hand-over. The app-open ad is shown by polling, which ends once
 * the ad is shown, its load fails or ads are turned off.
 */
#include "services/ads_network_manager.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "core/gs.h"
#include "platform/log.h"
#include "platform/settings.h"

namespace fh {

AdNetworkManager* AdNetworkManager::Inst = nullptr;

namespace {
// The settings' names of the unit ids, in the order of kAdKinds.
constexpr const char* kAndroidKeys[5] = {"AN_bannerid", "AN_interstialid", "AN_interstialOnlyid",
                                         "AN_rewadid", "AN_openAppid"};
constexpr const char* kIosKeys[5] = {"IOS_bannerid", "IOS_interstialid", "IOS_interstialOnlyid",
                                     "IOS_rewadid", "IOS_openAppid"};

std::string WithError(std::string_view text, const std::string& error) {
    return std::string(text) + error;
}
}  // namespace

// An adapter name other than the two known ones is logged and becomes "none", so a misspelt
// setting turns advertising off instead of failing.
AdSettings AdSettings::From(const Settings& settings) {
    AdSettings s;
    s.enabled = settings.GetBool("ads_enabled", true);
    s.testMode = settings.GetBool("ads_test_mode", false);
    for (std::size_t i = 0; i < 5; ++i) {
        s.android[i] = settings.GetString(kAndroidKeys[i]);
        s.ios[i] = settings.GetString(kIosKeys[i]);
    }
    s.adapter = settings.GetString("ads_adapter", "none");
    if (s.adapter != "none" && s.adapter != "stand-in") {
        LogWarning("ads_adapter \"" + s.adapter + "\" is not known; no advertising");
        s.adapter = "none";
    }
    return s;
}

bool UseAdStandIn(const AdSettings& settings, bool automation) {
    return automation || settings.adapter == "stand-in";
}

AdNetworkManager::AdNetworkManager(AdService& service, const AdSettings& settings, int platformNumber,
                                   std::function<bool()> adsEnabled)
    : Node("AdNetworkManager"),
      service_(service),
      testMode_(settings.testMode),
      adsEnabled_(std::move(adsEnabled)) {
    Inst = this;
    // Only platform number 8 takes the iOS ids; any other number, 11 for example, gets the Android
    // ones.
    units_ = platformNumber == kPlatformIos ? settings.ios : settings.android;
    // Test ids overwrite the configured ones here, once, so later requests need no test of the
    // mode to pick an id.
    if (testMode_)
        for (AdKind kind : kAdKinds) units_[std::size_t(kind)] = service_.TestUnitId(kind);
    OnFrame([this](double) { CheckReward(); });
}

AdNetworkManager::~AdNetworkManager() {
    // A newer manager may already have taken Inst, and its pointer must survive this one's end.
    if (Inst == this) Inst = nullptr;
}

// The loads follow at once, without waiting for the service to report that it is initialised.
// LoadAppOpen has to come before the repeating attempts, because an attempt that finds the slot
// empty takes it for a failed load and cancels them. No banner is loaded here; that waits for
// RequestBanner.
void AdNetworkManager::Start() {
    service_.Initialize(nullptr);
    LoadInterstitial(AdKind::Interstitial);
    LoadInterstitial(AdKind::InterstitialOnly);
    LoadRewarded();
    LoadAppOpen();
    InvokeRepeating("appOpen", 0, kAppOpenRetry, [this] { TryShowAppOpen(); });
}

AdRequest AdNetworkManager::Request() const {
    AdRequest request;
    if (testMode_) {
        request.keywords = {"game"};
        request.extras = {{"color_bg", "9B30FF"}};
    }
    return request;
}

// --- banner

void AdNetworkManager::RequestBanner(AdPosition position) {
    // The old banner is dropped before the new one is asked for, so its strip is gone while the
    // replacement loads.
    Slot(AdKind::Banner).reset();
    AdEvents events;
    events.loaded = [] { LogInfo("HandleAdLoaded event received"); };
    events.failedToLoad = [](const std::string& error) {
        LogInfo(WithError("HandleFailedToReceiveAd event received with message: ", error));
    };
    events.opened = [] { LogInfo("HandleAdOpened event received"); };
    events.closed = [] { LogInfo("HandleAdClosed event received"); };
    Slot(AdKind::Banner) =
        service_.Load({AdKind::Banner, UnitId(AdKind::Banner), Request(), position}, events);
}

void AdNetworkManager::BannerVisibility(bool visible, bool destroy) {
    auto& banner = Slot(AdKind::Banner);
    if (!banner) return;
    if (visible)
        banner->Show();
    else
        banner->Hide();
    // Hiding keeps the ad for a later show; destroying empties the slot, after which calls here do
    // nothing until RequestBanner.
    if (destroy) banner.reset();
}

// --- interstitials

void AdNetworkManager::LoadInterstitial(AdKind slot) {
    Slot(slot).reset();
    AdEvents events;
    events.loaded = [] { LogInfo("HandleInterstitialLoaded event received"); };
    events.failedToLoad = [](const std::string& error) {
        LogInfo(WithError("HandleInterstitialFailedToLoad event received with message: ", error));
    };
    events.opened = [] { LogInfo("HandleInterstitialOpened event received"); };
    // The reload destroys the ad whose event is running, so a service must not touch that ad after
    // calling this handler. The slot is captured by value, so each of the two interstitial kinds
    // refills its own.
    events.closed = [this, slot] {
        LogInfo("HandleInterstitialClosed event received");
        LoadInterstitial(slot);
    };
    Slot(slot) = service_.Load({slot, UnitId(slot), Request()}, events);
}

void AdNetworkManager::ShowInterstitial(AdKind slot) {
    // Does nothing when the ad is absent or still loading; the request to show is not remembered.
    if (IsLoaded(slot)) Slot(slot)->Show();
}

bool AdNetworkManager::IsLoaded(AdKind kind) const {
    return Slot(kind) && Slot(kind)->IsLoaded();
}

// --- the rewarded video

void AdNetworkManager::LoadRewarded() {
    // Unlike the interstitials, the slot is not emptied first: when this runs from the closed
    // event, ShowRewarded has already moved the finished video out.
    AdEvents events;
    events.loaded = [] { LogInfo("HandleRewardedAdLoaded event received"); };
    events.failedToLoad = [](const std::string& error) {
        LogInfo(WithError("HandleRewardedAdFailedToLoad event received with message: ", error));
    };
    events.opened = [] { LogInfo("HandleRewardedAdOpening event received"); };
    events.failedToShow = [](const std::string& error) {
        LogInfo(WithError("HandleRewardedAdFailedToShow event received with message: ", error));
    };
    // Only marks the reward and reports it. Paying is left to CheckReward, so game code does not
    // run inside the service's callback.
    events.earned = [this](double amount, const std::string& type) {
        rewardFinish = true;
        char text[32];
        std::snprintf(text, sizeof text, "%g", amount);
        LogInfo(std::string("HandleRewardedAdRewarded event received for ") + text + " " + type);
        if (GS* gs = GS::Inst) {
            gs->SendEvent("rewarded_ad_click", {{"count", 1}});
            gs->submitTrackingQuery({"no_of_time_rewarded_ad_click"});
        }
    };
    events.closed = [this] {
        rewardClose = true;
        LogInfo("HandleRewardedAdClosed event received");
        LoadRewarded();
    };
    Slot(AdKind::Rewarded) = service_.Load({AdKind::Rewarded, UnitId(AdKind::Rewarded), Request()}, events);
}

// When no video is loaded, the new handler is dropped and the previous one stays in place.
void AdNetworkManager::ShowRewarded(std::function<void()> handOver) {
    if (!IsLoaded(AdKind::Rewarded)) return;
    onRewardCompletCallback = std::move(handOver);
    // The flags are this showing's: nothing of an earlier video pays for this one.
    rewardFinish = rewardClose = false;
    // Moving the ad out lets the closed event fill the slot with the next video while this one
    // stays alive. It also makes IsLoaded false until that next load completes. The video held
    // here before is destroyed.
    videoShown_ = std::move(Slot(AdKind::Rewarded));
    videoShown_->Show();
}

// Earned and closed may come in either order, in one frame or in several; the video pays once
// both have come, on the frame loop.
void AdNetworkManager::CheckReward() {
    if (!rewardClose || !rewardFinish) return;
    // Cleared before the handler runs, so the same video cannot pay again on the next frame, and
    // flags set while the handler runs are kept.
    rewardClose = rewardFinish = false;
    ++rewardsHandedOver;
    // Called through a copy, because the handler may start another video and so replace the stored
    // function while it is running.
    if (auto handOver = onRewardCompletCallback) handOver();
}

// --- the app-open ad

void AdNetworkManager::LoadAppOpen() {
    AdEvents events;
    events.failedToLoad = [this](const std::string& error) {
        LogInfo("Failed to load the ad. (reason: " + error + ")");
        Slot(AdKind::AppOpen).reset();
        // It is not loaded again in this run: waiting on it would wake the loop for nothing.
        StopAppOpenAttempts();
    };
    events.opened = [this] {
        LogInfo("Displayed app open ad");
        isShowingAd = true;
    };
    // The reload only fills the slot. The repeating attempts were cancelled before the ad was
    // shown and are not restarted here.
    events.closed = [this] {
        LogInfo("Closed app open ad");
        isShowingAd = false;
        LoadAppOpen();
    };
    events.failedToShow = [this](const std::string& error) {
        LogInfo("Failed to present the ad (reason: " + error + ")");
        isShowingAd = false;
        LoadAppOpen();
    };
    Slot(AdKind::AppOpen) = service_.Load(
        {AdKind::AppOpen, UnitId(AdKind::AppOpen), Request(), AdPosition::Bottom, AdOrientation::Portrait},
        events);
}

// Runs every 0.1 s until it cancels itself. An ad still loading keeps the attempts going: a load
// of 0.5 s costs about five of them. An empty `adsEnabled_` counts as ads being on.
void AdNetworkManager::TryShowAppOpen() {
    if (adsEnabled_ && !adsEnabled_()) return StopAppOpenAttempts();
    auto& ad = Slot(AdKind::AppOpen);
    if (!ad) return StopAppOpenAttempts();  // its load failed
    if (!ad->IsLoaded() || isShowingAd) return;
    // Stopped before Show, because the service may raise events inside that call, and a failure
    // there already replaces the ad in this slot.
    StopAppOpenAttempts();
    ad->Show();
}

void AdNetworkManager::StopAppOpenAttempts() {
    // The name must match the one given to InvokeRepeating in Start, or the attempts would go on.
    CancelInvoke("appOpen");
}

bool AdNetworkManager::AppOpenAttempting() const {
    return IsInvoking("appOpen");
}

std::vector<AdKind> AdNetworkManager::LoadedKinds() const {
    std::vector<AdKind> kinds;
    for (AdKind kind : kAdKinds)
        if (IsLoaded(kind)) kinds.push_back(kind);
    return kinds;
}

}  // namespace fh
