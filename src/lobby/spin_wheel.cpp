/*
 * Draws the prize wheel, spins it and pays out what it stops on. BuildWheel hangs the panel into
 * the lobby with the wheel small and at rest; SpinnerClick opens it and takes it back, and the
 * panel's buttons meet in OnOptionsBtnClick. A spin runs as a coroutine, leaves its result in
 * prizeValue and calls CompleteSpin, which credits and saves the chips at once and sends coins
 * flying. The first coin to land arms the two collect buttons, and collecting closes the panel and
 * resets its state. SpinWheel and SpinnerScript reach each other through their Inst pointers.
 */
#include "lobby/spin_wheel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/random.h"
#include "core/gs.h"
#include "core/helpers.h"
#include "lobby/dashboard.h"
#include "lobby/lobby_art.h"
#include "lobby/lobby_links.h"
#include "lobby/timer_controller.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "platform/wallclock.h"
#include "screens/alert_ui.h"
#include "screens/fit_text.h"
#include "screens/popup.h"

namespace fh {

SpinWheel* SpinWheel::Inst = nullptr;
SpinnerScript* SpinnerScript::Inst = nullptr;

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kWheel = 380;        // the open wheel's diameter
constexpr float kRestScale = 0.28f;  // the wheel resting in the lobby, where its control is
// Heights in the panel: the title bar, the banner and the collect buttons, open and away.
constexpr float kTitleAway = 440, kTitleOpen = 290, kTitleStart = 420;
constexpr float kBannerAway = -470, kBannerOpen = -206;
constexpr float kCollectY = -300;

Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Eight segments in gold, green and red round a gold rim, segment k centred 45k degrees clockwise
// from the top (so a turn of 45k brings it under the pointer).
Picture WheelPicture(int diameter) {
    return Picture("spin_wheel", diameter, diameter, [diameter]() -> std::optional<PixelData> {
        const Color colors[3] = {Color::Rgb(0xE0B43E), Color::Rgb(0x2E9E6A), Color::Rgb(0xC9394A)};
        PixelData p;
        p.width = p.height = diameter;
        p.rgba.resize(std::size_t(diameter) * std::size_t(diameter) * 4);
        // The open wheel's measures, for a wheel of any size.
        const float k = float(diameter) / kWheel;
        // At the open size this gives an outer radius of 189, a rim from 177 and a hub of 34. At
        // the resting 106 pixels k is about 0.28, the hub about 9.5, and the separator line is
        // held at 1 pixel instead of 0.4 so that it stays visible.
        const float c = float(diameter) / 2, outer = c - 1, rimWidth = 12 * k, rim = outer - rimWidth,
                    hub = 34 * k, line = std::max(1.f, 1.5f * k);
        for (int py = 0; py < diameter; ++py)
            for (int px = 0; px < diameter; ++px) {
                const float x = float(px) + 0.5f - c, y = c - (float(py) + 0.5f);
                const float r = std::sqrt(x * x + y * y);
                if (r >= outer + 2) continue;  // well outside, where no filter reaches: left transparent
                Color col;
                if (r >= hub && r <= rim) {  // the segments: the rim and the hub paint over the rest
                    // The swapped arguments make the angle run clockwise from the top: a pixel
                    // straight to the right has x > 0, y = 0 and gives 90.
                    float degrees = std::atan2(x, y) * 180 / kPi;
                    if (degrees < 0) degrees += 360;
                    // Half a segment is added so that segment 0 straddles the top. At 350 degrees,
                    // 372.5 / 45 floors to 8, and the remainder brings it back to segment 0.
                    const int segment = int(std::floor((degrees + 22.5f) / 45)) % 8;
                    // Three colours over eight segments end on index 1 at segment 7, next to index
                    // 0 at segment 0, so no neighbours share a colour.
                    col = colors[segment % 3];
                    col = Mix(col, {0, 0, 0, 1}, 0.25f * r / rim);  // darker towards the rim
                    // A thin line between segments.
                    const float offset = std::fmod(degrees + 22.5f, 45.f);
                    // Degrees to the nearest border become an arc length in pixels, which keeps
                    // the line equally wide from hub to rim: half a degree is about 0.87 pixels at
                    // radius 100 and 1.5 at 177.
                    const float edge = std::min(offset, 45 - offset) * kPi / 180 * r;
                    if (edge < line && r > hub) col = Mix(col, look::kGoldLight, 1 - edge / line);
                }
                if (r > rim)
                    col =
                        Mix(look::kGoldDeep, look::kGoldLight, std::clamp((outer - r) / rimWidth, 0.f, 1.f));
                if (r < hub) col = Mix(look::kGoldLight, look::kGoldDeep, r / hub);
                // Coverage falls from 1 to 0 over the pixel around the outer radius. Pixels just
                // outside keep the rim's colour at zero alpha, so filtering does not pull a dark
                // fringe into the edge.
                const float alpha = std::clamp(outer - r + 0.5f, 0.f, 1.f);
                std::uint8_t* q = &p.rgba[(std::size_t(py) * std::size_t(diameter) + std::size_t(px)) * 4];
                q[0] = std::uint8_t(std::clamp(col.r, 0.f, 1.f) * 255);
                q[1] = std::uint8_t(std::clamp(col.g, 0.f, 1.f) * 255);
                q[2] = std::uint8_t(std::clamp(col.b, 0.f, 1.f) * 255);
                q[3] = std::uint8_t(alpha * 255);
            }
        return p;
    });
}

// The pointer over the top of the wheel: a gold triangle, point down.
Picture PointerPicture() {
    return Picture("spin_pointer", 36, 44, []() -> std::optional<PixelData> {
        PixelData p;
        p.width = 36;
        p.height = 44;
        p.rgba.resize(36 * 44 * 4);
        for (int py = 0; py < 44; ++py)
            for (int px = 0; px < 36; ++px) {
                const float x = std::fabs(float(px) + 0.5f - 18), y = float(py) + 0.5f;
                // Measured from the centre line: about 17.8 in the top row, 9 half-way down and
                // close to 0 at the tip. The alpha below fades over one pixel at that border.
                const float half = 18 * (1 - y / 44);  // the width at this row
                const float inside = std::clamp(half - x + 0.5f, 0.f, 1.f);
                Color col = Mix(look::kGoldLight, look::kGoldDeep, y / 44);
                if (half - x < 3) col = Mix(col, Color::Rgb(0x6A4A10), 0.6f);
                std::uint8_t* q = &p.rgba[(std::size_t(py) * 36 + std::size_t(px)) * 4];
                q[0] = std::uint8_t(col.r * 255);
                q[1] = std::uint8_t(col.g * 255);
                q[2] = std::uint8_t(col.b * 255);
                q[3] = std::uint8_t(inside * 255);
            }
        return p;
    });
}

Services& Svc() {
    return Runtime::Get().GetServices();
}

// A point along a polyline at 0..1 of its points.
Vec2 AlongPath(const std::vector<Vec3>& path, float t) {
    if (path.empty()) return {};
    if (path.size() == 1 || t <= 0) return {path.front().x, path.front().y};
    if (t >= 1) return {path.back().x, path.back().y};
    // t counts points, not distance, so widely spaced points are passed faster. With 5 points, t =
    // 0.6 gives 2.4: 40 % of the way from point 2 to point 3.
    const float at = t * float(path.size() - 1);
    const std::size_t i = std::size_t(at);
    const float f = at - float(i);
    const Vec3 a = path[i], b = path[std::min(i + 1, path.size() - 1)];
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
}
}  // namespace

