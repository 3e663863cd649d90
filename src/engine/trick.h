#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "engine/card_list.h"

namespace fh {

// The cards of a trick in play order; entry 0 is the led card. Each card's _deckindex is the
// seat that played it. Four slots always exist, so the scans below run a fixed length.
using TrickCards = CardArray<4>;

// The trick in play.
struct Trick {
    TrickCards DeckCardlist;
    std::int8_t highAt = -1;  // the position of the marked card (isHigh), -1 while empty
    std::int8_t leader = -1;
    std::uint8_t ledMask = 0;     // seats that still held cards when the trick was led
    std::uint8_t playedMask = 0;  // seats that have played to it

    int size() const { return DeckCardlist.size(); }
    bool empty() const { return DeckCardlist.empty(); }
    // Complete once every seat that held cards at the lead has played: a misère partner who
    // has laid down its hand is never waited for, not even on the last trick.
    bool complete() const { return !empty() && (playedMask & ledMask) == ledMask; }
};

// The position of the trick's marked card, or -1 for an empty trick. Which card is marked is
// anybody's guess, so the slots are read without branching.
inline int HighCardPosition(const TrickCards& trick) {
    std::uint32_t marked = 0;
    for (int i = 0; i < 4; ++i) marked |= std::uint32_t(trick[i].isHigh) << i;
    marked &= (1u << trick.size()) - 1;
    return std::countr_zero(marked) | -int(marked == 0);
}

// The trick's marked card, or null for an empty trick.
inline const CARD* getTableHighCard(const TrickCards& trick) {
    const int position = HighCardPosition(trick);
    return position >= 0 ? &trick[position] : nullptr;
}

// Appends a just-played card and moves the simple current-winner marker. The marker knows
// neither the joker nor the bowers: suits are printed suits, a joker is suit N.
// Given where the marked card is (-1 for an empty trick), returns where it is afterwards.
inline int updateHighCardList(TrickCards& trick, int markedAt, CARD card, CardType Joker) {
    // Whether the card takes the mark is the play itself, unknowable in advance: no branch on it.
    const int at = trick.size();
    bool high = true;
    if (at > 0) {
        CARD& marked = trick[markedAt & 3];
        const bool sameSuit = card.card_type == marked.card_type;
        high = (sameSuit & (card.card_value >= marked.card_value)) | (!sameSuit & (card.card_type == Joker));
        marked.isHigh = marked.isHigh & !high;
    }
    card.isHigh = high;
    trick.push_back(card);
    return markedAt ^ (-int(high) & (markedAt ^ at));
}

inline void updateHighCardList(TrickCards& trick, CARD card, CardType Joker) {
    updateHighCardList(trick, HighCardPosition(trick), card, Joker);
}

inline void updateHighCardList(Trick& trick, CARD card, CardType Joker) {
    trick.highAt = std::int8_t(updateHighCardList(trick.DeckCardlist, trick.highAt, card, Joker));
}

// The winner rule settled for one contract: each card's rank by its key (suit code + 1) * 16 +
// value, when it is of the led suit and when it is not. The joker, then the jack of L (red
// trumps) or K (black trumps), then the other jack of the colour, then trumps by value, then the
// led suit by value; other cards cannot win.
struct TrickRanking {
    // [key] for a card not of the led suit, [80 + key] for one of the led suit.
    std::array<std::uint8_t, 160> rank{};
};
TrickRanking MakeTrickRanking(CardType Joker, bool isRedJoker, bool isBlackJoker);
// The ranking of a contract in this trump (N: no trumps), where the trump's colour makes the bowers.
const TrickRanking& TrickRankingOf(CardType Joker);

// The winning seat (the _deckindex of the winning card).
int GetHandWinnerIndex(const TrickCards& trick, const TrickRanking& ranking);
int GetHandWinnerIndex(const TrickCards& trick, CardType Joker, bool isRedJoker, bool isBlackJoker);

// The follow-suit rule: follow the led suit if you can; void in a led trump, the joker must go.
// A jack keeps its printed suit here.
bool IsPlayable(const CardList& hand, const TrickCards& trick, CardType Joker, const CARD& card);

// Positions (CardList::at) of the cards the hand may play. Asked at every card played.
inline std::uint32_t PlayableMask(const CardList& hand, const TrickCards& trick, CardType Joker) {
    if (trick.empty()) return hand.held();
    // Following or not depends on the deal: the masks are picked, not branched on.
    const CardType led = trick[0].isJoker() ? Joker : trick[0].card_type;
    const std::uint32_t ledCards = hand.suitMask(led);
    const std::uint32_t joker = hand.suitMask(CardType::N);
    const std::uint32_t voidCards = ((led == Joker) & (joker != 0)) ? joker : hand.held();
    return ledCards != 0 ? ledCards : voidCards;
}

}  // namespace fh
