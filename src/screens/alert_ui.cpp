/*
 * Builds a modal alert with every possible button in it, shows those its kind or caller wants, and
 * carries out the effect of the one tapped. Creation and layout are split: the constructor leaves
 * only OK on, the caller changes texts and buttons, and a deferred start step then places the row
 * and animates the box in. Taps arrive by button id in one handler, which lets a caller's question
 * override the built-in yes and no. Open alerts are kept in a shared list, from which the current
 * instance is chosen again when the newest one goes.
 */
#include "screens/alert_ui.h"

#include <algorithm>
#include <utility>

#include "core/gs.h"
#include "core/table_record.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/store.h"
#include "screens/popup.h"

namespace fh {

AlertUI* AlertUI::Inst = nullptr;
// These hooks are empty until something binds them, so each is tested before it is called.
std::function<bool()> AlertUI::rewardedVideoReady;
std::function<void()> AlertUI::showRewardedVideo;
std::function<void(int)> AlertUI::selectLobbyFooter;

namespace {
// In order of creation. An alert leaves the list when it starts closing, not when its node is
// destroyed.
std::vector<AlertUI*> openAlerts;
constexpr Vec2 kBox{640, 340};
constexpr Vec2 kButtonSize{190, 64};

// The entries of buttons are the ids given to AddButton in the constructor. Show() looks them up
// by that name and skips one it cannot find, so a mistyped id simply leaves its button hidden.
struct AlertText {
    const char* title;
    const char* msg;
    std::vector<const char*> buttons;  // switched on; OK only when listed
};

AlertText TextOf(AlertKind kind) {
    switch (kind) {
        case AlertKind::TableListNoChips:
            return {
                "Alert",
                "You do not have enough coins to continue Play Table! Visit coin store or get free coins.",
                {"watch", "cancel"}};
        case AlertKind::PrivateTableNoChips:
            return {
                "Alert",
                "You do not have enough coins to create Private Table! Visit coin store or get free coins.",
                {"watch", "cancel"}};
        case AlertKind::NotEnoughCoins:
            return {"Alert", "You don't have enough coins", {"ok"}};
        case AlertKind::PlayAgainNoChips:
            return {"Alert", "You don't have enough coins, Please try again later.", {"ok"}};
        case AlertKind::LeaderboardSignIn:
            return {"Leaderboard",
                    "Please sign in with google play services for access leaderboard.",
                    {"gsign", "gcancel"}};
        case AlertKind::FreeSpin:
            return {"Get Free Spin", "Watch video for Free Spin", {"watch", "cancel"}};
        case AlertKind::CloudRestored:
            return {"Success", "Congratulations!, Your previous game information restored.", {"ok"}};
        case AlertKind::ThemeBought:
            return {"Success", "Theme purchase successfully.", {"ok"}};
        case AlertKind::CardBought:
            return {"Success", "Card purchase successfully.", {"ok"}};
        case AlertKind::ThemeNoChips:
            return {"Alert", "You do not have enough coins to purchase a theme.", {"ok"}};
        case AlertKind::CardNoChips:
            return {"Alert", "You do not have enough coins to purchase a card.", {"ok"}};
        case AlertKind::ExitTable:
            return {"Exit Table", "Do you want to leave this table!", {"yes", "cancel"}};
        case AlertKind::ResumeTable:
            return {"Resume your table", "Your last table was left unfinished. Resume it?", {"yes", "no"}};
    }
    // Reached only by a value outside the listed kinds; OK still gives the player a way to dismiss
    // it.
    return {"Alert", "", {"ok"}};
}
}  // namespace

const std::vector<AlertUI*>& AlertUI::OpenAlerts() {
    return openAlerts;
}

AlertUI::AlertUI() : Popup("AlertUI", Inst, this) {
    openAlerts.push_back(this);
    _blurBG->Image().tint.a = 0;  // fades in; it takes taps from the first frame on
    _rect = AddPanel(*this, "_rect", kBox);
    _rect->scale = {0, 0};
    title = AddLabel(*_rect, "title", "", look::kTitle, {0, 120}, {kBox.x - 60, 56}, look::kGold);
    title->Text().bold = true;
    msg = AddLabel(*_rect, "msg", "", look::kBody, {0, 20}, {kBox.x - 80, 130});
    auto click = [this](const std::string& id) { OnAlertButtonClick(id); };
    // The buttons get no position yet, because their places depend on how many are switched on.
    OkBtn = AddButton(*_rect, "ok", "OK", {}, kButtonSize, look::kButton, click);
    CancleBtn = AddButton(*_rect, "cancel", "Cancel", {}, kButtonSize, look::kButtonQuiet, click);
    YesBtn = AddButton(*_rect, "yes", "Yes", {}, kButtonSize, look::kButton, click);
    signIn = AddButton(*_rect, "gsign", "Sign in", {}, kButtonSize, look::kButton, click);
    cancelSignBtn = AddButton(*_rect, "gcancel", "Not now", {}, kButtonSize, look::kButtonQuiet, click);
    watchBtn = AddButton(*_rect, "watch", "Watch video", {}, kButtonSize, look::kButton, click);
    NoBtn = AddButton(*_rect, "no", "No", {}, kButtonSize, look::kButtonQuiet, click);
    for (Node* b : {CancleBtn, YesBtn, signIn, cancelSignBtn, watchBtn, NoBtn}) b->active = false;

    // The buttons are laid out when the alert starts, after its caller has chosen them.
    Invoke("start", 0, [this] {
        LayOutButtons();
        _rect->DOScale({1, 1}, 0.5).SetEase(Ease::OutExpo);
        _blurBG->DOFade(look::kBackdrop.a, 0.3);
    });
    OpenScreen([this] { OnAlertButtonClick("close"); });
}

AlertUI::~AlertUI() {
    // Taking this alert out first keeps back() from returning it. With A and then B open,
    // destroying B makes A current again; if A was already closing, it has left the list and Inst
    // becomes null. The base destructor clears Inst only if it still points here, so the choice
    // made here survives.
    std::erase(openAlerts, this);
    if (Inst == this) Inst = openAlerts.empty() ? nullptr : openAlerts.back();
}

AlertUI* AlertUI::Create() {
    return PopupLayer().AddChild<AlertUI>();
}

AlertUI* AlertUI::Show(AlertKind kind) {
    AlertText text = TextOf(kind);
    AlertUI* alert = Create();
    alert->Init(text.title, text.msg);
    // Create() leaves OK on, so it is switched off before the listed buttons are turned on; a kind
    // that lists "ok" gets it back.
    alert->OkBtn->active = false;
    for (const char* id : text.buttons)
        if (Node* b = alert->_rect->Child(id)) b->active = true;
    return alert;
}

void AlertUI::Init(const std::string& titleText, const std::string& msgText) {
    title->Text().text = titleText;
    msg->Text().text = msgText;
}

void AlertUI::LayOutButtons() {
    std::vector<Node*> shown;
    // This list fixes the order from left to right, whatever order TextOf() names the buttons in:
    // the accepting ones first, the declining ones after them.
    for (Node* b : {watchBtn, YesBtn, signIn, OkBtn, CancleBtn, NoBtn, cancelSignBtn})
        if (b->active) shown.push_back(b);
    const float gap = 30, width = kButtonSize.x;
    // Centre of the leftmost button in a row centred on the box. Two buttons span 190 + 30 + 190 =
    // 410, so they sit at -205 + 95 = -110 and at 110; a single one sits at 0. Three take 630 of
    // the box's 640, so a fourth would not fit.
    float x = -(float(shown.size()) * width + float(shown.size() - 1) * gap) / 2 + width / 2;
    for (Node* b : shown) {
        b->position = {x, -110};
        x += width + gap;
    }
}

void AlertUI::OnAlertButtonClick(const std::string& id) {
    GS* gs = GS::Inst;
    if (gs) gs->PlaySFX(0);
    // Must come before the plain "yes" and "no" branches, which would otherwise leave the table or
    // just close without telling the caller.
    if (onChoice && (id == "yes" || id == "no")) {
        // Answered once: a second tap while the alert closes changes nothing.
        auto choice = std::exchange(onChoice, nullptr);
        onCloseScreen();
        // Runs after the close has begun, so a callback that opens another alert finds this one
        // already off the back-key stack and the open list. The local copy keeps the callback
        // alive whatever it does to the alert.
        choice(id == "yes");
    } else if (id == "ok" || id == "cancel" || id == "no") {
        onCloseScreen();
    } else if (id == "yes") {
        if (gs) {
            // Leaving forfeits the table: nothing of it is offered again.
            KeyValueStore& store = *Runtime::Get().GetServices().store;
            ForgetTableRecord(store);
            store.Flush();
            gs->LoadNextScene("Dashboard");
            gs->ResetScoreCard();
        }
    } else if (id == "gsign") {
        if (gs && gs->internetAvail())
            gs->AuthenticateGPG();
        else if (gs)
            gs->ShowToastMsg("Please check your internet connection!", 2);
        onCloseScreen();
    } else if (id == "gcancel") {
        // Calls a copy, so the function stays valid even if the hook is cleared or rebound during
        // the call.
        if (auto select = selectLobbyFooter) select(2);
        KeyValueStore& store = *Runtime::Get().GetServices().store;
        store.SetInt("playgames", 0);
        store.Flush();
        onCloseScreen();
    } else if (id == "watch") {
        onCloseScreen();
        // Both hooks must be bound and the first must report a video ready; any other case ends in
        // the toast.
        if (rewardedVideoReady && rewardedVideoReady() && showRewardedVideo)
            showRewardedVideo();
        else if (gs)
            gs->ShowToastMsg("Oops! The Reward video is not available. Please try again later!", 2);
    }
}

// Only the first call gets past BeginClose(), so a repeated tap cannot start a second closing
// animation.
void AlertUI::onCloseScreen() {
    if (!BeginClose()) return;
    std::erase(openAlerts, this);
    _blurBG->DOFade(0, 0.2);
    // The opening tween lasts 0.5 seconds and may still be growing the box. It has to be stopped
    // before the shrinking one is made, or both would drive the same scale.
    _rect->KillTweens();
    EndAfter(_rect->DOScale({0, 0}, 0.2).SetEase(Ease::InExpo));
}

}  // namespace fh
