#pragma once
#include <functional>
#include <string>

#include "platform/picture.h"
#include "screens/popup.h"

namespace fh {

// What the level-up popup reaches outside progression; the composition binds it from the lobby's
// links, so that progression never sees the lobby or the services.
struct LevelUpHooks {
    // The lobby's CoinAdd; false when there is no lobby to pay through.
    std::function<bool(double amount)> coinAdd;
    std::function<void(std::function<void()>)> setRewardCallback;
    std::function<void()> showRewardedVideo;
    std::function<Picture(int band)> badge;  // the band's badge
};

// The shortest plain decimal of an amount, without group separators: 500, 1234.5.
std::string PlainDecimal(double amount);

// The level-up popup: the band reached and its one-time reward, paid once by "collect" or doubled
// by a rewarded video through "2xcollect". Nothing else closes it, the back key neither.
class LevelUpPopup : public Popup {
public:
    static LevelUpPopup* Inst;
    static LevelUpPopup* Open(Node& layer, LevelUpHooks hooks);

    explicit LevelUpPopup(LevelUpHooks hooks);

    void onCollect();
    void on2xCollect();
    void collect2xRewards();
    // True once a collect or the doubled reward has paid: both buttons are dead from then on.
    bool Paid() const { return paid_; }

    Node* LevelText = nullptr;
    Node* msg = nullptr;
    Node* popup = nullptr;
    Node* box = nullptr;
    Node* glow = nullptr;
    Node* LevelUp = nullptr;  // the fading background
    double amount = 0;

private:
    void Pay(double chips);
    void DestroyScreen();

    LevelUpHooks hooks_;
    bool paid_ = false;
    int serial_;
};

}  // namespace fh
