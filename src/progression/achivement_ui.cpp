/*
 * Shows the level bands as a ladder and counts the user's wins up beside it. LadderProgress works
 * out the count from elapsed time alone, with no nodes involved. The screen's coroutine asks it to
 * run the steps that are due, then Show copies its value and lit bands onto the nodes. Rows,
 * highlights and bar values share the band's index, so they must be built in band order. Close
 * stops the coroutine before it starts the closing tweens.
 */
#include "progression/achivement_ui.h"

#include <algorithm>

#include "core/gs.h"
#include "core/helpers.h"
#include "platform/runtime.h"
#include "platform/task.h"
#include "platform/tween.h"
#include "progression/level_manager.h"
#include "screens/fit_text.h"
#include "screens/look.h"

namespace fh {

AchivementUI* AchivementUI::Inst = nullptr;
std::function<Picture(int band)> AchivementUI::badge;

namespace {
constexpr Vec2 kPanel{900, 660};
constexpr float kRowStep = 48, kRowBottom = -236, kBarX = -300, kRowX = 40;
constexpr Vec2 kRow{520, 42};
const Color kRowTint = Color::Rgb(0x243042);

// Returns a copy, so an open screen keeps its bands even if the manager's table is replaced.
std::vector<Level> Bands() {
    return LevelManager::Inst ? LevelManager::Inst->Levels : LevelManager::BuiltTable();
}

int Wins() {
    return GS::Inst ? GS::Inst->_profileInfo.userStatistic.totalGameWon : 0;
}

float RowY(int band) {
    return kRowBottom + float(band) * kRowStep;
}
}  // namespace

// --- the sequence

LadderProgress::LadderProgress(std::vector<Level> bands, int wins)
    : highlighted(bands.size(), false), bands_(std::move(bands)), wins_(wins) {
    // RunUntil indexes the bands and reads the last one, so an empty table has to count as
    // finished from the start.
    done_ = bands_.empty();
}

// Counts one win per pass while the due time has been reached. With the built table, wins 1 to 5
// fall at 0.5 to 0.9 seconds and win 6 at 0.95. The end is found on the pass after the last win,
// so with no wins the sequence still ends at 0.5 seconds rather than at once.
bool LadderProgress::RunUntil(double seconds) {
    while (!done_ && due_ <= seconds) {
        const Level& band = bands_[std::size_t(levelIndex)];
        const int next = level + 1;
        if (wins_ < next) {
            done_ = true;
            break;
        }
        // Reaching the target moves the count to the next band, but `band` still refers to the old
        // one, so this win adds the old factor. The index stays on the last band, and wins beyond
        // its target go on adding that band's factor.
        if (next == band._targetGameWon) {
            highlighted[std::size_t(levelIndex)] = true;
            levelIndex = std::min(levelIndex + 1, int(bands_.size()) - 1);
            // The wait depends on the band just entered: later bands hold more wins, so their
            // steps are shorter and many can fall within one frame.
            stepWait_ = levelIndex <= 1 ? 0.05 : levelIndex == 2 ? 0.005 : levelIndex == 3 ? 0.002 : 0.0005;
        }
        level = next;
        // With the built table 5 wins give 5 * 20 = 100, and 10 wins give 100 + 5 * 5 = 125.
        value = std::clamp(value + band._targetFactor, 0.f, float(bands_.back()._targetGameWon));
        due_ += stepWait_;
    }
    return !done_;
}

// --- the screen

AchivementUI* AchivementUI::Open(Node& layer) {
    return layer.AddChild<AchivementUI>();
}

// Builds the nodes in their closed state, with the panel and back button at scale zero and the
// backdrop transparent, then starts the opening tweens and the count.
AchivementUI::AchivementUI() : Popup("AchivementUI", Inst, this), progress_(Bands(), Wins()) {
    const std::vector<Level> bands = Bands();
    auto click = [this](const std::string& id) { OnBtnClick(id); };
    _blurBG->Image().tint.a = 0;

    popup = AddPanel(*this, "popup", kPanel);
    popup->scale = {0, 0};
    AddLabel(*popup, "title", "ACHIEVEMENTS", look::kTitle, {0, kPanel.y / 2 - 40}, {500, 50}, look::kGold)
        ->Text()
        .bold = true;

    AddLabel(*popup, "winsText", "Games won: " + FormatNumber(Wins()), look::kBody, {0, kPanel.y / 2 - 84},
             {500, 30}, {1, 1, 1, 0.8f});

    // The slider's value at each band's target, so that the drawn bar reaches a band's row as the
    // band is reached.
    float sum = 0;
    for (const Level& b : bands) {
        // This must add up as RunUntil does, factor times wins in the band. The built table gives
        // 100, 125, 135 and so on up to 429.
        sum += b._targetFactor * float(b._targetGameWon - b._winFrom);
        rowValues_.push_back(sum);
    }

    // The ladder's bar beside the rows, from below the first band to the last.
    const float barBottom = RowY(0) - 30, barTop = RowY(int(bands.size()) - 1);
    Node* track = popup->AddChild("progress_track");
    // With ten bands the bar runs from -266 to 196, so its centre is at -35 and its height is 462.
    track->position = {kBarX, (barBottom + barTop) / 2};
    track->size = {18, barTop - barBottom};
    track->Image().tint = {0, 0, 0, 0.5f};
    track->Image().cornerRadius = 9;
    fill_ = track->AddChild("progress_fill");
    fill_->size = track->size;
    fill_->Image().tint = look::kGold;
    fill_->Image().cornerRadius = 9;
    fill_->Image().fill = FillMethod::Vertical;
    fill_->Image().fillAmount = 0;
    // The slider holds the count's value; the bar above draws it.
    _slider = popup->AddChild("progress_slider");
    _slider->position = track->position;
    _slider->size = track->size;
    SliderPart& slider = _slider->Slider();
    slider.min = 0;
    slider.max =
        LevelManager::Inst ? float(LevelManager::Inst->targetlevel()) : float(bands.back()._targetGameWon);
    slider.value = 0;
    slider.interactable = false;
    slider.trackColor = slider.fillColor = slider.knobColor = slider.knobShadowColor = {0, 0, 0, 0};

    for (int i = 0; i < int(bands.size()); ++i) {
        const Level& b = bands[std::size_t(i)];
        Node* row = popup->AddChild("band_" + std::to_string(i));
        row->position = {kRowX, RowY(i)};
        row->size = kRow;
        Node* highlight = row->AddChild("highlight");
        highlight->size = kRow + Vec2{14, 12};
        highlight->Image().tint = look::kGold.WithAlpha(0.45f);
        highlight->Image().cornerRadius = 16;
        // Being inactive also marks the band as not yet lit; Show relies on it.
        highlight->active = false;
        Node* body = row->AddChild("body");
        body->size = kRow;
        body->Image().tint = kRowTint;
        body->Image().cornerRadius = 12;
        Node* rung = row->AddChild("rung");
        // Subtracting kRowX turns the bar's place in the panel into the row's coordinates. The
        // rung's centre is at -260 in the panel, between the bar at -300 and the row's left edge
        // at -220.
        rung->position = {kBarX - kRowX + 40, 0};
        rung->size = {50, 4};
        rung->Image().tint = look::kPanelEdge;
        Node* disc = row->AddChild("badge");
        disc->position = {-kRow.x / 2 + 26, 0};
        disc->size = {34, 34};
        if (badge) disc->Image().picture = badge(b._level);
        // The hook may be unset or give no picture; a gold disc then stands in, round because its
        // radius is half of 34.
        if (!disc->Image().picture) {
            disc->Image().tint = look::kGoldDeep;
            disc->Image().cornerRadius = 17;
        }
        AddLabel(*disc, "level", std::to_string(i + 1), look::kSmall, {0, 0}, disc->size, {1, 1, 1, 1})
            ->Text()
            .bold = true;
        Node* name = AddLabel(*row, "name", b._levelName, look::kBody, {-100, 0}, {220, 36}, {1, 1, 1, 1});
        name->Text().align = HAlign::Left;
        name->Text().wrap = false;
        name->Text().bold = true;
        AddLabel(*row, "unit", "wins", look::kSmall, {-14, -1}, {80, 30}, {1, 1, 1, 0.6f})->Text().align =
            HAlign::Left;
        Node* chip = row->AddChild("chip");
        chip->position = {92, 0};
        chip->size = {22, 22};
        chip->Image().tint = look::kGold;
        chip->Image().cornerRadius = 11;
        Node* bonus = AddFittedLabel(*row, "bonus", FormatNumber(b._bonusChips), TextFit{look::kBody, 14},
                                     {178, 0}, {140, 36}, look::kGold, true);
        bonus->Text().align = HAlign::Left;
        _nameTxt.push_back(name);
        bonusTxt.push_back(bonus);
        _achiveAnimator.push_back(highlight);
    }

    RoundButtonLook quiet;
    quiet.glyphSize = 24;
    closeBtn = AddRoundButton(*popup, "back", "✕", {kPanel.x / 2 - 44, kPanel.y / 2 - 42}, 52, click, quiet);
    closeBtn->scale = {0, 0};

    popup->DOScale({1, 1}, 0.4).SetEase(Ease::OutBack);
    _blurBG->DOFade(look::kBackdrop.a, 0.2);
    closeBtn->DOScale({1, 1}, 1.2).SetEase(Ease::OutBack);
    OpenScreen([this] { OnBtnClick("back"); });

    // The coroutine measures from this moment, so it has to be set before the coroutine starts.
    startedAt_ = Runtime::Get().RealTime();
    // The lambda captures nothing and takes the screen as a parameter: a coroutine's frame keeps
    // its parameters, while captures would go with the temporary lambda.
    StartCoroutine([](AchivementUI& self) -> Task {
        // Every step due by this frame runs in it; the sequence then sleeps until the next is due.
        for (;;) {
            const double now = Runtime::Get().RealTime() - self.startedAt_;
            const bool more = self.running_ && self.progress_.RunUntil(now);
            // Also runs on the last pass, so the final value is drawn before the coroutine ends.
            self.Show();
            if (!more) co_return;
            co_await WaitRealtime(std::max(0.0, self.progress_.Due() - now));
        }
    }(*this));
}

void AchivementUI::Show() {
    _slider->SetSliderValue(progress_.value, false);
    for (std::size_t i = 0; i < _achiveAnimator.size(); ++i) {
        Node* glow = _achiveAnimator[i];
        // Show runs again on each wake-up; skipping a glow that is already active keeps its tweens
        // from being started twice.
        if (!progress_.highlighted[i] || glow->active) continue;
        glow->active = true;
        glow->scale = {0.9f, 0.9f};
        glow->DOScale({1, 1}, 0.25).SetEase(Ease::OutBack);
        // The pulse waits out the 0.25 second scale-up, then fades back and forth for ever.
        glow->DOFade(0.15f, 0.8).SetDelay(0.25).SetLoops(-1, true).SetDecorative();
    }
    // The drawn bar: between the rows' values it moves evenly from row to row.
    const float v = progress_.value;
    float place = 0;  // in rows, 0 = the bar's foot, 1 = the first band's row
    float before = 0;
    // Finds the row interval that holds the value. For 110 the first row's 100 is passed, and (110
    // - 100) / (125 - 100) gives place 1.4. A value above the last row leaves the place at the row
    // count, which is a full bar.
    for (std::size_t i = 0; i < rowValues_.size(); ++i) {
        if (v <= rowValues_[i]) {
            const float span = rowValues_[i] - before;
            // A band with a factor of zero has no span; it counts as filled instead of dividing by
            // zero.
            place = float(i) + (span > 0 ? (v - before) / span : 1);
            break;
        }
        before = rowValues_[i];
        place = float(i + 1);
    }
    // The foot is 30 units below the first row; rows are kRowStep apart.
    const float height = fill_->size.y;
    // Place 1.4 gives 30 + 0.4 * 48 = 49.2 units, about 0.11 of the 462 unit bar.
    const float filled = place <= 1 ? place * 30 : 30 + (place - 1) * kRowStep;
    fill_->Image().fillAmount = std::clamp(filled / height, 0.f, 1.f);
}

void AchivementUI::OnBtnClick(const std::string& id) {
    if (id == "back") return Close();  // the closing's own sound is the click's
    if (GS* gs = GS::Inst) gs->PlaySFX(0);
}

void AchivementUI::CloseClick() {
    closeBtn->active = false;
}

void AchivementUI::HomeActionGame(const std::string& sceneName) {
    if (GS* gs = GS::Inst) gs->LoadNextScene(sceneName);
}

void AchivementUI::Close() {
    // A refused close returns before any sound or tween, so a repeated press does not restart the
    // closing.
    if (!BeginClose()) return;
    if (GS* gs = GS::Inst) gs->PlaySFX(0);
    running_ = false;
    StopAllCoroutines();
    // The opening tweens may still be running, the back button's for 1.2 seconds, and would drive
    // the same properties as the closing ones.
    _blurBG->KillTweens();
    closeBtn->KillTweens();
    popup->KillTweens();
    _blurBG->DOFade(0, 0.4);
    closeBtn->DOScale({0, 0}, 1.5).SetEase(Ease::OutBack);
    // The closing is tied to the panel's 0.2 second scale, not to the longer fade or button tween.
    EndAfter(popup->DOScale({0, 0}, 0.2).SetEase(Ease::InBack));
}

}  // namespace fh