// --- rules

double SpinCurve(double t) {
    t = std::clamp(t, 0.0, 1.0);
    const double u = 1 - t;
    // A quartic ease-out: at half the time 1 - 0.0625 = 0.9375 of the way is done, which leaves a
    // long slow finish.
    return 1 - u * u * u * u;
}

int SegmentAt(double z) {
    // Adding 22 puts the change from segment 0 to 1 at 23 degrees. 90 gives floor(2.49) = 2; 340
    // gives 8, which is the top segment again and returns 0.
    const int k = int(std::floor((z + 22) / 45));
    return k < 0 || k > 7 ? 0 : k;
}

double NormalAngle(double degrees) {
    // fmod keeps the sign, so -30 stays -30 and becomes 330. A tiny negative value can round to
    // exactly 360 after the addition, which the last line turns into 0.
    double z = std::fmod(degrees, 360.0);
    if (z < 0) z += 360;
    return z >= 360 ? 0 : z;
}

double SpinStopAngle(int turns, int segment, double frame) {
    // Plays a run through in fixed frames without drawing, using the 45 degree step of eight
    // prizes.
    SpinRun run(turns, segment, 45);
    while (run.Running()) run.Advance(frame, 20);
    // Passes through float as SpinTheWheel does when it sets the disk, so both normalise the same
    // rounded angle.
    return NormalAngle(float(run.StopAngle()));
}

