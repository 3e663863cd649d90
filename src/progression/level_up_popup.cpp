/*
 * Announces the cleared band and pays its chip reward, plain or doubled, once. The plain button
 * pays at once; the doubled one registers a callback and starts a video, and the payment waits for
 * that callback. Both ways end in Pay, which sets the paid flag, closes the screen, clears the
 * pending mark and credits the chips, in that order. The popup reaches the video, the credit and
 * the badge picture through its hooks, which may be unset.
 */
#include "progression/level_up_popup.h"

#include <charconv>
#include <cmath>

#include "core/gs.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "progression/level_manager.h"
#include "screens/look.h"

namespace fh {

LevelUpPopup* LevelUpPopup::Inst = nullptr;

namespace {
constexpr Vec2 kPanel{640, 540};
constexpr float kBoxY = -208, kBoxAway = -550;
// Numbers the popups, so that a late callback can tell its own popup from a later one; an address
// could be reused.
int serials = 0;

void DisarmButton(Node* button) {
    // The part is looked up first, so a node without a button is left alone.
    if (button && button->button()) button->Button().interactable = false;
}
}  // namespace

// Writes the amount without an exponent: 500 gives 500 and 0.5 gives 0.5. Infinity and NaN give 0.
std::string PlainDecimal(double amount) {
    if (!std::isfinite(amount)) return "0";
    // The bound keeps the cast within 64 bits, where a larger double would overflow.
    if (amount == std::floor(amount) && std::fabs(amount) < 1e18) return std::to_string((long long)amount);
    // Room for the longest fixed form of a double, a little over 300 characters.
    char text[400];
    auto [end, ec] = std::to_chars(text, text + sizeof text, amount, std::chars_format::fixed);
    return ec == std::errc() ? std::string(text, end) : "0";
}

LevelUpPopup* LevelUpPopup::Open(Node& layer, LevelUpHooks hooks) {
    return layer.AddChild<LevelUpPopup>(std::move(hooks));
}

LevelUpPopup::LevelUpPopup(LevelUpHooks hooks)
    : Popup("LevelUpPopup", Inst, this), hooks_(std::move(hooks)), serial_(++serials) {
    // Copied, because the rest of the constructor reads it and the built table is a temporary.
    // Without a manager the first band is shown.
    const Level band =
        LevelManager::Inst ? LevelManager::Inst->getClearLevel() : LevelManager::BuiltTable().front();
    amount = band._bonusChips;

    LevelUp = _blurBG;
    LevelUp->OpacityGroup().alpha = 0;

    popup = AddChild("popup");
    popup->size = kPanel;
    popup->scale = {0, 0};
    AddPanel(*popup, "panel", kPanel);
    Node* title = AddLabel(*popup, "title", "LEVEL UP!", 40, {0, 218}, {kPanel.x - 60, 56}, look::kGold);
    title->Text().bold = true;

    // The badge in its glow: soft rings of gold behind the band's disc.
    glow = popup->AddChild("glow");
    glow->position = {0, 84};
    glow->size = {180, 180};
    glow->scale = {0, 0};
    for (int i = 0; i < 4; ++i) {
        Node* ring = glow->AddChild("ring_" + std::to_string(i));
        // The rings shrink from 180 to 108 while their alpha grows from 0.08 to 0.29, so the glow
        // is strongest near the 104 unit badge.
        const float d = 180 - float(i) * 24;
        ring->size = {d, d};
        ring->Image().tint = look::kGold.WithAlpha(0.08f + 0.07f * float(i));
        ring->Image().cornerRadius = d / 2;
    }
    Node* badge = popup->AddChild("badge");
    badge->position = glow->position;
    badge->size = {104, 104};
    if (hooks_.badge) badge->Image().picture = hooks_.badge(band._level);
    if (!badge->Image().picture) {
        badge->Image().tint = look::kGoldDeep;
        badge->Image().cornerRadius = 52;
    }
    AddLabel(*badge, "level", std::to_string(band._level + 1), 46, {0, 0}, badge->size, {1, 1, 1, 1})
        ->Text()
        .bold = true;

    LevelText = AddLabel(*popup, "LevelText", "YOU REACHED " + band._levelName + " Level", 30, {0, -40},
                         {kPanel.x - 60, 44}, {1, 1, 1, 1});
    LevelText->Text().bold = true;
    LevelText->Text().wrap = false;
    msg = AddLabel(*popup, "msg",
                   "Congratulations!, You have rewarded " + PlainDecimal(amount) + " coins. COLLECT NOW",
                   look::kBody, {0, -108}, {kPanel.x - 90, 70}, {1, 1, 1, 0.9f});

    // The buttons ride on their own box, which springs up into the panel's foot.
    box = AddChild("box");
    box->position = {0, kBoxAway};
    box->size = {kPanel.x - 60, 70};
    // An id other than "collect" counts as the doubled one, so a third button here would need its
    // own case.
    auto click = [this](const std::string& id) { id == "collect" ? onCollect() : on2xCollect(); };
    AddButton(*box, "collect", "Collect", {-140, 0}, {240, 64}, look::kButton, click);
    Node* twice = AddButton(*box, "2xcollect", "Collect 2×", {140, 0}, {240, 64}, look::kGoldDeep, click);
    twice->Child("label")->position = {16, 0};
    Node* mark = twice->AddChild("video");
    mark->position = {-86, 0};
    mark->size = {40, 28};
    mark->Image().tint = look::kPanel;
    mark->Image().cornerRadius = 7;
    AddLabel(*mark, "play", "▶", 16, {1, 0}, mark->size, look::kGoldLight)->Text().shadow = false;

    LevelUp->DOFade(1, 0.2);
    popup->DOScale({1, 1}, 0.5).SetEase(Ease::OutBack);
    // Delayed until the panel's own half second of scaling is over.
    glow->DOScale({1, 1}, 0.5).SetDelay(0.5).SetEase(Ease::Spring);
    box->DOMove({0, kBoxY}, 0.5).SetEase(Ease::Spring);
    OpenScreen([] {});  // only the two collect buttons close it
}

void LevelUpPopup::onCollect() {
    if (paid_) return;
    Pay(amount);
}

// Pays nothing itself, and both buttons stay live during the video. A plain collect in the
// meantime wins, and the late callback then finds the reward paid.
void LevelUpPopup::on2xCollect() {
    if (paid_) return;
    // The callback is set before the video starts, so the reward has a handler when it comes. It
    // holds the serial and not `this`, which may be gone by then.
    if (hooks_.setRewardCallback)
        hooks_.setRewardCallback([serial = serial_] {
            // The handler dies with its popup: a later video pays no other screen's popup.
            if (Inst && Inst->serial_ == serial) Inst->collect2xRewards();
        });
    if (hooks_.showRewardedVideo) hooks_.showRewardedVideo();
}

void LevelUpPopup::collect2xRewards() {
    if (paid_) return;
    // A band worth 500 pays 1000 here; `amount` itself stays unchanged.
    Pay(amount * 2);
}

void LevelUpPopup::Pay(double chips) {
    // The reward is paid once: a second tap during the close, or the doubled reward after a plain
    // collect, finds both buttons dead.
    paid_ = true;
    DisarmButton(box->Child("collect"));
    DisarmButton(box->Child("2xcollect"));
    DestroyScreen();
    if (GS* gs = GS::Inst) gs->PlaySFX(1);
    KeyValueStore& store = *Runtime::Get().GetServices().store;
    // Deleted before the credit, so that the credit's save includes it. When the hook is unset or
    // returns false, the flush here writes the deletion instead.
    store.DeleteKey("pendingLevel");
    // The lobby's credit saves the profile, and the deleted flag in the same flush.
    if (!hooks_.coinAdd || !hooks_.coinAdd(chips)) store.Flush();
}

void LevelUpPopup::DestroyScreen() {
    // Keeps a second call from starting the closing tweens again.
    if (!BeginClose()) return;
    box->KillTweens();
    // The glow's opening tween may still be waiting out its delay and would otherwise grow it
    // again during the close.
    glow->KillTweens();
    popup->KillTweens();
    box->DOMove({0, kBoxAway}, 0.5).SetEase(Ease::InBack);
    glow->DOScale({0, 0}, 0.5);
    popup->DOScale({0, 0}, 0.5);
    LevelUp->DOFade(0, 0.5);
    // An empty tween used as a timer, as long as the four closing tweens above.
    EndAfter(DOValue(0, 1, 0.5, [](float) {}));
}

}  // namespace fh
