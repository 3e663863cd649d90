#pragma once
#include <cstdint>
#include <span>

#include "engine/card_list.h"

namespace fh {

// The trick in play. Each card's _deckindex is the seat that played it.
struct Trick {
    CardArray<4> DeckCardlist;  // play order; entry 0 is the led card
    std::int8_t leader = -1;
    std::uint8_t ledMask = 0;     // seats that still held cards when the trick was led
    std::uint8_t playedMask = 0;  // seats that have played to it

    int size() const { return DeckCardlist.size(); }
    bool empty() const { return DeckCardlist.empty(); }
    // Complete once every seat that held cards at the lead has played: a misère partner who
    // has laid down its hand is never waited for, not even on the last trick.
    bool complete() const { return !empty() && (playedMask & ledMask) == ledMask; }
};

// The trick's marked card, or null for an empty trick.
inline const CARD* getTableHighCard(std::span<const CARD> trick) {
    for (const CARD& c : trick)
        if (c.isHigh) return &c;
    return nullptr;
}

// Appends a just-played card and moves the simple current-winner marker. The marker knows
// neither the joker nor the bowers: suits are printed suits, a joker is suit N.
inline void updateHighCardList(CardArray<4>& trick, CARD card, CardType Joker) {
    bool high = true;
    if (const CARD* marked = getTableHighCard(trick)) {
        const bool sameSuit = card.card_type == marked->card_type;
        high = (sameSuit & (card.card_value >= marked->card_value)) | (!sameSuit & (card.card_type == Joker));
    }
    card.isHigh = high;
    for (CARD& c : trick) c.isHigh = c.isHigh & !high;
    trick.push_back(card);
}

// The winning seat: the joker, then the bowers by colour, then the highest trump or led card.
int GetHandWinnerIndex(std::span<const CARD> trick, CardType Joker, bool isRedJoker, bool isBlackJoker);

// The suit to follow: a led joker is read as a card of the trump suit (N with no trumps).
inline CardType LedSuit(std::span<const CARD> trick, CardType Joker) {
    if (trick.empty()) return CardType::N;
    return trick[0].isJoker() ? Joker : trick[0].card_type;
}

// The follow-suit rule: follow the led suit if you can; void in a led trump, the joker must go.
// A jack keeps its printed suit here.
bool IsPlayable(const CardList& hand, std::span<const CARD> trick, CardType Joker, const CARD& card);
// Bit i set: hand[i] may be played. Selections rather than branches: it is asked at every card.
inline std::uint32_t PlayableMask(const CardList& hand, const CardArray<4>& trick, CardType Joker) {
    const std::uint32_t all = hand.held();
    const CardType led = trick[0].isJoker() ? Joker : trick[0].card_type;  // entry 0 exists even when empty
    const std::uint32_t ledCards = hand.suitMask(led);
    const std::uint32_t joker = hand.suitMask(CardType::N);
    const bool jokerMustGo = (led == Joker) & (ledCards == 0) & (joker != 0);
    const std::uint32_t following = jokerMustGo ? joker : (ledCards != 0 ? ledCards : all);
    return trick.empty() ? all : following;
}

inline std::uint32_t PlayableMask(const CardList& hand, std::span<const CARD> trick, CardType Joker) {
    CardArray<4> copy;
    for (std::size_t i = 0; i < trick.size() && i < 4; ++i) copy.push_back(trick[i]);
    return PlayableMask(hand, copy, Joker);
}

}  // namespace fh
