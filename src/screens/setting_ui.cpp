/*
 * Builds the settings popup and applies its switches to the flags of GS at once. Its buttons lead
 * to OnSettingBtnClick, which flips a flag together with its switch, opens the rules or closes the
 * screen. A screen stays in `openScreens` from its construction until it begins to close, which is
 * how CloseAll finds it. GS::Inst must exist before a SettingUI is made, since the constructor and
 * the click handler use it without a test.
 */
#include "screens/setting_ui.h"

#include <algorithm>

#include "core/gs.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/tween.h"
#include "screens/alert_ui.h"
#include "screens/rules_script.h"

namespace fh {

SettingUI* SettingUI::Inst = nullptr;

namespace {
std::vector<SettingUI*> openScreens;
constexpr Vec2 kBox{600, 470};
constexpr Vec2 kSwitch{124, 52};
const Color kSwitchOn = look::kButton;
const Color kSwitchOff = Color::Rgb(0x4A5466);
}  // namespace

const std::vector<SettingUI*>& SettingUI::OpenScreens() {
    return openScreens;
}

void SettingUI::CloseAll() {
    // Walks a copy, because onCloseScreen erases the screen from `openScreens` and would
    // invalidate an iteration over the list itself.
    for (SettingUI* screen : std::vector<SettingUI*>(openScreens)) screen->onCloseScreen();
}

SettingUI* SettingUI::Open(Node& layer) {
    return layer.AddChild<SettingUI>();
}

SettingUI::SettingUI() : Popup("SettingUI", Inst, this) {
    openScreens.push_back(this);
    GS& gs = *GS::Inst;
    // Remembered for the life of the screen, so that it closes in the same form it opened in, even
    // if the flag in GS changes meanwhile.
    onTable_ = gs.isPlayingScreen;
    _blurBG->Image().tint.a = 0;
    _rect = AddPanel(*this, "_rect", kBox);
    AddLabel(*_rect, "title", "Settings", look::kTitle, {0, 186}, {kBox.x - 160, 50}, look::kGold)
        ->Text()
        .bold = true;
    auto click = [this](const std::string& id) { OnSettingBtnClick(id); };
    AddRoundButton(*_rect, "back", "←", {-kBox.x / 2 + 52, 186}, 56, click);

    // The three rows: a caption on the left, its switch on the right.
    const struct {
        const char* id;
        const char* caption;
        bool on;
        // Where the finished switch is stored; OnSettingBtnClick needs these pointers to redraw
        // the right one.
        Node** field;
    } rows[] = {{"music", "Music", gs.isMusic, &musicOnOff},
                {"sound", "Sound effects", gs.isSound, &soundOnOff},
                {"vibrate", "Vibration", gs.isVibrate, &viabrateOnOff}};
    // The rows go down in steps of 80, at 104, 24 and -56.
    float y = 104;
    for (const auto& row : rows) {
        Node* line = _rect->AddChild(std::string(row.id) + "Row");
        line->position = {0, y};
        line->size = {kBox.x - 80, 66};
        line->Image().tint = look::kPanelEdge;
        line->Image().cornerRadius = 16;
        Node* caption = AddLabel(*line, "caption", row.caption, look::kBody, {-80, 0}, {340, 40});
        caption->Text().align = HAlign::Left;
        Node* toggle = AddButton(*line, row.id, "", {180, 0}, kSwitch, kSwitchOn, click);
        Node* knob = toggle->AddChild("knob");
        knob->size = {40, 40};
        knob->Image().tint = {1, 1, 1, 1};
        knob->Image().cornerRadius = 20;
        toggle->Child("label")->Text().size = look::kSmall;
        ShowSwitch(*toggle, row.on);
        *row.field = toggle;
        y -= 80;
    }
    AddButton(*_rect, "help", "How to play", {0, -150}, {260, 60}, look::kButton, click);
    Settings& settings = *Runtime::Get().GetServices().settings;
    version = AddLabel(*_rect, "version", "Version " + settings.GetString("app_version", FH_VERSION_TEXT),
                       look::kSmall, {0, -206}, {kBox.x - 60, 26}, Color{1, 1, 1, 0.6f});

    // The opening.
    if (onTable_) {
        _rect->scale = {0, 0};
        _rect->DOScale({1, 1}, 0.3).SetEase(Ease::OutBack);
    } else {
        _rect->position.x = kSlideInFromX;
        _rect->DOMove({0, 0}, 0.3).SetEase(Ease::Linear);
    }
    _blurBG->DOFade(look::kBackdrop.a, 0.3);
    OpenScreen([this] { OnSettingBtnClick("back"); });
}

SettingUI::~SettingUI() {
    // Takes care of a screen destroyed without having been closed. After onCloseScreen the entry
    // is already gone and this changes nothing.
    std::erase(openScreens, this);
}

void SettingUI::ShowSwitch(Node& toggle, bool on) {
    toggle.Image().tint = on ? kSwitchOn : kSwitchOff;
    toggle.Child("label")->Text().text = on ? "on" : "off";
    toggle.Child("label")->position.x = on ? -22 : 22;
    // The knob's centre stays 28 units inside the end of the switch: 124 / 2 - 28 puts it at 34
    // when on and at -34 when off. The label moves to the opposite side to leave it room.
    toggle.Child("knob")->position.x = on ? kSwitch.x / 2 - 28 : -kSwitch.x / 2 + 28;
}

void SettingUI::OnSettingBtnClick(const std::string& id) {
    GS& gs = *GS::Inst;
    auto flip = [&](bool& flag, Node& toggle) {
        // Heard before the change: switching the effects off is heard, switching them on is not.
        gs.PlaySFX(7);
        // Drawn from the negated flag because the flag itself turns on the next line; swapping the
        // two lines would show the old state.
        ShowSwitch(toggle, !flag);
        flag = !flag;
    };
    if (id == "music") {
        flip(gs.isMusic, *musicOnOff);
        // Follows the flip, so isMusic already holds the new value.
        gs.ApplyMusic();
    } else if (id == "sound") {
        flip(gs.isSound, *soundOnOff);
    } else if (id == "vibrate") {
        flip(gs.isVibrate, *viabrateOnOff);
    } else if (id == "help") {
        gs.PlaySFX(0);
        RulesScript::Open(PopupLayer());
    } else if (id == "back") {
        if (auto select = AlertUI::selectLobbyFooter) select(2);
        // No sound is played in this branch, as onCloseScreen plays it.
        onCloseScreen();
    }
}

void SettingUI::onCloseScreen() {
    if (!BeginClose()) return;
    // Removed now and not first in the destructor, so that a screen still animating out is no
    // longer listed as open.
    std::erase(openScreens, this);
    if (GS::Inst) GS::Inst->PlaySFX(0);
    // Ends an opening that is still running, so that two tweens do not drive the box at once.
    _rect->KillTweens();
    _blurBG->DOFade(0, 0.2);
    if (onTable_)
        EndAfter(_rect->DOScale({0, 0}, 0.3).SetEase(Ease::InBack));
    else {
        _rect->OpacityGroup().alpha = 1;
        _rect->DOFade(0, 0.3);
        // Keeps the current height, so the box leaves sideways from wherever the stopped opening
        // left it.
        EndAfter(_rect->DOMove({kSlideOutToX, _rect->position.y}, 0.3).SetEase(Ease::Linear));
    }
}

}  // namespace fh
