/*
 * Collects the finished tricks of a hand as pages side by side on a strip and shows one at a time
 * in a panel that slides in and out. addRoundCard appends a page; buttons and swipes change page,
 * a zero-based index, which StripValue turns into a fraction of the strip and SetStrip into an
 * offset and a fade. noOfPage is the index of the last page, not a count, so it is -1 while there
 * are no tricks. Opening and closing keep the pages and the page in view; Reset clears both.
 */
#include "table/round_history.h"

#include <algorithm>
#include <cmath>

#include "core/gs.h"
#include "platform/input.h"
#include "platform/runtime.h"
#include "platform/tween.h"
#include "screens/fit_text.h"
#include "screens/popup.h"
#include "table/card_cell.h"
#include "table/table_look.h"

namespace fh {

RoundHistory* RoundHistory::Inst = nullptr;

namespace {
constexpr Vec2 kPanel{640, 470};
constexpr float kPageWidth = 500;
constexpr float kSwipe = 50;

// Seat 0 needs no lookup; an unknown seat, a seat without info or an absent GS gives an empty
// name.
std::string SeatName(int seat) {
    if (seat == 0) return "You";
    if (!GS::Inst || seat < 0 || std::size_t(seat) >= GS::Inst->_playersUIInfo.size()) return "";
    const auto& info = GS::Inst->_playersUIInfo[std::size_t(seat)].info;
    return info ? info->username : "";
}
}  // namespace

// Four seats: the cards sit as they landed in the trick, the side seats' cards turned.
const std::array<HistoryRendScript::Anchor, 4> HistoryRendScript::fourCardThrowRef{
    Anchor{{0, -70}, 0, 1}, Anchor{{-112, 0}, 90, 1}, Anchor{{0, 70}, 0, 1}, Anchor{{112, 0}, 90, 1}};
const std::array<HistoryRendScript::Anchor, 4> HistoryRendScript::allMainContianer{
    Anchor{{0, 0}, 0, 0.9f}, Anchor{{0, 4}, 0, 0.92f}, Anchor{{0, 0}, 0, 0.88f}, Anchor{{0, 0}, 0, 0.85f}};

HistoryRendScript::HistoryRendScript(int trickNumber, int seatCount)
    : Node("trick_" + std::to_string(trickNumber)) {
    size = {kPageWidth, 320};
    // The default of four seats picks entry 1, which raises the cards by 4 and scales them to
    // 0.92; counts under 3 or over 6 use the nearest end of the table.
    const Anchor& main = allMainContianer[std::size_t(std::clamp(seatCount - 3, 0, 3))];
    cardContainer = AddChild("cardContainer");
    cardContainer->position = main.position;
    cardContainer->scale = {main.scale, main.scale};
    caption = AddLabel(*this, "caption", "", look::kSmall, {0, -172}, {kPageWidth, 22}, Color::Rgb(0xCFD8DC));
}

void HistoryRendScript::SetCards(std::span<const CARD> cards, int winner) {
    cardContainer->DestroyChildren();
    for (int seat = 0; seat < 4; ++seat) {
        const Anchor& a = fourCardThrowRef[std::size_t(seat)];
        // Names use the card anchors pushed outward: seat 0 goes from y -70 to -129.5, seat 3 from
        // x 112 to 212.8.
        const Vec2 out{a.position.x * 1.9f, a.position.y * 1.85f};
        AddFittedLabel(*cardContainer, "name_" + std::to_string(seat), SeatName(seat), {15, 12}, out,
                       {110, 20}, seat == winner ? look::kGold : Color{1, 1, 1, 1}, seat == winner);
    }
    int led = -1;
    for (const CARD& card : cards) {
        // A _deckindex outside 0..3 is pulled to the nearest seat so the anchor lookup stays in
        // range. The first card's seat becomes the leader, which is why the cards must come in
        // play order.
        const int seat = std::clamp(int(card._deckindex), 0, 3);
        if (led < 0) led = seat;
        const Anchor& a = fourCardThrowRef[std::size_t(seat)];
        // Added before the card so that it lies behind it.
        if (seat == winner) {
            Node* glow = cardContainer->AddChild("winner_glow");
            glow->position = a.position;
            glow->rotation.z = a.rotation;
            glow->size = {82, 110};
            glow->Image().tint = table::kGlow;
            glow->Image().cornerRadius = 9;
        }
        // A history card is a picture only: it takes no input.
        CardCell* cell = cardContainer->AddChild<CardCell>();
        cell->SetCard(card);
        cell->SetName("hist_" + CardName(card));
        cell->SetCardSize(table::kPlayedCardSize);
        cell->ShowFace();
        cell->position = a.position;
        cell->rotation.z = a.rotation;
        cell->scale = {a.scale, a.scale};
    }
    if (led >= 0 && winner >= 0)
        SetFittedText(*caption, "Led by " + SeatName(led) + " · won by " + SeatName(winner),
                      {look::kSmall, 12});
}

RoundHistory::RoundHistory() : Popup("RoundHistory", Inst, this) {
    _blurBG->active = false;
    scrollView = AddChild("scrollView");
    scrollView->active = false;
    _rect = AddPanel(*scrollView, "_rect", kPanel);
    AddLabel(*_rect, "title", "Tricks of this hand", look::kTitle, {0, 198}, {kPanel.x - 120, 44},
             look::kGold)
        ->Text()
        .bold = true;
    trickWord = AddLabel(*_rect, "trickWord", "Trick", look::kBody, {-44, 160}, {80, 28});
    roundText = AddLabel(*_rect, "roundText", "1", look::kBody, {4, 160}, {40, 28}, look::kGold);
    roundText->Text().bold = true;
    pageCountText = AddLabel(*_rect, "pageCount", "of 0", look::kBody, {52, 160}, {70, 28});
    rendContainer = _rect->AddChild("rendContainer");
    rendContainer->position = {0, -10};
    emptyText = AddLabel(*_rect, "empty", "No trick has been played yet", look::kBody, {0, 0}, {500, 30},
                         Color::Rgb(0xCFD8DC));
    auto click = [this](const std::string& id) { OnBtnClick(id); };
    AddButton(*_rect, "pre", "◀", {-280, -10}, {56, 56}, look::kButtonQuiet, click);
    AddButton(*_rect, "next", "▶", {280, -10}, {56, 56}, look::kButtonQuiet, click);
    AddButton(*_rect, "back", "✕", {282, 198}, {48, 48}, look::kButtonQuiet, click);

    // Touch-down and touch-up anywhere: a swipe across the open panel turns the page.
    Runtime::Get().GetInput().Watch(this, [this](PointerPhase phase, Vec2 screen) {
        if (phase == PointerPhase::Down) OnPointer(true, screen);
        if (phase == PointerPhase::Up) OnPointer(false, screen);
    });
    ShowPageNumber();
}

void RoundHistory::OpenPopup() {
    if (IsOpen() && !IsClosing()) return;
    _blurBG->active = true;
    scrollView->active = true;
    SetAsLastSibling();
    // Reopening can catch the slide-out still running, and both moves would write the same
    // position.
    _rect->KillTweens();
    _rect->position = {700, 0};
    _rect->DOMove({0, 0}, 0.4).SetEase(Ease::OutBack).OnComplete([this] {
        ShowPageNumber();
        SetStrip(StripValue(page, noOfPage));
    });
    ShowPageNumber();
    SetStrip(StripValue(page, noOfPage));
    OpenScreen([this] { OnBtnClick("back"); });
}

void RoundHistory::Close() {
    if (!BeginClose()) return;
    pressed_ = false;
    _rect->KillTweens();
    EndAfter(_rect->DOMove({-700, 0}, 0.3).SetEase(Ease::InBack));
}

void RoundHistory::OnEnd() {
    scrollView->active = false;
    _blurBG->active = false;
}

void RoundHistory::OnBtnClick(const std::string& id) {
    if (GS::Inst) GS::Inst->PlaySFX(0);
    if (id == "back") {
        Close();
        return;
    }
    lastPage = page;
    value = StripValue(page, noOfPage);
    if (id == "pre" && page > 0) page -= 1;
    if (id == "next" && noOfPage > page) page += 1;
    // At either end page is unchanged and the strip heads for the place it already has: with three
    // tricks noOfPage is 2, so next on page 2 stays there.
    if (id == "pre" || id == "next") MoveStrip(page == lastPage ? value : StripValue(page, noOfPage));
}

void RoundHistory::OnPointer(bool down, Vec2 screen) {
    // Swipes count only while the panel is open and still.
    if (!IsOpen() || IsClosing()) {
        pressed_ = false;
        return;
    }
    if (down) {
        pressed_ = true;
        firstPos = screen;
        lastPage = page;
        value = StripValue(page, noOfPage);
        return;
    }
    // A release counts only after a press seen while the panel was open, so a finger already down
    // when it opened turns nothing.
    if (!pressed_) return;
    pressed_ = false;
    secondPos = screen;
    resultPos = secondPos - firstPos;
    const float dx = resultPos.x;
    // Dragging left by 80 gives dx -80 and the next page; dragging right goes back. The bounds
    // keep page within 0..noOfPage.
    if (dx < -kSwipe && page < noOfPage) page += 1;
    if (dx > kSwipe && page > 0) page -= 1;
    if (page != lastPage) MoveStrip(StripValue(page, noOfPage));
}

void RoundHistory::MoveStrip(float to) {
    // Two moves at once would both write sb. The new one starts from sb as it stands, so a turn
    // made in mid-move continues without a jump, while the page number changes at once.
    rendContainer->KillTweens();
    ShowPageNumber();
    rendContainer->DOValue(sb, to, 0.2, [this](float v) { SetStrip(v); }).SetEase(Ease::OutQuad);
}

void RoundHistory::SetStrip(float v) {
    sb = v;
    // An empty strip has noOfPage -1, which must not count as a page.
    const float pages = std::max(0.f, noOfPage);
    // With three pages, v 0.5 gives 0.5 * 2 * 500 = 500, which brings page 1 to the middle.
    const float offset = v * pages * kPageWidth;
    rendContainer->position.x = -offset;
    // No clipping: a page fades as it leaves the middle of the panel.
    for (std::size_t i = 0; i < roundRendList.size(); ++i) {
        HistoryRendScript* p = roundRendList[i];
        const float distance = std::fabs(float(i) * kPageWidth - offset) / kPageWidth;
        p->active = distance < 0.95f;
        // Distance is in page widths: half a page away leaves alpha 0.2, and from 0.625 on the
        // page is invisible, before it is switched off at 0.95.
        p->OpacityGroup().alpha = std::clamp(1.f - distance * 1.6f, 0.f, 1.f);
    }
}

void RoundHistory::ShowPageNumber() {
    roundText->Text().text = std::to_string(int(page) + 1);
    pageCountText->Text().text = "of " + std::to_string(std::max(1, int(roundRendList.size())));
    // Before the first trick there is no page to count: the line would read "Trick 1 of 1".
    const bool empty = roundRendList.empty();
    emptyText->active = empty;
    trickWord->active = roundText->active = pageCountText->active = !empty;
}

void RoundHistory::addRoundCard(std::span<const CARD> trick, int winner) {
    HistoryRendScript* p = rendContainer->AddChild<HistoryRendScript>(int(roundRendList.size()) + 1);
    p->position = {float(roundRendList.size()) * kPageWidth, 0};
    p->SetCards(trick, winner);
    roundRendList.push_back(p);
    noOfPage = float(roundRendList.size()) - 1;
    ShowPageNumber();
    // A running move aims at a fraction of the shorter strip. With two pages, page 1 has the value
    // 1; a third page makes it 0.5, and the offset is 500 both times.
    rendContainer->KillTweens();
    SetStrip(StripValue(page, noOfPage));  // the page stays; its place on the longer strip moves
}

void RoundHistory::Reset() {
    for (HistoryRendScript* p : roundRendList) p->Destroy();
    // The pages must leave the list before SetStrip and ShowPageNumber read it below, or destroyed
    // nodes would be touched.
    roundRendList.clear();
    rendContainer->KillTweens();
    noOfPage = -1;
    page = lastPage = value = 0;
    SetStrip(0);
    ShowPageNumber();
}

}  // namespace fh