// --- the wheel

SpinWheel::SpinWheel() : Node("wheel") {
    Inst = this;
    size = {kWheel, kWheel};
    disk = AddChild("disk");
    disk->size = size;
    for (int k = 0; k < 8; ++k) {
        // Label k sits 45k degrees clockwise from the top, read from the rim inwards.
        const float a = float(k) * 45 * kPi / 180, r = kWheel * 0.33f;
        Node* label = AddLabel(*disk, "label_" + std::to_string(k), "", 24,
                               {r * std::sin(a), r * std::cos(a)}, {110, 34}, {1, 1, 1, 1});
        label->rotation.z = 90 - float(k) * 45;
        label->Text().bold = true;
    }
    SetResting(true);
    // A child of the wheel and not of the disk, so it stands still while the disk turns.
    Node* pointer = AddChild("pointer");
    pointer->position = {0, kWheel / 2 + 4};
    pointer->size = {36, 44};
    pointer->Image().picture = PointerPicture();
    ShowPrizes(WeelPrize);
}

SpinWheel::~SpinWheel() {
    if (Inst == this) Inst = nullptr;
}

void SpinWheel::SetResting(bool resting) {
    // A reference to the stored slot, so the picture drawn below is kept and later switches reuse
    // it.
    Picture& picture = resting ? restingPicture_ : openPicture_;
    // The resting picture is drawn at 380 * 0.28 = 106 pixels, the size it has in the lobby,
    // instead of shrinking the large one.
    if (!picture) picture = WheelPicture(int(std::lround(kWheel * (resting ? kRestScale : 1.f))));
    disk->Image().picture = picture;
    // At the resting scale a 24 unit label would be under 7 units high, so the labels show on the
    // open wheel alone.
    for (int k = 0; k < 8; ++k) disk->Child("label_" + std::to_string(k))->active = !resting;
}

void SpinWheel::ShowPrizes(const std::vector<int>& prizes) {
    labels = prizes;
    for (int k = 0; k < 8; ++k) {
        Node* label = disk->Child("label_" + std::to_string(k));
        SetFittedText(*label, k < int(prizes.size()) ? FormatNumber(prizes[std::size_t(k)]) : "",
                      TextFit{24, 14});
    }
}

void SpinWheel::OnSpinBtnClick() {
    if (spinning_) return;
    GS::Inst->PlaySFX(4);
    SpinnerScript* script = SpinnerScript::Inst;
    if (script) script->closeBtn->active = false;
    // The timer is asked afresh for this spin, and the labels are then rewritten to match the list
    // that the payout will be read from.
    isFree = TimerController::Inst && TimerController::Inst->isAbleToCollect();
    prize = isFree ? DailyPrize : WeelPrize;
    ShowPrizes(prize);
    // The list needs eight prizes: 360 / 8 = 45 is the step that SegmentAt and the drawn segments
    // assume.
    anglePerItem = 360 / int(prize.size());
    if (spinBTN) {
        spinBTN->Image().picture = spinBtns[1];
        spinBTN->Button().interactable = false;
    }
    Random& random = *Svc().random;
    randomTime = random.Range(30, 35);
    const int c = random.Range(0, int(prize.size()));
    // The turns and the target are settled before the wheel moves, and the flag goes up before the
    // coroutine starts, so a second press finds the wheel busy.
    spinning_ = true;
    StartCoroutine(SpinTheWheel(SpinRun(randomTime, c, anglePerItem)));
}

