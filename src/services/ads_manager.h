#pragma once
#include <functional>

#include "platform/ad_service.h"
#include "platform/node.h"

namespace fh {

// What the rest of the game calls for advertising: it applies the ads-enabled and network
// conditions and holds the one handler a completed rewarded video pays through. Without an
// adapter (`AdNetworkManager::Inst`) nothing is shown and no video is ever available.
class AdsManager : public Node {
public:
    static AdsManager* Inst;
    explicit AdsManager(bool adsEnabled);
    ~AdsManager() override;

    void ShowBanner(AdPosition position);
    void BannerVisibility(bool isVisible, bool destroy);
    void showInterstitialAd();
    void showInterstitialOnlyAd();
    bool isRewardAdAvailable() const;
    void showRewardAd();
    void OnReward_CompleteCallback();
    bool internetAvail() const;

    bool AdsEnabled() const { return adsEnabled_; }
    // A banner can take the bottom of the screen: ads are on and there is an adapter.
    bool BannerCanShow() const;

    // Installed by the screen that offers a video; it stays until another screen replaces it.
    std::function<void()> onRewardCompletCallback;

private:
    void ShowInterstitialSlot(AdKind slot);
    bool adsEnabled_;
};

}  // namespace fh
