/*
 * Shows the rules as a strip of pages read from rules.json, with suit symbols and the table's
 * contract values put into the text. `page` is the chosen page, `sb` the strip's position from 0
 * to 1, and `value` the position a drag starts from. Swipes and arrows change `page` and call
 * MoveStrip, which tweens `sb`; a drag in progress sets `sb` directly. Both ways end in ShowStrip,
 * which places and fades the sheets, so the sheets must be built before it runs. `isANim` starts
 * true and holds back drags until the box has opened.
 */
#include "screens/rules_script.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "base/random.h"
#include "core/gs.h"
#include "engine/bid.h"
#include "platform/json_record.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/tween.h"
#include "screens/fit_text.h"

namespace fh {

RulesScript* RulesScript::Inst = nullptr;
std::function<void()> RulesScript::playNow;
std::function<void()> RulesScript::showInterstitialAd;
std::function<const char*(CardType)> RulesScript::suitSymbol;

namespace {
constexpr Vec2 kBox{1040, 620};
constexpr float kPageHeight = 440;
constexpr Vec2 kCard{120, 168};
constexpr float kPageSlide = 0.3f;  // how much of its offset a page is seen to move

std::string Letter(CardType suit) {
    return std::string(1, SuitLetter(suit));
}

// Falls back to the suit's letter when no symbol function is bound or when it returns null for
// this suit.
std::string Symbol(CardType suit) {
    if (auto& symbol = RulesScript::suitSymbol)
        if (const char* s = symbol(suit)) return s;
    return Letter(suit);
}

// A bid as its picture reads: "7♦", "10NT", "Misère".
std::string BidLabel(int bid) {
    // The two misères are tested first because they are named whole, with neither a trick count
    // nor a trump to look up.
    if (bid == kMisere) return "Misère";
    if (bid == kOpenMisere) return "Open Misère";
    const std::string_view letter = BidLetter(bid);
    // No trump has no suit, so its letters stand as they are; any other letter is turned into its
    // suit and then into that suit's symbol.
    const std::string denomination = letter == "NT" ? "NT" : Symbol(TrumpOfLetter(letter));
    return std::to_string(ContractTricks(bid)) + denomination;
}

// CardType::N, which BuildPages passes for misères and no trump, comes out as not red and so gets
// the white label.
bool IsRed(CardType suit) {
    return suit == CardType::S || suit == CardType::L;
}

// Searches the loaded cards by name. Without a GS, or for a name that is not among them, the
// result is an empty Picture, so an unknown name in the page data leaves a card without a face
// instead of stopping the build.
Picture Face(const std::string& name) {
    if (GS::Inst)
        for (const Picture& p : GS::Inst->OriginalCard)
            if (p.Name() == name) return p;
    return {};
}

// Gives an empty array, after a warning, when the resource is missing or does not hold an object
// with a "pages" array. BuildPages then still makes its sheets, from empty objects.
nlohmann::json Pages() {
    auto text = Runtime::Get().GetServices().resources->Text("rules.json");
    nlohmann::json doc = text ? ParseOutsideJson(*text) : nlohmann::json();
    if (doc.is_object() && doc.contains("pages") && doc["pages"].is_array()) return doc["pages"];
    LogWarning("the rules pages cannot be read");
    return nlohmann::json::array();
}

// A missing key, or a value that is not a string, gives an empty string rather than an exception.
std::string StringOf(const nlohmann::json& page, const char* key) {
    auto it = page.find(key);
    return it != page.end() && it->is_string() ? it->get<std::string>() : "";
}
}  // namespace

std::string WithSuitSymbols(std::string text, const std::function<const char*(CardType)>& symbol) {
    for (CardType suit : {CardType::S, CardType::F, CardType::L, CardType::K}) {
        const std::string key = std::string("{") + Letter(suit) + "}";
        const char* s = symbol ? symbol(suit) : nullptr;
        const std::string with = s ? s : Letter(suit);
        // The search goes on after the inserted text, so a replacement that itself contained the
        // key could not keep the loop running.
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + with.size()))
            text.replace(at, key.size(), with);
    }
    return text;
}