Task SpinWheel::SpinTheWheel(SpinRun run) {
    Runtime& runtime = Runtime::Get();
    double last = runtime.GameTime();
    while (run.Running()) {
        disk->rotation.z = float(NormalAngle(run.Angle()));
        co_await NextFrame();
        run.Advance(runtime.GameTime() - last, speed);
        last = runtime.GameTime();
    }
    // The last drawn frame can fall short of the end, so the disk is set to the run's stop angle.
    // The prize is then read from where the disk stands, which ties the amount paid to the
    // pointer: a rest at 90 degrees is segment 2.
    disk->rotation.z = float(run.StopAngle());
    const double z = NormalAngle(disk->rotation.z);
    index = SegmentAt(z);
    prizeValue = prize[std::size_t(index)];
    // prizeValue is already set when the flag drops, and it keeps the spin button dead until the
    // panel has closed.
    spinning_ = false;
    GS::Inst->PlaySFX(2);
    if (SpinnerScript::Inst) SpinnerScript::Inst->CompleteSpin();
}

// --- the panel

SpinnerScript::SpinnerScript(Node& lobbyPanel) : Node("SpinnerScript"), panel(&lobbyPanel) {
    Inst = this;
    // Until the panel opens nothing asks whether a daily spin is due (the question stores a date).
    isAble = false;
    Node& p = *panel;
    p.size = {kLogicalWidth, kLogicalHeight};

    Bg = AddBackdrop(p);
    Bg->SetName("Bg");
    Bg->Image().tint.a = 0.82f;  // the lobby's busy centre stays behind the wheel
    Bg->OpacityGroup().alpha = 0;
    Bg->active = false;

    _wheelTitleAndClose = p.AddChild("_wheelTitleAndClose");
    _wheelTitleAndClose->position = {0, kTitleStart};
    _wheelTitleAndClose->size = {460, 70};
    _wheelTitleAndClose->Image().picture =
        art::Panel({460, 70}, 35, Color::Rgb(0x223044), look::kPanel, look::kGold.WithAlpha(0.8f), 2);
    TitleImg =
        AddLabel(*_wheelTitleAndClose, "title", Title[0], look::kTitle, {0, 0}, {420, 56}, look::kGold);
    TitleImg->Text().bold = true;

    Texts = p.AddChild("Texts");
    Texts->position = {0, 236};
    spinDailyText =
        AddLabel(*Texts, "spinDailyText", "Your free spin of the day", look::kBody, {}, {600, 30});
    spinWeelText =
        AddLabel(*Texts, "spinWeelText", "Watch a video to spin again", look::kBody, {}, {600, 30});

    SpinnerRef = {0, 10};
    Spinner = p.AddChild<SpinWheel>();
    spinnerOriginalPos = {-285, -212};  // the lobby's wheel control, in the row of small buttons
    Spinner->position = spinnerOriginalPos;
    Spinner->scale = {kRestScale, kRestScale};
    Spinner->Button().id = "wheel";
    // Open, the wheel stays interactable (a disabled button is drawn dimmed) and a tap does nothing.
    Spinner->Button().onClick = [this] {
        if (!open_ && Dashboard::Inst) Dashboard::Inst->WatchVideoBtnButtonClick();
    };

    auto click = [this](const std::string& id) { OnOptionsBtnClick(id); };
    SpinWheel& wheel = *SpinWheel::Inst;
    wheel.spinBtns[0] = art::Disc(96, look::kGoldLight, look::kGoldDeep, Color::Rgb(0xFFF1B8), 3);
    wheel.spinBtns[1] = art::Disc(96, Color::Rgb(0x8A8F99), Color::Rgb(0x4A505A), Color::Rgb(0xB8BCC4), 3);
    SpinBtn = p.AddChild("spin");
    SpinBtn->position = SpinnerRef;
    SpinBtn->size = {96, 96};
    SpinBtn->Image().picture = wheel.spinBtns[0];
    SpinBtn->Button().id = "spin";
    SpinBtn->Button().onClick = [click] { click("spin"); };
    Node* spinLabel = AddLabel(*SpinBtn, "label", "SPIN", 24, {}, {90, 34}, Color::Rgb(0x3B2405));
    spinLabel->Text().bold = true;
    spinLabel->Text().shadow = false;
    // The button belongs to the panel; the wheel gets the pointer to grey and disable it when a
    // spin starts.
    wheel.spinBTN = SpinBtn;

    _winCoingObj = p.AddChild("_winCoingObj");
    _winCoingObj->position = {0, kBannerAway};
    _winCoingObj->size = {440, 78};
    _winCoingObj->Image().picture =
        art::Panel({440, 78}, 24, Color::Rgb(0x223044), look::kPanel, look::kGold.WithAlpha(0.9f), 2);
    AddLabel(*_winCoingObj, "won", "YOU WON", look::kSmall, {0, 20}, {400, 24}, {1, 1, 1, 0.85f})
        ->Text()
        .bold = true;
    spinAmount = AddLabel(*_winCoingObj, "spinAmount", FormatNumber(0), 32, {0, -10}, {400, 40}, look::kGold);
    spinAmount->Text().bold = true;

    CollectBtn = AddButton(p, "collect", "Collect", {-120, kCollectY}, {210, 56}, look::kButton, click);
    CollectBtn->Image().picture =
        art::Panel({210, 56}, 28, Color::Rgb(0x3C9A5F), Color::Rgb(0x1F5E38), look::kGold, 2);
    CollectBtn->Image().tint = {1, 1, 1, 1};
    DoubleBtn = AddButton(p, "2xcollect", "▶ 2× Collect", {120, kCollectY}, {210, 56}, look::kButton, click);
    DoubleBtn->Image().picture =
        art::Panel({210, 56}, 28, look::kGoldLight, look::kGoldDeep, Color::Rgb(0xFFF1B8), 2);
    DoubleBtn->Image().tint = {1, 1, 1, 1};
    DoubleBtn->Child("label")->Text().color = Color::Rgb(0x3B2405);
    DoubleBtn->Child("label")->Text().shadow = false;

    closeBtn = AddButton(p, "close", "✕", {276, kTitleStart}, {52, 52}, look::kButtonQuiet, click);
    closeBtn->Child("label")->Text().size = 24;

    // At rest: only the small wheel shows.
    for (Node* n : {SpinBtn, spinDailyText, spinWeelText, CollectBtn, DoubleBtn, closeBtn}) n->active = false;
    SpinBtn->scale = Texts->scale = {0, 0};
    // With isAble false this activates the video caption again; it stays unseen because Texts has
    // scale 0.
    ChooseCaption();
    p.active = true;
}

