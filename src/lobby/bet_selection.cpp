/*
 * Shows a popup in which the player picks a stake with a slider and marks a player count, then
 * starts a table or closes. The slider's value is a position on GS::betOptions, and SelectedBet
 * turns it into an amount both for the label and for the play button. The constructor builds the
 * nodes shrunk to nothing and leaves the opening animation to a named timer, which closing
 * cancels. The play and close buttons, and the close action given to OpenScreen, meet in
 * OnBetCreateBtnClick.
 */
#include "lobby/bet_selection.h"

#include "core/gs.h"
#include "core/helpers.h"
#include "lobby/dashboard.h"
#include "lobby/lobby_art.h"
#include "lobby/lobby_rules.h"
#include "platform/tween.h"
#include "screens/alert_ui.h"
#include "screens/popup.h"

namespace fh {

BetSelection* BetSelection::Inst = nullptr;

namespace {
constexpr Vec2 kPanel{780, 540};
constexpr Vec2 kOption{112, 64};
}  // namespace

BetSelection::BetSelection() : Popup("BetSelection", Inst, this) {
    // Picture 0 is the marked disc and picture 1 the unmarked one; SelectPlayer picks between them
    // by these indexes.
    CheckAndUnCheck[0] = art::Disc(26, look::kGoldLight, look::kGoldDeep, {1, 1, 1, 1}, 3);
    CheckAndUnCheck[1] = art::Disc(26, Color{0, 0, 0, 0.35f}, Color{0, 0, 0, 0.5f}, Color{1, 1, 1, 0.7f}, 2);

    _blurBG->OpacityGroup().alpha = 0;
    popup = AddChild("popup");
    popup->size = kPanel;
    popup->Image().picture =
        art::Panel(kPanel, 28, Color::Rgb(0x3A1A33), Color::Rgb(0x1D2633), look::kGold.WithAlpha(0.75f), 2);
    popup->blocksInput = true;
    // Starts at zero size, as the close button does below; the "start" timer grows both.
    popup->scale = {0, 0};

    Node* title = AddLabel(*popup, "title", "Private Table", look::kTitle, {0, 226}, {600, 50}, look::kGold);
    title->Text().bold = true;
    AddLabel(*popup, "hint", "Slide to set the entry fee of your table", look::kSmall, {0, 190}, {600, 24},
             {1, 1, 1, 0.75f});

    // The bet, big, on a chip.
    Node* bet = popup->AddChild("bet");
    bet->position = {0, 118};
    bet->size = {420, 86};
    bet->Image().picture =
        art::Panel({420, 86}, 43, Color{0, 0, 0, 0.5f}, Color{0, 0, 0, 0.3f}, look::kGold, 2);
    Node* chip = bet->AddChild("chipIcon");
    chip->position = {-160, 0};
    chip->size = {66, 66};
    chip->Image().picture = art::Chip(66, look::kRed, {1, 1, 1, 1});
    bootVaueText = AddLabel(*bet, "bootVaueText", "", 46, {30, 0}, {320, 70}, look::kGold);
    bootVaueText->Text().bold = true;
    bootVaueText->Text().wrap = false;

    betSlider = popup->AddChild("bet_slider");
    betSlider->position = {0, 28};
    betSlider->size = {600, 44};
    SliderPart& slider = betSlider->Slider();
    // Each whole step is one entry of the bet ladder, so the slider has no positions between two
    // bets.
    slider.wholeNumbers = true;
    slider.fillColor = look::kGold;
    slider.onValueChanged = [this](float) { OnValueUpdate(); };
    AddLabel(*popup, "min", FormatNumber(GS::betOptions.front()), look::kSmall, {-270, -8}, {120, 22},
             {1, 1, 1, 0.75f});
    AddLabel(*popup, "max", FormatNumber(GS::betOptions.back()), look::kSmall, {270, -8}, {120, 22},
             {1, 1, 1, 0.75f});

    AddLabel(*popup, "playersCaption", "Players", look::kBody, {-300, -74}, {120, 40}, {1, 1, 1, 0.8f})
        ->Text()
        .align = HAlign::Left;
    for (int i = 0; i < int(playerArr.size()); ++i) {
        std::string id = "player_" + std::to_string(i);
        Node* option = popup->AddChild(id);
        // The options are 112 wide with a gap of 14, so their centres lie 126 apart: -110, 16, 142
        // and 268.
        option->position = {-110 + float(i) * (kOption.x + 14), -74};
        option->size = kOption;
        option->Image().picture = art::Panel(kOption, 18, Color::Rgb(0x34445A), Color::Rgb(0x263244));
        option->Button().id = id;
        option->Button().onClick = [this, i] { SelectPlayer(i); };
        Node* mark = option->AddChild("mark");
        mark->position = {-28, 0};
        mark->size = {26, 26};
        mark->Image().picture = CheckAndUnCheck[1];
        // Kept by option index, so that a later choice can swap the pictures without searching the
        // tree.
        Mode[std::size_t(i)] = mark;
        AddLabel(*option, "count", std::to_string(playerArr[std::size_t(i)]), 28, {16, 0}, {50, 40},
                 {1, 1, 1, 1})
            ->Text()
            .bold = true;
    }

    // One handler serves both buttons; the id each was added with, "play" or "close", tells them
    // apart.
    auto click = [this](const std::string& id) { OnBetCreateBtnClick(id); };
    Node* play = AddButton(*popup, "play", "Play", {0, -190}, {300, 78}, look::kButton, click);
    play->Image().picture =
        art::Panel({300, 78}, 39, Color::Rgb(0xF6CF62), Color::Rgb(0xC0861A), Color::Rgb(0xFFF1B8), 3);
    play->Image().tint = {1, 1, 1, 1};
    play->Child("label")->Text().size = 34;
    play->Child("label")->Text().color = Color::Rgb(0x3B2405);
    play->Child("label")->Text().shadow = false;
    closeBtn = AddButton(*popup, "close", "✕", {kPanel.x / 2 - 44, kPanel.y / 2 - 44}, {56, 56},
                         look::kButtonQuiet, click);
    closeBtn->Child("label")->Text().size = 26;
    closeBtn->scale = {0, 0};

    // The opening: the ladder, the look, and the table it starts from.
    slider.min = 0;
    // The last position is one less than the number of bets: ten bets would give 0 to 9.
    slider.max = float(GS::betOptions.size() - 1);
    betSlider->SetSliderValue(0, false);
    // Matches slider position 0, so the label shows a bet before the slider is first moved.
    bootVaueText->Text().text = FormatNumber(GS::betOptions.front());
    // The name "start" matters: OnBetCreateBtnClick cancels the timer by it if the popup is closed
    // before the opening has run.
    Invoke("start", 0, [this] {
        popup->DOScale({1, 1}, 0.4).SetEase(Ease::OutBack);
        closeBtn->DOScale({1, 1}, 1.2).SetEase(Ease::OutBack);
        _blurBG->DOFade(1, 0.2);
    });
    GS::Inst->deck = 1;
    GS::Inst->numOfPlayer = playerArr[1];
    for (int i = 0; i < int(Mode.size()); ++i)
        Mode[std::size_t(i)]->Image().picture = CheckAndUnCheck[i == 0 ? 0 : 1];
    OpenScreen([this] { OnBetCreateBtnClick("close"); });
}

BetSelection* BetSelection::Open(Node& layer) {
    return layer.AddChild<BetSelection>();
}

double BetSelection::SelectedBet() const {
    // The ladder's size goes along with the slider value so that the result can index betOptions.
    return GS::betOptions[std::size_t(LadderIndex(betSlider->Slider().value, GS::betOptions.size()))];
}

void BetSelection::OnValueUpdate() {
    bootVaueText->Text().text = FormatNumber(SelectedBet());
}

void BetSelection::SelectPlayer(int option) {
    // An option outside the row is ignored before the sound plays or a mark changes.
    if (option < 0 || option >= int(Mode.size())) return;
    GS& gs = *GS::Inst;
    gs.PlaySFX(5);
    // Tables seat four whichever count is marked.
    gs.deck = 1;
    gs.numOfPlayer = playerArr[1];
    for (int i = 0; i < int(Mode.size()); ++i)
        Mode[std::size_t(i)]->Image().picture = CheckAndUnCheck[i == option ? 0 : 1];
}

void BetSelection::OnBetCreateBtnClick(const std::string& id) {
    GS& gs = *GS::Inst;
    gs.PlaySFX(0);
    if (id == "play") {
        const double bet = SelectedBet();
        // A balance equal to the bet is enough. When it falls short, the popup stays open under
        // the alert and another bet can be chosen.
        if (bet <= gs._profileInfo.myInfo->chip)
            StartTableAt(bet);
        else
            ShowChipShortageAlert(AlertKind::PrivateTableNoChips);
    } else if (id == "close") {
        // When BeginClose refuses, nothing below runs, so the closing tweens are not started.
        if (!BeginClose()) return;
        // The pending opening and the running tweens are stopped first; left alone, they would go
        // on growing the popup while the tweens below shrink it.
        CancelInvoke("start");
        popup->KillTweens();
        closeBtn->KillTweens();
        _blurBG->KillTweens();
        popup->DOScale({0, 0}, 0.4).SetEase(Ease::InBack);
        closeBtn->DOScale({0, 0}, 1.2).SetEase(Ease::InBack);
        EndAfter(_blurBG->DOFade(0, 0.2));
    }
}

}  // namespace fh
