/*
 * Shows a small offer that fades and scales in, its message chosen once, at construction, from the
 * balance before the table and the balance now. Both buttons and the close handler given to
 * OpenScreen meet in OnFreeChipsBtnClick, which either starts a rewarded video or closes the
 * offer. The video's reward goes to the dashboard through a callback held by the lobby links, not
 * through this popup.
 */
#include "lobby/earn_free_chips.h"

#include "core/gs.h"
#include "lobby/dashboard.h"
#include "lobby/lobby_art.h"
#include "lobby/lobby_links.h"
#include "platform/tween.h"

namespace fh {

EarnFreeChips* EarnFreeChips::Inst = nullptr;

namespace {
constexpr Vec2 kPanel{620, 360};
constexpr const char* kOffer = "Get upto 5,000 free coins by watching reward ads.";
}  // namespace

// The comparison is strict: 8000 before and 6500 now puts the lost-coin line first, while 6500 and
// 6500 gives the plain offer.
std::string EarnFreeChips::Message(double beforeChips, double chips) {
    if (beforeChips > chips) return std::string("Oops, YOU LOST YOUR COIN\n") + kOffer;
    return kOffer;
}

EarnFreeChips::EarnFreeChips() : Popup("EarnFreeChips", Inst, this) {
    OpacityGroup().alpha = 0;
    popup = AddChild("popup");
    popup->size = kPanel;
    popup->Image().picture =
        art::Panel(kPanel, 28, Color::Rgb(0x223044), look::kPanel, look::kGold.WithAlpha(0.7f), 2);
    popup->blocksInput = true;
    popup->scale = {0, 0};
    Node* title = AddLabel(*popup, "title", "Free Chips", look::kTitle, {0, 134}, {540, 50}, look::kGold);
    title->Text().bold = true;
    Node* icon = popup->AddChild("chipIcon");
    icon->position = {0, 66};
    icon->size = {70, 70};
    icon->Image().picture = art::Chip(70, look::kRed, {1, 1, 1, 1});
    GS& gs = *GS::Inst;
    msg = AddLabel(*popup, "msg", Message(gs.beforeChips, gs._profileInfo.myInfo->chip), look::kBody,
                   {0, -22}, {580, 90});
    auto click = [this](const std::string& id) { OnFreeChipsBtnClick(id); };
    // The buttons are the popup's own children (its names for tools), and scale with the panel.
    Node* free = AddButton(*this, "free", "▶  Watch video", {0, -120}, {300, 64}, look::kButton, click);
    free->Image().picture =
        art::Panel({300, 64}, 32, Color::Rgb(0x3C9A5F), Color::Rgb(0x1F5E38), look::kGold, 2);
    free->Image().tint = {1, 1, 1, 1};
    free->scale = {0, 0};
    freeBtn = free;
    closeBtn = AddButton(*this, "close", "✕", {kPanel.x / 2 - 40, kPanel.y / 2 - 40}, {52, 52},
                         look::kButtonQuiet, click);
    closeBtn->Child("label")->Text().size = 24;
    closeBtn->scale = {0, 0};

    // Not a child of the panel, so it needs its own tween, with the panel's time and ease to keep
    // the two together.
    freeBtn->DOScale({1, 1}, 0.4).SetEase(Ease::OutBack);
    popup->DOScale({1, 1}, 0.4).SetEase(Ease::OutBack).OnComplete([this] {
        closeBtn->DOScale({1, 1}, 0.5).SetEase(Ease::OutBack);
    });
    DOFade(1, 0.2);
    OpenScreen([this] { OnFreeChipsBtnClick("close"); });
}

EarnFreeChips* EarnFreeChips::Open(Node& layer) {
    return layer.AddChild<EarnFreeChips>();
}

void EarnFreeChips::OnFreeChipsBtnClick(const std::string& id) {
    GS& gs = *GS::Inst;
    gs.PlaySFX(0);
    if (id == "free") {
        LobbyLinks& links = LobbyLinks::Get();
        // An unset link counts as no video; testing it first keeps an empty function from being
        // called.
        if (!links.rewardedVideoReady || !links.rewardedVideoReady()) {
            gs.ShowToastMsg("Reward video not available! Please try again later.", 2);
            return;
        }
        // Set before the video starts, so that its end finds the callback. It captures nothing and
        // looks up the dashboard when it runs, so it doesn't depend on this popup still being
        // there.
        if (links.setRewardCallback)
            links.setRewardCallback([] {
                if (Dashboard::Inst) Dashboard::Inst->onRewardComplete();
            });
        if (links.showRewardedVideo) links.showRewardedVideo();
    } else if (id == "close") {
        closeFreeChips();
    }
}

void EarnFreeChips::closeFreeChips() {
    if (!BeginClose()) return;
    ReleaseInst();
    OpacityGroup().interactable = false;
    DOFade(0, 0.5);
    // Opening tweens may still be running; left alive, they would pull the scales back towards 1
    // against the closing ones.
    popup->KillTweens();
    closeBtn->KillTweens();
    freeBtn->KillTweens();
    freeBtn->DOScale({0, 0}, 0.3).SetEase(Ease::InBack);
    EndAfter(popup->DOScale({0, 0}, 0.3).SetEase(Ease::InBack));
    closeBtn->DOScale({0, 0}, 0.2).SetEase(Ease::Linear);
}

}  // namespace fh
