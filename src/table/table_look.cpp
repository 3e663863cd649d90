/*
 * Turns cards and bids into the texts and pictures the table draws, and builds its chips and
 * badges. Bids 0 to 24 are five denominations on each of five trick levels, so the remainder by 5
 * gives the denomination and the quotient gives the level. Pictures come from GS and are empty
 * while it does not exist.
 */
#include "table/table_look.h"

#include "core/gs.h"
#include "engine/bid.h"

namespace fh::table {

const char* SuitSymbol(CardType suit) {
    switch (suit) {
        case CardType::S:
            return "♦";
        case CardType::F:
            return "♣";
        case CardType::L:
            return "♥";
        case CardType::K:
            return "♠";
        case CardType::N:
            break;
    }
    // Reached for N, and for a value that matches no enumerator.
    return "★";
}

bool IsRedSymbol(CardType suit) {
    return suit == CardType::S || suit == CardType::L;
}

CardType BidSuit(int bid) {
    // Without this test 25 would come out as K, since 25 % 5 is 0.
    if (bid < 0 || bid > 24) return CardType::N;
    switch (bid % 5) {
        case 0:
            return CardType::K;
        case 1:
            return CardType::S;
        case 2:
            return CardType::F;
        case 3:
            return CardType::L;
        default:
            return CardType::N;
    }
}

// The named bids are matched before the range test. Bid 8 gives 6 + 1 = 7 tricks and remainder 3,
// so "7♥"; bid 19 gives 6 + 3 = 9 and remainder 4, so "9NT".
std::string BidText(int bid) {
    if (bid == kPass) return "Pass";
    if (bid == kMisere) return "Misère";
    if (bid == kOpenMisere) return "Open Misère";
    if (bid < 0 || bid > 24) return "?";
    const std::string tricks = std::to_string(6 + bid / 5);
    return bid % 5 == 4 ? tricks + "NT" : tricks + SuitSymbol(BidSuit(bid));
}

std::string CardLabel(const CARD& card) {
    if (card.isJoker()) return "Joker";
    static const char* const kRanks[] = {"J", "Q", "K", "A"};
    // Values from kJackValue to kAceValue index the letters, so kJackValue + 1 is "Q"; others
    // print as numbers.
    const std::string rank = card.card_value >= kJackValue && card.card_value <= kAceValue
                                 ? kRanks[card.card_value - kJackValue]
                                 : std::to_string(card.card_value);
    return rank + SuitSymbol(card.card_type);
}

// The match is by name, so a picture must be named exactly as CardName writes the card; otherwise
// the result is empty.
Picture CardFace(const CARD& card) {
    if (!GS::Inst) return {};
    const std::string name = CardName(card);
    for (const Picture& p : GS::Inst->OriginalCard)
        if (p.Name() == name) return p;
    return {};
}

Picture CardBack() {
    return GS::Inst ? GS::Inst->TableDeck : Picture{};
}

// A radius of half the side turns each square into a circle: at diameter 50 the ring is 36 wide
// with radius 18, the core 28 with radius 14.
Node* AddChip(Node& parent, const std::string& name, float diameter) {
    Node* chip = parent.AddChild(name);
    chip->size = {diameter, diameter};
    chip->Image().tint = Color::Rgb(0xB71C1C);
    chip->Image().cornerRadius = diameter / 2;
    Node* ring = chip->AddChild("ring");
    ring->size = {diameter * 0.72f, diameter * 0.72f};
    ring->Image().tint = Color::Rgb(0xFFFFFF);
    ring->Image().cornerRadius = diameter * 0.36f;
    Node* core = chip->AddChild("core");
    core->size = {diameter * 0.56f, diameter * 0.56f};
    core->Image().tint = look::kGold;
    core->Image().cornerRadius = diameter * 0.28f;
    return chip;
}

Node* AddBadge(Node& parent, const std::string& name, const std::string& text, Vec2 at, Vec2 size, Color fill,
               Color textColor, float textSize) {
    Node* badge = parent.AddChild(name);
    badge->position = at;
    badge->size = size;
    badge->Image().tint = fill;
    badge->Image().cornerRadius = size.y / 2;
    badge->Text().text = text;
    badge->Text().size = textSize;
    badge->Text().color = textColor;
    badge->Text().bold = true;
    badge->Text().shadow = false;
    return badge;
}

}  // namespace fh::table
