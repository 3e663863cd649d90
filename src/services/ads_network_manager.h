#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ad_service.h"
#include "platform/node.h"

namespace fh {

class Settings;

// The advertising settings that ship (assets/config.json).
struct AdSettings {
    bool enabled = true;
    bool testMode = false;
    // Unit ids by kind, in the order of `kAdKinds`, for Android and iOS.
    std::array<std::string, 5> android, ios;
    // "none" or "stand-in": which service plays the ads.
    std::string adapter = "none";

    static AdSettings From(const Settings& settings);
};

// Which service plays the ads: the stand-in under the protocol (tests must see ads) or when the
// settings ask for it; otherwise none, since the desktop has no ad network and a player is never
// shown a pretend ad.
bool UseAdStandIn(const AdSettings& settings, bool automation);

// The platform number of an iOS device, whose unit ids differ.
inline constexpr int kPlatformIos = 8;

// The adapter between the game and the advertising service: it holds the loaded ads, reloads them,
// and turns the service's events into the reward hand-over, which runs on the frame loop.
class AdNetworkManager : public Node {
public:
    static AdNetworkManager* Inst;
    static constexpr double kAppOpenRetry = 0.1;

    // `adsEnabled` is asked at every app-open attempt.
    AdNetworkManager(AdService& service, const AdSettings& settings, int platformNumber,
                     std::function<bool()> adsEnabled);
    ~AdNetworkManager() override;

    // Initialises the service, loads the full-screen slots and starts the app-open attempts.
    void Start();

    void RequestBanner(AdPosition position);
    void BannerVisibility(bool visible, bool destroy);

    // The interstitial or interstitial-only slot.
    void LoadInterstitial(AdKind slot);
    void ShowInterstitial(AdKind slot);
    bool IsLoaded(AdKind kind) const;

    void LoadRewarded();
    // Shows the loaded video; `handOver` runs once it has been both earned and closed.
    void ShowRewarded(std::function<void()> handOver);

    void LoadAppOpen();
    void TryShowAppOpen();
    bool AppOpenAttempting() const;

    // The kinds whose ad is loaded now, in the order of `kAdKinds`.
    std::vector<AdKind> LoadedKinds() const;
    const std::string& UnitId(AdKind kind) const { return units_[std::size_t(kind)]; }
    AdRequest Request() const;

    std::function<void()> onRewardCompletCallback;   // the hand-over, from AdsManager
    bool isShowingAd = false;                        // an app-open ad is on screen
    bool rewardFinish = false, rewardClose = false;  // of the video shown last
    int rewardsHandedOver = 0;

private:
    std::unique_ptr<Ad>& Slot(AdKind kind) { return ads_[std::size_t(kind)]; }
    const std::unique_ptr<Ad>& Slot(AdKind kind) const { return ads_[std::size_t(kind)]; }
    void CheckReward();
    void StopAppOpenAttempts();

    AdService& service_;
    bool testMode_;
    std::array<std::string, 5> units_;
    std::array<std::unique_ptr<Ad>, 5> ads_;
    std::unique_ptr<Ad> videoShown_;  // the video on screen or last shown: its late events still count
    std::function<bool()> adsEnabled_;
};

}  // namespace fh