SpinnerScript::~SpinnerScript() {
    if (Inst == this) Inst = nullptr;
}

void SpinnerScript::ChooseCaption() {
    spinDailyText->active = isAble;
    spinWeelText->active = !isAble;
    TitleImg->Text().text = Title[isAble ? 0 : 1];
}

void SpinnerScript::SpinnerClick(const std::string& what) {
    Runtime& runtime = Runtime::Get();
    if (what == "open") {
        if (open_) return;
        open_ = true;
        SpinWheel::Inst->SetResting(false);
        isAble = TimerController::Inst && TimerController::Inst->isAbleToCollect();
        isFree = isAble;
        SpinWheel::Inst->ShowPrizes(isAble ? SpinWheel::Inst->DailyPrize : SpinWheel::Inst->WeelPrize);
        ChooseCaption();
        closeBtn->active = !isAble;  // a due daily spin must be spun
        Bg->active = true;
        Bg->OpacityGroup().alpha = 0;
        Bg->DOFade(1, 0.6).SetDelay(0.2).SetEase(Ease::OutExpo);
        // First a plain move to (0, 10), then a springing settle to (0, 0), where the spin button
        // appears.
        Spinner->DOMove(SpinnerRef, 0.5).OnComplete([this] {
            Spinner->DOMove({SpinnerRef.x, 0}, 0.8).SetEase(Ease::Spring);
        });
        Spinner->DOScale({1, 1}, 0.4);
        _wheelTitleAndClose->DOMove({0, kTitleOpen}, 0.8).SetEase(Ease::Spring);
        closeBtn->position.y = kTitleStart;
        closeBtn->DOMove({closeBtn->position.x, kTitleOpen}, 0.8).SetEase(Ease::Spring);
        Invoke("reveal", 0.6, [this] {
            ChooseCaption();
            SpinBtn->position = {SpinnerRef.x, 0};
            SpinBtn->active = true;
            SpinBtn->Button().interactable = true;
            SpinBtn->DOScale({1, 1}, 0.4);
            Texts->DOScale({1, 1}, 0.4);
        });
        // The coin burst of a collection shows over the open panel.
        if (Dashboard::Inst) Dashboard::Inst->_coinBlastParticle->SetAsLastSibling();
        // The screen's own close request obeys the close button: it does nothing while a daily
        // spin is due, during a spin or before its prize is collected.
        runtime.PushScreen(panel, "SpinnerPanel", [this] {
            if (closeBtn->active && closeBtn->Button().interactable) OnOptionsBtnClick("close");
        });
    } else if (what == "close") {
        // Just the wheel's way back; the state is reset by onCloseScreen, which calls this.
        // Leftover opening tweens are stopped first, as they would pull the wheel to the middle.
        Spinner->KillTweens();
        Spinner->DOMove(spinnerOriginalPos, 0.5);
        Spinner->DOScale({kRestScale, kRestScale}, 0.4).OnComplete([this] {
            SpinWheel::Inst->SetResting(true);
            // Resting, the panel goes back under the lobby's full-screen layer.
            if (Dashboard::Inst) panel->SetSiblingIndex(Dashboard::Inst->centerBtn->SiblingIndex() + 1);
        });
    }
}

