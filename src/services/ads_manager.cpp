/*
 * Stands between the game and AdNetworkManager and decides whether a request is passed on. Asking
 * for an interstitial or rewarded ad that is not loaded starts loading it and shows nothing, so a
 * later request can succeed. New banners and interstitials also need ads enabled and the device
 * online.
 */
#include "services/ads_manager.h"

#include "platform/runtime.h"
#include "platform/services.h"
#include "services/ads_network_manager.h"

namespace fh {

AdsManager* AdsManager::Inst = nullptr;

AdsManager::AdsManager(bool adsEnabled) : Node("AdsManager"), adsEnabled_(adsEnabled) {
    Inst = this;
}

AdsManager::~AdsManager() {
    // Cleared only by the current instance, so destroying an older manager leaves a newer one in
    // place.
    if (Inst == this) Inst = nullptr;
}

bool AdsManager::internetAvail() const {
    return Runtime::Get().GetServices().device->IsReachable();
}

bool AdsManager::BannerCanShow() const {
    return adsEnabled_ && AdNetworkManager::Inst;
}

void AdsManager::ShowBanner(AdPosition position) {
    if (!adsEnabled_ || !internetAvail()) return;
    if (AdNetworkManager* network = AdNetworkManager::Inst) network->RequestBanner(position);
}

void AdsManager::BannerVisibility(bool isVisible, bool destroy) {
    // Does not depend on adsEnabled_ or the connection, so a banner can still be hidden when
    // either is off.
    if (AdNetworkManager* network = AdNetworkManager::Inst) network->BannerVisibility(isVisible, destroy);
}

void AdsManager::ShowInterstitialSlot(AdKind slot) {
    AdNetworkManager* network = AdNetworkManager::Inst;
    if (!adsEnabled_ || !internetAvail() || !network) return;
    if (network->IsLoaded(slot))
        network->ShowInterstitial(slot);
    else
        network->LoadInterstitial(slot);
}

void AdsManager::showInterstitialAd() {
    ShowInterstitialSlot(AdKind::Interstitial);
}

void AdsManager::showInterstitialOnlyAd() {
    ShowInterstitialSlot(AdKind::InterstitialOnly);
}

bool AdsManager::isRewardAdAvailable() const {
    return AdNetworkManager::Inst && AdNetworkManager::Inst->IsLoaded(AdKind::Rewarded);
}

void AdsManager::showRewardAd() {
    AdNetworkManager* network = AdNetworkManager::Inst;
    if (!network) return;
    if (network->IsLoaded(AdKind::Rewarded))
        network->ShowRewarded([] {
            // Looks the manager up when the reward arrives, since it may have been destroyed by
            // then.
            if (Inst) Inst->OnReward_CompleteCallback();
        });
    else
        network->LoadRewarded();
}

void AdsManager::OnReward_CompleteCallback() {
    if (auto handler = onRewardCompletCallback) handler();
}

}  // namespace fh
