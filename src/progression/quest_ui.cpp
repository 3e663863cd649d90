#include "progression/quest_ui.h"

#include <cmath>
#include <utility>

#include "core/gs.h"
#include "core/helpers.h"
#include "platform/runtime.h"
#include "platform/tween.h"
#include "progression/quest_manager.h"
#include "screens/fit_text.h"
#include "screens/look.h"

namespace fh {

QuestUI* QuestUI::Inst = nullptr;

namespace {
// The panel fills the room between the lobby's header and footer.
constexpr Vec2 kPanel{1240, 540};
constexpr Vec2 kCell{596, 82};
constexpr float kColumnX = 304, kRowPitch = 90, kListY = -30;
constexpr float kTrackLeft = -282, kTrackWidth = 200;
constexpr Vec2 kButton{116, 50};
constexpr TextFit kNameFit{20, 14}, kProgressFit{15, 11}, kBonusFit{20, 12};
const Color kCellTint = look::kPanelEdge;
const Color kTrack{0, 0, 0, 0.45f};
const Color kCollectInk = Color::Rgb(0x3B2405);

void PlaySound(int index) {
    if (GS::Inst) GS::Inst->PlaySFX(index);
}

// Out of line: g++ 12 warns falsely on the inlined string arithmetic.
[[gnu::noinline]] std::string ProgressLine(const Quest& quest) {
    std::string line = "(";
    line.append(FormatNumber(quest.AchievedValue)).append(" / ").append(FormatNumber(quest.TargetValue));
    return line.append(")");
}

Node* CellButton(Node& cell, const std::string& name, const std::string& label, Color fill, Color ink) {
    Node* button = AddButton(cell, name, label, {298 - 8 - kButton.x / 2, 0}, kButton, fill, nullptr);
    Node* text = button->Child("label");
    text->Text().size = look::kSmall;
    text->Text().color = ink;
    text->Text().wrap = false;
    text->Text().shadow = false;  // small text on a button reads sharper without
    return button;
}
}  // namespace

// --- one quest

QuestCell::QuestCell(int index, const Picture& chip) : Node("quest_" + std::to_string(index)) {
    size = kCell;
    Image().tint = kCellTint;
    Image().cornerRadius = 16;

    NameText = AddFittedLabel(*this, "NameText", "", kNameFit, {kTrackLeft + 170, 17}, {340, 30},
                              {1, 1, 1, 1}, true);
    NameText->Text().align = HAlign::Left;

    Node* track = AddChild("track");
    track->position = {kTrackLeft + kTrackWidth / 2, -17};
    track->size = {kTrackWidth, 20};
    track->Image().tint = kTrack;
    track->Image().cornerRadius = 10;
    progress = AddChild("progress");
    progress->position = track->position;
    progress->size = track->size;
    progress->Image().tint = look::kGold;
    progress->Image().cornerRadius = 10;
    progress->Image().fill = FillMethod::Horizontal;
    progress->Image().fillAmount = 0;
    // The count beside the bar, where it reads whatever the fill.
    ProgressText = AddFittedLabel(*this, "ProgressText", "", kProgressFit,
                                  {kTrackLeft + kTrackWidth + 75, -17}, {138, 22}, {1, 1, 1, 0.85f}, true);
    ProgressText->Text().align = HAlign::Left;

    Node* icon = AddChild("chipIcon");
    icon->position = {80, 0};
    icon->size = {30, 30};
    icon->Image().picture = chip;
    if (!chip) {
        icon->Image().tint = look::kRed;
        icon->Image().cornerRadius = 15;
    }
    BonusText = AddFittedLabel(*this, "BonusText", "", kBonusFit, {134, 0}, {68, 30}, look::kGold, true);
    BonusText->Text().align = HAlign::Left;

    // The template: a quest still counting.
    btnClaim = CellButton(*this, "btnClaim", "In progress", look::kButtonQuiet, {1, 1, 1, 0.55f});
    btnClaim->Button().interactable = false;
    btnComplete = CellButton(*this, "btnComplete", "Collect", look::kGold, kCollectInk);
    btnComplete->Button().id = "collect";
    btnComplete->Button().onClick = [this] { collect(); };
    btnComplete->active = false;
}

void QuestCell::SetData(Quest& quest) {
    quest_ = &quest;
    // The cap lands in the record: the next save stores it.
    if (quest.AchievedValue > quest.TargetValue) quest.AchievedValue = quest.TargetValue;
    SetFittedText(*NameText, quest.Name, kNameFit);
    SetFittedText(*ProgressText, ProgressLine(quest), kProgressFit);
    SetFittedText(*BonusText, FormatNumber(quest.Bonus), kBonusFit);
    const float fill = float(quest.AchievedValue * 100 / quest.TargetValue) / 100;
    // A stored target of 0 gives no fraction: the bar shows it full.
    progress->Image().fillAmount = std::isnan(fill) ? 1.f : fill;

    if (quest.isCompleted) {
        btnClaim->active = false;
        btnComplete->active = true;
        // Takes no tap, through its group: a button made uninteractable would be drawn dimmed.
        btnComplete->OpacityGroup().interactable = false;
        Node* label = btnComplete->Child("label");
        label->Text().text = "Collected ✓";
        label->Text().color = Color::Rgb(0xCFEBD9);
        btnComplete->Image().tint = look::kButton.WithAlpha(0.6f);
        return;
    }
    const bool ready = quest.TargetValue <= quest.AchievedValue;
    btnComplete->Button().interactable = ready;
    if (ready) {
        btnComplete->active = true;
        btnClaim->active = false;
    }
}

void QuestCell::collect() {
    PlaySound(0);
    if (quest_ && onCollect) onCollect(*quest_);
}

// --- the screen

QuestUI* QuestUI::Open(Node& layer, QuestUIHooks hooks) {
    return layer.AddChild<QuestUI>(std::move(hooks));
}

QuestUI::QuestUI(QuestUIHooks hooks) : Popup("QuestUI", Inst, this), hooks_(std::move(hooks)) {
    _blurBG->Image().tint.a = 0;
    _rect = AddPanel(*this, "_rect", kPanel);
    _rect->position = {-kLogicalWidth, 0};  // the template waits off the screen's left edge
    oldPosRef = _rect->position;
    _rect->OpacityGroup();
    AddLabel(*_rect, "title", "Quests", look::kTitle, {0, kPanel.y / 2 - 36}, {600, 48}, look::kGold)
        ->Text()
        .bold = true;
    RoundButtonLook closeLook;
    closeLook.glyphSize = 24;
    AddRoundButton(
        *_rect, "close", "✕", {kPanel.x / 2 - 44, kPanel.y / 2 - 36}, 52,
        [this](const std::string& id) { onBtnClick(id); }, closeLook);
    listArea = _rect->AddChild("listArea");
    listArea->position = {0, kListY};
    listArea->size = {kPanel.x - 40, 5 * kRowPitch};

    // The opening: a cell per quest in list order, two columns of five.
    const Picture chip = hooks_.chipIcon ? hooks_.chipIcon() : Picture{};
    if (QuestManager* manager = QuestManager::Inst) {
        for (std::size_t i = 0; i < manager->Quests.size(); ++i) {
            QuestCell* cell = listArea->AddChild<QuestCell>(int(i), chip);
            const int row = int(i % 5), column = int(i / 5);
            cell->position = {column == 0 ? -kColumnX : kColumnX, 2 * kRowPitch - float(row) * kRowPitch};
            cell->onCollect = [this](Quest& quest) { onCollect(quest); };
            cell->SetData(manager->Quests[i]);
            cells.push_back(cell);
        }
    }
    _rect->DOMove({0, 0}, 0.4).SetEase(Ease::Linear);
    _blurBG->DOFade(look::kBackdrop.a, 0.4);
    OpenScreen([this] { onBtnClick("close"); });
}

void QuestUI::onBtnClick(const std::string& id) {
    PlaySound(0);
    if (id != "close") return;
    // The quests entry of the footer is dead while its screen is open: home gives it back.
    if (IsOpen() && !IsClosing() && hooks_.footerHome) hooks_.footerHome();
    onCloseScreen();
}

void QuestUI::onCollect(Quest& detail) {
    // One collect an opening, and only of a quest that is ready.
    if (collecting_ || IsClosing() || !quests::IsReady(detail)) return;
    collecting_ = true;
    _rect->OpacityGroup().interactable = false;
    PlaySound(0);
    bonusValue = detail.Bonus;
    detail.isCompleted = true;
    // The bonus is the user's from here: the chips and the collected quest are one flush, and
    // the lobby only shows them once the screen has slid away.
    if (hooks_.credit) hooks_.credit(bonusValue);
    if (QuestManager* manager = QuestManager::Inst) {
        manager->checkAllQuest();
        if (manager->refreshBadge) manager->refreshBadge();
    }
    if (hooks_.footerHome) hooks_.footerHome();
    onCloseScreen();
}

void QuestUI::onCloseScreen() {
    if (!BeginClose()) return;
    _rect->OpacityGroup().interactable = false;  // nothing more is taken while it slides away
    PlaySound(0);
    _rect->KillTweens();
    _blurBG->KillTweens();
    _blurBG->DOFade(0, 0.3);
    EndAfter(_rect->DOMove(oldPosRef, 0.3).SetEase(Ease::Linear));
}

void QuestUI::OnEnd() {
    CloseScreen();
    Popup::OnEnd();
}

void QuestUI::CloseScreen() {
    const double bonus = std::exchange(bonusValue, 0);
    if (bonus != 0 && hooks_.showGain) hooks_.showGain(bonus);
}

}  // namespace fh