void SpinnerScript::OnOptionsBtnClick(const std::string& id) {
    if (id == "spin") {
        // A set prizeValue means the last result has not been put away yet, so the button is
        // refused from the end of a spin until the closing step resets it.
        if (SpinWheel::Inst->Spinning() || collectArmed_ || SpinWheel::Inst->prizeValue.has_value()) return;
        if (isAble) {
            SpinWheel::Inst->OnSpinBtnClick();
            closeBtn->active = false;
            return;
        }
        LogInfo("Daily bonus already collected");
        LobbyLinks& links = LobbyLinks::Get();
        // This spin is earned by a video, whose completion comes back through onRewardComplete.
        // The handler looks at Inst and captures no pointer, because the panel may be gone by
        // then.
        if (links.setRewardCallback)
            links.setRewardCallback([] {
                if (Inst) Inst->onRewardComplete();
            });
        AlertUI::Show(AlertKind::FreeSpin);
    } else if (id == "collect") {
        if (!collectArmed_) return;
        // Disarmed first, so a second tap or a late video finds nothing to collect. The chips were
        // added in CompleteSpin; here they are just announced.
        ArmCollect(false);
        GS& gs = *GS::Inst;
        const int value = SpinWheel::Inst->prizeValue.value_or(0);
        gs.ShowToastMsg(PlainNumber(value) + " coins added to your account.", 3);
        if (Dashboard::Inst) Dashboard::Inst->_coinBlastParticle->Burst(100, 250, 700, 1.2f);
        CollectAndLoad();
    } else if (id == "2xcollect") {
        // Stays armed while the video runs, so plain Collect remains possible; whichever finishes
        // first disarms the other.
        if (!collectArmed_) return;
        LobbyLinks& links = LobbyLinks::Get();
        if (links.setRewardCallback)
            links.setRewardCallback([] {
                if (Inst) Inst->collect2xRewards();
            });
        if (links.showRewardedVideo) links.showRewardedVideo();
    } else if (id == "close") {
        if (!open_ || !closeBtn->active) return;
        closeBtn->active = false;
        onCloseScreen();
    }
}

