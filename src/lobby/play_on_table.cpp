/*
 * Builds the stake screen and acts on what is picked in it. The constructor lays out the whole
 * panel folded flat, then queues a step that plays the opening and marks the first deck and mode.
 * A deck pick is written to the shared GS, a mode pick stays in the screen, and a stake pick is
 * weighed against the player's chips before a table starts. Closing cancels whatever of the
 * opening still runs and plays it backwards.
 */
#include "lobby/play_on_table.h"

#include <string>

#include "core/gs.h"
#include "core/helpers.h"
#include "lobby/dashboard.h"
#include "lobby/lobby_art.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/tween.h"
#include "screens/alert_ui.h"
#include "screens/fit_text.h"
#include "screens/popup.h"

namespace fh {

PlayOnTableScript* PlayOnTableScript::Inst = nullptr;

namespace {
constexpr Vec2 kPanel{860, 560};
constexpr Vec2 kOption{220, 64};
constexpr Vec2 kStake{180, 104};

// One body colour for each entry of bootList, in the same order, so the two arrays must keep the
// same length.
const Color kStakeChips[8] = {
    Color::Rgb(0xE8E8E8), look::kRed,           Color::Rgb(0x2D7FD0), Color::Rgb(0x2E9E6A),
    look::kInk,           Color::Rgb(0x8A4FD0), Color::Rgb(0xE0B43E), Color::Rgb(0xF08A2B),
};
}  // namespace

PlayOnTableScript::PlayOnTableScript() : Popup("PlayOnTableScript", Inst, this) {
    _blurBG->OpacityGroup().alpha = 0;
    _rect = AddChild("_rect");
    _rect->size = kPanel;
    _rect->Image().picture =
        art::Panel(kPanel, 28, Color::Rgb(0x223044), look::kPanel, look::kGold.WithAlpha(0.7f), 2);
    _rect->blocksInput = true;
    // Zero height folds the panel to a line; the queued "start" step unfolds it.
    _rect->scale = {1, 0};

    Node* title = AddLabel(*_rect, "title", "Stake Table", look::kTitle, {0, 236}, {600, 50}, look::kGold);
    title->Text().bold = true;

    // Two rows of two options, each with the marker under it.
    auto addRow = [this](const char* caption, const char* prefix, const char* const labels[2], float y,
                         std::array<Node*, 2>& lines, std::function<void(int)> pick) {
        AddLabel(*_rect, std::string(prefix) + "Caption", caption, look::kBody, {-330, y}, {140, 40},
                 {1, 1, 1, 0.8f})
            ->Text()
            .align = HAlign::Left;
        for (int v = 0; v < 2; ++v) {
            // The ids matter beyond the tap: the card backs below find their button by "deck_0"
            // and "deck_1".
            std::string id = std::string(prefix) + std::to_string(v);
            Node* b = AddButton(*_rect, id, labels[v], {-60 + float(v) * 250, y}, kOption, look::kButtonQuiet,
                                [pick, v](const std::string&) { pick(v); });
            b->Image().picture = art::Panel(kOption, 18, Color::Rgb(0x3A4C64), Color::Rgb(0x283548));
            b->Image().tint = {1, 1, 1, 1};
            Node* line = b->AddChild("line");
            line->position = {0, -kOption.y / 2 - 6};
            line->size = {kOption.x - 30, 6};
            line->Image().picture = art::Panel({kOption.x - 30, 6}, 3, look::kGoldLight, look::kGoldDeep);
            lines[std::size_t(v)] = line;
        }
    };
    const char* const decks[2] = {"Deck 1", "Deck 2"};
    const char* const modes[2] = {"Classic", "Casual"};
    addRow("Deck", "deck_", decks, 160, deckButtonsLine, [this](int v) { SelectDeck(v); });
    addRow("Mode", "mode_", modes, 70, modeBUttonsLine, [this](int v) { SelectMode(v); });
    // The chosen card backs, when there are pictures of them.
    const auto& backs = Runtime::Get().GetServices().resources->Pictures("CardBacks");
    for (int v = 0; v < 2 && v < int(backs.size()); ++v) {
        Node* back = _rect->Child("deck_" + std::to_string(v))->AddChild("back");
        back->position = {-kOption.x / 2 + 26, 0};
        back->size = {34, 48};
        back->Image().picture = backs[std::size_t(v)];
        back->rotation.z = 8;
    }

    AddLabel(*_rect, "stakesCaption", "Choose a stake", look::kBody, {0, 4}, {400, 34}, {1, 1, 1, 0.8f});
    for (int i = 0; i < int(bootList.size()); ++i) {
        std::string id = "stake_" + std::to_string(i);
        // Four to a row, centred on x 0 with a step of 196 by 118: stake 5 is column 1 of the
        // second row, at (-98, -194).
        Vec2 at{float(i % 4 - 1.5f) * (kStake.x + 16), -76 - float(i / 4) * (kStake.y + 14)};
        Node* b = _rect->AddChild(id);
        b->position = at;
        b->size = kStake;
        b->Image().picture =
            art::Panel(kStake, 18, Color::Rgb(0x1E7A4A), Color::Rgb(0x0E4A2C), look::kGold, 2);
        b->Button().id = id;
        b->Button().onClick = [this, i] { SelectTable(i); };
        Node* chip = b->AddChild("chipIcon");
        chip->position = {0, 18};
        chip->size = {46, 46};
        // The first chip is nearly white, so it takes red notches where the others take white.
        chip->Image().picture = art::Chip(46, kStakeChips[i], i == 0 ? look::kRed : Color{1, 1, 1, 1});
        AddFittedLabel(*b, "value", FormatNumber(double(bootList[std::size_t(i)])), {24, 15}, {0, -28},
                       {kStake.x - 12, 32}, look::kGold, true);
    }

    closeBtn = AddButton(*_rect, "close", "✕", {}, {56, 56}, look::kButtonQuiet,
                         [this](const std::string&) { onCloseScreen(); });
    closeBtn->Child("label")->Text().size = 26;
    SetCloseAnchor(40);

    // The name lets onCloseScreen cancel this step if it has not run yet. The close button starts
    // to drop at 0.5 s, once the panel has unfolded at 0.4 s, and SelectDeck(0) puts the shared
    // deck back to 1 at each opening.
    Invoke("start", 0, [this] {
        _blurBG->DOFade(1, 0.6).SetDelay(0.2).SetEase(Ease::OutExpo);
        DOValue(40, -40, 0.3, [this](float a) { SetCloseAnchor(a); }).SetDelay(0.5).SetEase(Ease::OutBounce);
        _rect->DOScale({1, 1}, 0.4).SetEase(Ease::OutBounce);
        SelectDeck(0);
        SelectMode(0);
    });
    OpenScreen([this] { onCloseScreen(); });
}

PlayOnTableScript* PlayOnTableScript::Open(Node& layer) {
    return layer.AddChild<PlayOnTableScript>();
}

// The close button hangs from the panel's top edge, `anchor` units above it.
void PlayOnTableScript::SetCloseAnchor(float anchor) {
    // Anchor 40 gives y 316, above the panel's edge at 280; -40 gives 236, level with the title.
    closeBtn->position = {kPanel.x / 2 - 44, kPanel.y / 2 + anchor - 4};
}

void PlayOnTableScript::SelectDeck(int value) {
    if (value < 0 || value > 1) return;
    GS::Inst->PlaySFX(0);
    GS::Inst->deck = value + 1;
    for (int v = 0; v < 2; ++v) deckButtonsLine[std::size_t(v)]->active = v == value;
}

void PlayOnTableScript::SelectMode(int value) {
    if (value < 0 || value > 1) return;
    GS::Inst->PlaySFX(0);
    mode = value;
    for (int v = 0; v < 2; ++v) modeBUttonsLine[std::size_t(v)]->active = v == value;
}

void PlayOnTableScript::SelectTable(int index) {
    if (index < 0 || index >= int(bootList.size())) return;
    GS& gs = *GS::Inst;
    gs.PlaySFX(0);
    const double b = double(bootList[std::size_t(index)]);
    // A balance equal to the stake is enough: 5000 chips start the 5000 table, 4999 bring the
    // alert.
    if (gs._profileInfo.myInfo->chip >= b)
        StartTableAt(b);
    else
        AlertUI::Show(AlertKind::NotEnoughCoins);
}

void PlayOnTableScript::onCloseScreen() {
    if (!BeginClose()) return;
    GS::Inst->PlaySFX(0);
    // A pending or running opening would pull the same values the other way, so it is stopped
    // before the closing tweens begin.
    CancelInvoke("start");
    KillTweens();
    _rect->KillTweens();
    _blurBG->KillTweens();
    // SetCloseAnchor solved for the anchor, so a close in the middle of the drop starts from where
    // the button is: y 236 gives -40.
    float from = closeBtn->position.y - (kPanel.y / 2 - 4);
    DOValue(from, 40, 0.2, [this](float a) { SetCloseAnchor(a); }).SetEase(Ease::InExpo);
    _blurBG->DOFade(0, 0.4).SetEase(Ease::InExpo);
    // Passed to EndAfter because it finishes at 0.1 + 0.3 = 0.4 s, no earlier than the other two
    // closing tweens.
    EndAfter(_rect->DOScale({1, 0}, 0.3).SetDelay(0.1).SetEase(Ease::InExpo));
}

}  // namespace fh
