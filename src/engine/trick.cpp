#include "engine/trick.h"

namespace fh {

namespace {

// The winner rule as one ranking: the joker; the jack of L (red trumps) or K (black trumps); the
// other jack of the colour; trumps by value; the led suit by value. Other cards cannot win.
// Written as selections rather than branches: which card wins is anybody's guess.
int TrickRank(const CARD& c, CardType led, CardType Joker, bool isRedJoker, bool isBlackJoker) {
    const CardType t = c.card_type;
    const bool jack = c.card_value == kJackValue;
    const bool highBower = jack & ((isRedJoker & (t == CardType::L)) | (isBlackJoker & (t == CardType::K)));
    const bool lowBower = jack & ((isRedJoker & (t == CardType::S)) | (isBlackJoker & (t == CardType::F)));
    int rank = t == led ? 100 + c.card_value : 0;
    rank = t == Joker ? 200 + c.card_value : rank;
    rank = lowBower ? 800 : rank;
    rank = highBower ? 900 : rank;
    return c.isJoker() ? 1000 : rank;
}

}  // namespace

int GetHandWinnerIndex(std::span<const CARD> trick, CardType Joker, bool isRedJoker, bool isBlackJoker) {
    if (trick.empty()) return -1;
    const CardType led = trick[0].card_type;
    int best = 0, bestRank = -1;
    for (int i = 0; i < int(trick.size()); ++i) {
        const int rank = TrickRank(trick[i], led, Joker, isRedJoker, isBlackJoker);
        const bool better = rank >= bestRank;  // a later card wins a tie of values
        best = better ? i : best;
        bestRank = better ? rank : bestRank;
    }
    return trick[best]._deckindex;
}

bool IsPlayable(const CardList& hand, std::span<const CARD> trick, CardType Joker, const CARD& card) {
    const int at = hand.find(card);
    return at >= 0 && ((PlayableMask(hand, trick, Joker) >> at) & 1u) != 0;
}

}  // namespace fh