void SpinnerScript::onRewardComplete() {
    // A reward that arrives with the panel closed, during a spin or with a prize ready to collect
    // starts nothing and reports no quest progress.
    if (!open_ || SpinWheel::Inst->Spinning() || collectArmed_) return;
    if (LobbyLinks::Get().updateQuest) LobbyLinks::Get().updateQuest(QuestType::_EarnRewardByWheel, 1);
    SpinWheel::Inst->OnSpinBtnClick();
    closeBtn->active = false;
}

void SpinnerScript::collect2xRewards() {
    if (!collectArmed_) return;  // collected meanwhile: the doubling pays nothing more
    ArmCollect(false);
    GS& gs = *GS::Inst;
    const int value = SpinWheel::Inst->prizeValue.value_or(0);
    // CompleteSpin paid the prize once, so one more share makes the double: for 500, 500 then and
    // 500 now, announced as 1000.
    gs._profileInfo.myInfo->chip += value;
    gs.ShowToastMsg(PlainNumber(2.0 * value) + " coins added to your account.", 3);
    if (Dashboard::Inst) Dashboard::Inst->_coinBlastParticle->Burst(100, 250, 700, 1.2f);
    CollectAndLoad();
}

void SpinnerScript::ArmCollect(bool on) {
    collectArmed_ = on;
    CollectBtn->Button().interactable = on;
    DoubleBtn->Button().interactable = on;
}

void SpinnerScript::CompleteSpin() {
    SpinWheel& wheel = *SpinWheel::Inst;
    const int value = wheel.prizeValue.value_or(0);
    _winCoingObj->DOMove({0, kBannerOpen}, 0.5).SetEase(Ease::Spring);
    for (Node* b : {CollectBtn, DoubleBtn}) {
        b->active = true;
        b->Button().interactable = false;
    }
    // The prize and the day's spin are one change: a run that ends before the collection keeps both.
    GS& gs = *GS::Inst;
    PlayerDetail& me = *gs._profileInfo.myInfo;
    me.chip += value;
    KeyValueStore& store = *Svc().store;
    store.SetString("LaunchDate", Svc().clock->Now());
    gs.SaveProfileNow();
    if (Dashboard::Inst) Dashboard::Inst->RefreshChips();
    // Counts up for show; the balance already holds the full value. Rounding keeps fractions out
    // of the label.
    spinAmount->DOValue(0, float(value), 1.0,
                        [this](float v) { spinAmount->Text().text = FormatNumber(std::round(v)); });
    Invoke("flight", 1.0, [this] {
        // The coins fly from the banner to the lobby's balance.
        std::vector<Vec3> points;
        for (Vec2 p : _curvespinRef) points.push_back({p.x, p.y, 0});
        _spinpath = AddCurve(points, 20);
        StartCoroutine(CoinFlight());
    });
}