// Replaces in place, from left to right. For "{P26}" at position 0 the closing brace is at 4, the
// two characters from position 2 are the digits, and all five characters give way to points[26] in
// decimal.
std::string WithContractValues(std::string text, const std::array<int, kBidCount>& points) {
    // "{P26}": the value of bid 26 at this table.
    for (std::size_t at = text.find("{P"); at != std::string::npos; at = text.find("{P", at + 1)) {
        const std::size_t end = text.find('}', at);
        // With no closing brace from here on, no later placeholder can be complete either.
        if (end == std::string::npos) break;
        const std::string digits = text.substr(at + 2, end - at - 2);
        // One or two plain digits keep std::stoi from throwing and the bid from being negative.
        // Anything else stays in the text as written, and the search moves on.
        if (digits.empty() || digits.size() > 2 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int bid = std::stoi(digits);
        // A number beyond the last bid would read outside `points`, so its placeholder is left as
        // it is.
        if (bid >= kBidCount) continue;
        text.replace(at, end - at + 1, std::to_string(points[std::size_t(bid)]));
    }
    return text;
}

RulesScript* RulesScript::Open(Node& layer) {
    return layer.AddChild<RulesScript>();
}

RulesScript::RulesScript() : Popup("RulesScript", Inst, this) {
    _blurBG->Image().tint.a = 0;
    _rect = AddPanel(*this, "_rect", kBox);
    _rect->scale = {0, 0};

    pagesArea = _rect->AddChild("pages");
    pagesArea->position = {0, 10};
    pagesArea->size = {kPageWidth, kPageHeight + 80};
    pagesArea->Pointer().onDragBegin = [this](Vec2 at) {
        // A drag that begins during the opening is ignored to its end, even if the box finishes
        // opening meanwhile, because the move and end handlers test this flag.
        downSeen_ = !isANim;
        if (!downSeen_) return;
        firstPos = at;
        lastPage = page;
        // noOfPage is the index of the last page, so page 2 lies at 2 / 5 = 0.4.
        value = page / noOfPage;
        // A slide still running would go on writing `sb` against the finger.
        rendContainer->KillTweens();
    };
    pagesArea->Pointer().onDragMove = [this](Vec2 at) {
        // The finger's way is scaled to the whole strip: 480 units to the left from page 0 give
        // 480 / (960 * 5) = 0.1, halfway to page 1 at 0.2.
        if (!downSeen_ || isANim) return;
        // The strip follows the finger, never past the first or the last page.
        sb = std::clamp(value - (at.x - firstPos.x) / (kPageWidth * noOfPage), 0.f, 1.f);
        ShowStrip();
    };
    pagesArea->Pointer().onDragEnd = [this](Vec2 at) {
        // The exchange clears the flag while testing it, so a drag end is acted on at most once
        // for a drag begin.
        if (!std::exchange(downSeen_, false) || isANim) return;
        secondPos = at;
        resultPos = secondPos - firstPos;
        const float dx = resultPos.x;
        // A move to the left is negative and leads to the next page. The limits are strict: a
        // swipe of exactly 150 units turns nothing.
        if (dx < -kSwipe && page < noOfPage) page += 1;
        if (dx > kSwipe && page > 0) page -= 1;
        // Called even when the page has not changed, so that a short drag slides back to where it
        // started.
        MoveStrip();
    };
    rendContainer = pagesArea->AddChild("rendContainer");
    BuildPages();

    auto click = [this](const std::string& id) { OnHelpBtnClick(id); };
    AddRoundButton(*_rect, "back", "‹", {-kBox.x / 2 + 10, 10}, 64, click, {look::kButtonQuiet, {}, 40, 4});
    AddRoundButton(*_rect, "next", "›", {kBox.x / 2 - 10, 10}, 64, click, {look::kButtonQuiet, {}, 40, 4});
    // Away from the lobby "play" has nothing to start: it looks as quiet as it is.
    const bool atTable = GS::Inst && GS::Inst->isPlayingScreen;
    AddButton(*_rect, "play", "Play now", {0, -kBox.y / 2 + 44}, {220, 56},
              atTable ? look::kButtonQuiet : look::kButton, click);

    Node* dots = _rect->AddChild("Rounds");
    dots->position = {0, -kBox.y / 2 + 96};
    // The loop includes noOfPage itself: 5 gives six dots, from x = -65 to x = 65.
    for (int i = 0; i <= int(noOfPage); ++i) {
        Node* dot = dots->AddChild("dot_" + std::to_string(i));
        dot->position = {(float(i) - noOfPage / 2) * 26, 0};
        dot->size = {14, 14};
        dot->Image().cornerRadius = 7;
        Rounds.push_back(dot);
    }
    ColourDots();

    // The close button sits on the box's corner and moves on its own.
    closeBtn = AddRoundButton(*this, "close", "✕", {kBox.x / 2 - 14, kBox.y / 2 - 14}, 56, click,
                              {Color::Rgb(0xB23A3A), {}, look::kBody, 0});
    closeBtn->scale = {0, 0};

    // The opening: paging waits for the box.
    _rect->DOScale({1, 1}, 0.4).SetEase(Ease::OutBack).OnComplete([this] { isANim = false; });
    _blurBG->DOFade(look::kBackdrop.a, 0.2);
    closeBtn->DOScale({1, 1}, 1.2).SetEase(Ease::OutBack);
    sb = page / noOfPage;
    ShowStrip();
    // Holds the strip's container at its origin, where page 0 is, for as long as the box is
    // opening.
    OnFrame([this](double) {
        if (isANim) rendContainer->position = {0, 0};
    });
    OpenScreen([this] {
        if (!isANim) OnHelpBtnClick("close");
    });
}

// Makes noOfPage + 1 sheets whatever the document holds: absent pages come out blank and surplus
// ones are ignored. The kinds of art are tested independently, so a page may combine cards, backs,
// bids and the table of values.
void RulesScript::BuildPages() {
    const nlohmann::json pages = Pages();
    const float textW = 520;
    for (int p = 0; p <= int(noOfPage); ++p) {
        const nlohmann::json page = p < int(pages.size()) ? pages[std::size_t(p)] : nlohmann::json::object();
        Node* sheet = rendContainer->AddChild("page_" + std::to_string(p));
        sheet->position = {float(p) * kPageWidth, 0};
        sheet->size = {kPageWidth, kPageHeight};
        Node* title = AddLabel(*sheet, "title", StringOf(page, "title"), look::kTitle,
                               {0, kPageHeight / 2 - 6}, {kPageWidth - 160, 50}, look::kGold);
        title->Text().bold = true;
        const auto& values = GS::Inst ? GS::Inst->_tableInfo.points : kContractPoints;
        Node* text = AddLabel(*sheet, "text",
                              WithContractValues(WithSuitSymbols(StringOf(page, "text"), suitSymbol), values),
                              19, {-kPageWidth / 2 + textW / 2 + 40, -16}, {textW, kPageHeight - 60});
        text->Text().align = HAlign::Left;
        text->Text().valign = VAlign::Top;

        // The pictures on the right.
        const float cx = kPageWidth / 2 - 200;
        Node* art = sheet->AddChild("art");
        art->position = {cx, -10};
        if (auto cards = page.find("cards"); cards != page.end() && cards->is_array()) {
            std::vector<int> grey;
            // "grey" holds positions within "cards", counted from 0, not card names; entries that
            // are not integers are dropped.
            if (auto g = page.find("grey"); g != page.end() && g->is_array())
                for (const auto& i : *g)
                    if (i.is_number_integer()) grey.push_back(i.get<int>());
            const int n = int(cards->size());
            for (int i = 0; i < n; ++i) {
                const std::string name =
                    (*cards)[std::size_t(i)].is_string() ? (*cards)[std::size_t(i)].get<std::string>() : "";
                Node* card = art->AddChild("card_" + name);
                // Fans the cards around the centre. With three, x is -96, 0 and 96, the rotation
                // 8, 0 and -8, and the middle card sits 10 units lower.
                card->position = {(float(i) - float(n - 1) / 2) * 96, (i % 2) * -10.f};
                card->rotation.z = (float(i) - float(n - 1) / 2) * -8;
                card->size = kCard;
                card->Image().picture = Face(name);
                const bool greyed = std::find(grey.begin(), grey.end(), i) != grey.end();
                card->Image().tint = greyed ? Color{0.55f, 0.55f, 0.55f, 1} : Color{1, 1, 1, 1};
            }
        }
        if (auto backs = page.find("back"); backs != page.end() && backs->is_number_integer()) {
            // Keeps the fan between one and five backs: 0 in the page data gives 1, and 9 gives 5.
            const int n = std::clamp(backs->get<int>(), 1, 5);
            Picture back = GS::Inst ? GS::Inst->TableDeck : Picture{};
            for (int i = 0; i < n; ++i) {
                Node* card = art->AddChild("back_" + std::to_string(i));
                card->position = {(float(i) - float(n - 1) / 2) * 40, 0};
                card->rotation.z = (float(i) - float(n - 1) / 2) * -10;
                card->size = kCard;
                card->Image().picture = back;
                // Without a back picture a plain red rounded card stands in for it.
                if (!back) {
                    card->Image().tint = look::kRed;
                    card->Image().cornerRadius = 10;
                }
            }
        }
        if (auto bids = page.find("bids"); bids != page.end() && bids->is_array()) {
            const int n = int(bids->size());
            for (int i = 0; i < n; ++i) {
                const int bid =
                    (*bids)[std::size_t(i)].is_number_integer() ? (*bids)[std::size_t(i)].get<int>() : kPass;
                // Skipped before the index reaches BidLabel or BidLetter. The entry still takes up
                // its row, because the pills are placed by `i`, so a gap shows where it was.
                if (bid < 0 || bid >= kBidCount) continue;
                Node* pill = art->AddChild("bid_" + std::to_string(bid));
                pill->position = {0, (float(n - 1) / 2 - float(i)) * 52};
                pill->size = {200, 42};
                pill->Image().tint = look::kPanelEdge;
                pill->Image().cornerRadius = 21;
                // The comparison comes first so that BidLetter is asked only about bids below
                // kMisere; the rest, like no trump, count as having no suit.
                const CardType suit =
                    bid < kMisere && BidLetter(bid) != "NT" ? TrumpOfLetter(BidLetter(bid)) : CardType::N;
                Node* label = AddLabel(*pill, "label", BidLabel(bid), look::kBody, {0, 0}, {190, 40},
                                       IsRed(suit) ? Color::Rgb(0xFF6B6B) : Color{1, 1, 1, 1});
                label->Text().bold = true;
            }
        }
        if (page.value("points", false)) {
            // The values this table plays for, by tricks and trumps.
            const auto& points = GS::Inst ? GS::Inst->_tableInfo.points : kContractPoints;
            const float cw = 62, rh = 40;
            // The centre of the top left cell. Six columns and six rows, headings included, then
            // run from x = -155 to 155 and from y = 100 down to -100, centred on the art node.
            const float x0 = -2.5f * cw, y0 = 2.5f * rh;
            for (int d = 0; d < 5; ++d) {
                const std::string head = d == 4 ? "NT" : Symbol(TrumpOfLetter(BidLetter(d)));
                AddLabel(*art, "head_" + std::to_string(d), head, look::kBody, {x0 + float(d + 1) * cw, y0},
                         {cw, rh}, look::kGold)
                    ->Text()
                    .bold = true;
            }
            // A row is a trick count from 6 to 10 and a column a denomination, so the index is t *
            // 5 + d: eight tricks in no trump has t = 2 and d = 4 and shows points[14]. This
            // relies on the bids being numbered in that order.
            for (int t = 0; t < 5; ++t) {
                const float y = y0 - float(t + 1) * rh;
                AddLabel(*art, "tricks_" + std::to_string(t + 6), std::to_string(t + 6), look::kBody, {x0, y},
                         {cw, rh}, look::kGold)
                    ->Text()
                    .bold = true;
                for (int d = 0; d < 5; ++d)
                    AddLabel(*art, "value_" + std::to_string(t * 5 + d),
                             std::to_string(points[std::size_t(t * 5 + d)]), look::kSmall + 2,
                             {x0 + float(d + 1) * cw, y}, {cw, rh});
            }
            AddLabel(*art, "misere",
                     "Misère " + std::to_string(points[kMisere]) + " · Open Misère " +
                         std::to_string(points[kOpenMisere]),
                     look::kSmall + 2, {0, y0 - 6.6f * rh}, {380, rh}, look::kGold);
        }
    }
}

// Derives the whole picture from `sb`, so it can be called at any moment. Halfway from page 0 to
// page 1, `sb` is 0.1 and the container stands at -480. Page 1 has its home at 960 and an offset
// of 480, so it is put at 960 - 480 * 0.7 = 624 and seen at 144, which is 0.3 of the offset, with
// an alpha of 1 - 720 / 960 = 0.25.
void RulesScript::ShowStrip() {
    rendContainer->position = {-sb * noOfPage * kPageWidth, 0};
    // Nothing clips the strip, so a page does not travel its whole width out of the box: it slides
    // a third of the way while it fades, and the next one fades in over it.
    for (std::size_t p = 0; p < rendContainer->Children().size(); ++p) {
        Node& sheet = *rendContainer->Children()[p];
        const float home = float(p) * kPageWidth;
        const float offset = home + rendContainer->position.x;  // from the box's centre
        sheet.position.x = home - offset * (1 - kPageSlide);
        // From an offset of 640 on, the alpha below would be 0, so the sheet is switched off
        // altogether.
        sheet.active = 1.5f * std::fabs(offset) < kPageWidth;
        sheet.OpacityGroup().alpha = std::clamp(1 - 1.5f * std::fabs(offset) / kPageWidth, 0.f, 1.f);
    }
}

void RulesScript::ColourDots() {
    for (std::size_t i = 0; i < Rounds.size(); ++i)
        Rounds[i]->Image().tint = roundClr[int(i) == int(page) ? 1 : 0];
}

void RulesScript::MoveStrip() {
    // `value` belongs to `lastPage`: both start at 0 and are set together when a drag begins, so
    // either branch gives the place of `page`. Setting one without the other would send the strip
    // to the wrong page.
    const float to = page == lastPage ? value : page / noOfPage;
    rendContainer->KillTweens();  // a new move replaces the running one
    // Shown as it moves: a frame drawn after the last step must not show the one before it.
    rendContainer->DOValue(sb, to, 0.2, [this](float v) {
        sb = v;
        ShowStrip();
    });
    ColourDots();
}

void RulesScript::OnHelpBtnClick(const std::string& id) {
    GS* gs = GS::Inst;
    if (gs) gs->PlaySFX(0);
    if (id == "play") {
        // Called through a copy, so the function outlives the call even if playNow is rebound or
        // cleared during it.
        if (auto play = playNow) play();
    } else if (id == "close") {
        onCloseScreen();
    } else if (id == "back") {
        if (page > 0) page -= 1;
        MoveStrip();
    } else if (id == "next") {
        if (noOfPage > page) page += 1;
        MoveStrip();
    }
}

void RulesScript::onCloseScreen() {
    if (!BeginClose()) return;
    if (GS::Inst) GS::Inst->PlaySFX(0);
    // Stops the opening tween, which would otherwise work against the shrinking one below.
    _rect->KillTweens();
    _blurBG->DOFade(0, 0.4);
    closeBtn->DOScale({0, 0}, 1.5).SetEase(Ease::OutBack);
    _rect->DOScale({0, 0}, 0.2).SetEase(Ease::InBack).OnComplete([this] {
        // 31 closings in a hundred end with an interstitial.
        const int r = Runtime::Get().GetServices().random->Range(0, 100);
        // `r` runs from 0 to 30 for an advertisement, and an unbound function means none; the
        // screen ends either way.
        if (r <= 30 && showInterstitialAd) showInterstitialAd();
        End();
    });
}

}  // namespace fh
