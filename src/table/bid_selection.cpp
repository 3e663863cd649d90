#include "table/bid_selection.h"

#include <algorithm>

#include "core/gs.h"
#include "engine/bid.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/tween.h"
#include "screens/fit_text.h"
#include "screens/popup.h"
#include "table/round_history.h"
#include "table/table_look.h"

namespace fh {

BidSelection* BidSelection::Inst = nullptr;

namespace {
// The box is wide and low: it sits above the user's hand and below the partner's seat, between the
// side seats, so that every seat and its bid stay in sight while the user bids.
constexpr Vec2 kBox{820, 318};
constexpr Vec2 kBoxAt{0, 1};
constexpr Vec2 kBidButton{100, 46};
// The grid of bids, left of the column of pass and misère.
constexpr float kGridX = -95, kGridTop = 72, kColumn = 114, kRow = 50, kSideX = 295;
// Light enough that the seats around the box read as clearly as the box.
constexpr float kDim = 0.3f;

// A bid button looks like a small card: the bid in its suit's colour, the contract's value below.
Node* AddBidButton(Node& parent, int bid, Vec2 at, int value, std::function<void()> onClick) {
    Node* button = parent.AddChild("bid_" + std::to_string(bid));
    button->position = at;
    button->size = kBidButton;
    button->Image().tint = Color::Rgb(0xFAFAF5);
    button->Image().cornerRadius = 10;
    button->Button().id = "bid_" + std::to_string(bid);
    button->Button().onClick = std::move(onClick);
    const CardType suit = table::BidSuit(bid);
    Node* label = AddLabel(*button, "label", table::BidText(bid), 24, {0, 6}, {kBidButton.x, 28},
                           bid % 5 == 4               ? Color::Rgb(0x1A237E)
                           : table::IsRedSymbol(suit) ? look::kRed
                                                      : look::kInk);
    label->Text().bold = true;
    label->Text().shadow = false;
    Node* points = AddLabel(*button, "points", std::to_string(value), 12, {0, -14}, {kBidButton.x, 14},
                            Color::Rgb(0x607D8B));
    points->Text().shadow = false;
    return button;
}
}  // namespace

BidSelection::BidSelection(int HighestBid, std::string highestText, std::function<void(int)> onChoice)
    : Node("BidSelection"), HighestBid_(HighestBid), onChoice_(std::move(onChoice)) {
    Inst = this;
    // The box takes the user's whole attention: an open trick history goes first.
    if (RoundHistory::Inst) RoundHistory::Inst->Close();
    size = {kLogicalWidth, kLogicalHeight};
    _blurBG = AddBackdrop(*this);
    _blurBG->Image().tint.a = 0;
    _blurBG->size.y = kLogicalHeight / 2 + 184 - 22;  // down to the top of the user's hand
    _blurBG->position.y = kLogicalHeight / 2 - _blurBG->size.y / 2;
    _rect = AddPanel(*this, "_rect", kBox);
    _rect->position = kBoxAt;
    _rect->scale = {0, 0};
    Node* title = AddLabel(*_rect, "title", "Your Bid", 26, {0, 137}, {400, 30}, look::kGold);
    title->Text().bold = true;
    // It names the highest bidder: a long name is fitted.
    AddFittedLabel(*_rect, "highest", highestText, {look::kSmall, 12}, {0, 110}, {kBox.x - 60, 22},
                   Color::Rgb(0xCFD8DC));

    const std::array<int, 27>& points = GS::Inst ? GS::Inst->_tableInfo.points : kContractPoints;
    for (int bid = 0; bid < 25; ++bid) {
        const Vec2 at{kGridX + float(bid % 5 - 2) * kColumn, kGridTop - float(bid / 5) * kRow};
        bidList[std::size_t(bid)] =
            AddBidButton(*_rect, bid, at, points[std::size_t(bid)], [this, bid] { OnClickBid(bid); });
        // Only a higher bid can be offered.
        bidList[std::size_t(bid)]->active = bid > HighestBid;
    }
    auto click = [this](const std::string& id) { OnClickBtn(id); };
    const float middle = kGridTop - 2 * kRow;
    passBtn = AddButton(*_rect, "pass", "Pass", {kSideX, middle + 36}, {190, 50}, look::kButtonQuiet, click);
    misereBtn =
        AddButton(*_rect, "misere", "Misère…", {kSideX, middle - 36}, {190, 50}, Color::Rgb(0x6A1B9A), click);
    misereBtn->Button().interactable = MisereAllowed();

    misereBtnOption = _rect->AddChild("misereBtnOption");
    misereBtnOption->size = kBox;
    Node* bg = misereBtnOption->AddChild("bg");  // a tap beside the choices hides them
    bg->size = kBox;
    bg->Image().tint = Color{0, 0, 0, 0.55f};
    bg->Image().cornerRadius = 24;
    bg->Button().id = "bg";
    bg->Button().onClick = [this] { OnClickBtn("bg"); };
    bg->Focus().press = [] { return KeyPress::None; };  // Escape does what a tap beside does
    Node* box = AddPanel(*misereBtnOption, "box", {440, 220});
    box->Image().tint = look::kPanelEdge;
    AddLabel(*box, "title", "Take no trick at all", look::kBody, {0, 70}, {400, 30}, look::kGold)
        ->Text()
        .bold = true;
    AddButton(*box, "playMisere", "Misère · " + std::to_string(points[kMisere]), {0, 8}, {320, 54},
              Color::Rgb(0x6A1B9A), click);
    AddButton(*box, "playOpenMisere", "Open Misère · " + std::to_string(points[kOpenMisere]), {0, -62},
              {320, 54}, Color::Rgb(0x4A148C), click);
    misereBtnOption->active = false;

    _rect->DOScale({1, 1}, 0.3).SetEase(Ease::OutBack);
    _blurBG->DOFade(kDim, 0.3);
    Runtime::Get().PushScreen(this, "BidSelection", [this] { OnClickBtn("bg"); });
    Runtime::Get().Keys().SetDigitHandler(this,
                                          [this](int digit, Node* focused) { return Digit(digit, focused); });
}

// The number keys read a bid as it is said: 6 to 9 and 0 (ten) go to the row of that many tricks,
// then 1 to 5 bid the row's K, C, F, L or NT. With the focus off the grid, the lowest row open.
DigitAnswer BidSelection::Digit(int digit, Node* focused) const {
    const std::vector<int> offered = Offered();
    if (offered.empty()) return {};
    const auto isOffered = [&](int bid) {
        return std::find(offered.begin(), offered.end(), bid) != offered.end();
    };
    if (digit == 0 || digit >= 6) {
        const int row = digit == 0 ? 4 : digit - 6;
        for (int bid = row * 5; bid < row * 5 + 5; ++bid)
            if (isOffered(bid)) return {bidList[std::size_t(bid)], false};
        return {};
    }
    int row = offered.front() / 5;
    for (int bid = 0; bid < 25; ++bid)
        if (focused == bidList[std::size_t(bid)]) row = bid / 5;
    const int bid = row * 5 + digit - 1;
    return isOffered(bid) ? DigitAnswer{bidList[std::size_t(bid)], true} : DigitAnswer{};
}

BidSelection::~BidSelection() {
    if (Inst == this) Inst = nullptr;
}

std::vector<int> BidSelection::Offered() const {
    std::vector<int> offered;
    for (int bid = 0; bid < 25; ++bid)
        if (bidList[std::size_t(bid)]->active) offered.push_back(bid);
    return offered;
}

bool BidSelection::MisereAllowed() const {
    return HighestBid_ < kMisere;
}

void BidSelection::OnClickBid(int bidNo) {
    if (chosen_ || bidNo < 0 || bidNo > 24 || !bidList[std::size_t(bidNo)]->active) return;
    if (GS::Inst) GS::Inst->PlaySFX(0);
    LogInfo("SELEECT:" + std::string(BidLetter(bidNo)));
    Choice(bidNo);
}

void BidSelection::OnClickBtn(const std::string& id) {
    if (chosen_) return;
    if (GS::Inst) GS::Inst->PlaySFX(0);
    if (id == "pass") {
        Choice(kPass);
    } else if (id == "misere") {
        if (MisereAllowed()) misereBtnOption->active = true;
    } else if (id == "bg") {
        misereBtnOption->active = false;
    } else if (id == "playMisere" && MisereAllowed()) {
        Choice(kMisere);
    } else if (id == "playOpenMisere" && MisereAllowed()) {
        Choice(kOpenMisere);
    }
}

void BidSelection::Choose(int bid) {
    if (bid == kPass) {
        OnClickBtn("pass");
    } else if (IsMisereBid(bid)) {
        OnClickBtn("misere");
        OnClickBtn(bid == kMisere ? "playMisere" : "playOpenMisere");
    } else {
        OnClickBid(bid);
    }
}

void BidSelection::Choice(int bid) {
    // One choice: whatever is tapped while the box closes is not a second bid.
    chosen_ = true;
    Close();
    if (auto fn = onChoice_) fn(bid);
}

void BidSelection::Close() {
    Runtime::Get().RemoveScreen(this);
    if (Inst == this) Inst = nullptr;
    OpacityGroup().interactable = false;
    _rect->KillTweens();
    _blurBG->DOFade(0, 0.2);
    _rect->DOScale({0, 0}, 0.2).SetEase(Ease::InBack).OnComplete([this] { Destroy(); });
}

}  // namespace fh