Task SpinnerScript::CoinFlight() {
    // A local copy, since the coroutine and its tweens run on for seconds while the member can be
    // replaced.
    const std::vector<Vec3> path = _spinpath;
    // Coins leave 0.1 s apart and fly for 2.0 s, so the first lands about 3 s after the wheel
    // stops and the last 1.3 s later.
    for (int i = 0; i < 14; ++i) {
        Node* coin = panel->AddChild("ChipsMc");
        coin->size = {44, 44};
        coin->Image().picture = art::Chip(44, look::kRed, {1, 1, 1, 1});
        coin->position = AlongPath(path, 0);
        coin->DOValue(0, 1, 2.0, [coin, path](float t) { coin->position = AlongPath(path, t); })
            .SetEase(Ease::OutExpo);
        coin->DORotate({0, 80, 0}, 0.4).SetEase(Ease::InExpo).OnComplete([coin] {
            coin->DORotate({0, 0, 0}, 0.8).SetEase(Ease::OutExpo);
        });
        coin->DOScale({0.5f, 0.5f}, 2.0).SetEase(Ease::OutExpo).OnComplete([this, coin] {
            coin->Destroy();
            // The first landing alone arms the buttons, provided the prize is still there and
            // uncollected.
            if (!landed_) {
                landed_ = true;
                if (SpinWheel::Inst->prizeValue && !collected_) ArmCollect(true);
            }
        });
        co_await WaitSeconds(0.1);
    }
}

void SpinnerScript::CollectAndLoad() {
    GS& gs = *GS::Inst;
    collected_ = true;
    PlayerDetail& me = *gs._profileInfo.myInfo;
    UserStatistics& stats = gs._profileInfo.userStatistic;
    if (me.chip > stats.highestChipsLevel) stats.highestChipsLevel = me.chip;
    KeyValueStore& store = *Svc().store;
    store.SetString("LaunchDate", Svc().clock->Now());
    store.Flush();
    // Refreshed after the date is stored, because ChooseCaption reads it during the closing.
    isAble = TimerController::Inst && TimerController::Inst->isAbleToCollect();
    _winCoingObj->DOMove({0, kBannerAway}, 0.4).SetEase(Ease::InBack);
    if (Dashboard::Inst) Dashboard::Inst->SetDashBoardData();
    CollectBtn->Button().interactable = false;
    onCloseScreen();
}

void SpinnerScript::onCloseScreen() {
    GS::Inst->PlaySFX(0);
    Runtime::Get().RemoveScreen(panel);
    SpinBtn->DOScale({0, 0}, 0.4);
    Texts->DOScale({0, 0}, 0.4);
    _wheelTitleAndClose->DOMove({0, kTitleAway}, 0.2).SetEase(Ease::Spring);
    closeBtn->DOMove({closeBtn->position.x, kTitleAway}, 0.2).SetEase(Ease::Spring);
    // The controls leave first; after their 0.4 s the wheel goes home and the state is cleared.
    Invoke("closing", 0.4, [this] {
        spinAmount->Text().text = FormatNumber(0);
        SpinnerClick("close");
        for (Node* n : {SpinBtn, spinDailyText, spinWeelText, Bg, CollectBtn, DoubleBtn, closeBtn})
            n->active = false;
        SpinBtn->Image().picture = SpinWheel::Inst->spinBtns[0];
        SpinWheel::Inst->prizeValue.reset();
        landed_ = false;
        collected_ = false;
        ChooseCaption();
        // ChooseCaption has just activated one of them, so both are hidden after it.
        spinDailyText->active = spinWeelText->active = false;
        // Cleared last, since until here a new opening and a tap on the wheel are refused.
        open_ = false;
    });
}

void BuildWheel(Node& spinnerPanel) {
    SpinnerScript* script = spinnerPanel.AddChild<SpinnerScript>(spinnerPanel);
    Dashboard* lobby = Dashboard::Inst;
    // Without a lobby the wheel is still built, but gets no place beside the centre buttons and no
    // flight path.
    if (!lobby) return;
    // The resting wheel is the lobby's wheel control.
    if (Node* button = lobby->centerBtn->Child("wheel")) button->Destroy();
    spinnerPanel.SetSiblingIndex(lobby->centerBtn->SiblingIndex() + 1);
    // The coins fly from the banner to the balance in the header.
    script->_curvespinRef = {{0, kBannerOpen}, {-240, -40}, {-300, 220}, {-172, 318}};
}

}  // namespace fh
