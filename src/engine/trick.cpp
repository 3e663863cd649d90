#include "engine/trick.h"

#include <algorithm>

namespace fh {

TrickRanking MakeTrickRanking(CardType Joker, bool isRedJoker, bool isBlackJoker) {
    TrickRanking ranking;
    for (int code = 0; code < 5; ++code) {
        const CardType t = CardType(code - 1);
        for (int v = 0; v < 16; ++v) {
            const bool jack = v == kJackValue;
            int rank = 0;  // led: 20 + value; trumps: 40 + value; low bower 60; high bower 61; joker 62
            if (v == kJokerValue) {
                rank = 62;  // a led joker given the trump suit is still the joker
            } else if (jack && ((isRedJoker && t == CardType::L) || (isBlackJoker && t == CardType::K))) {
                rank = 61;
            } else if (jack && ((isRedJoker && t == CardType::S) || (isBlackJoker && t == CardType::F))) {
                rank = 60;
            } else if (t == Joker) {
                rank = 40 + v;
            }
            ranking.rank[code * 16 + v] = std::uint8_t(rank);
            ranking.rank[80 + code * 16 + v] = std::uint8_t(rank != 0 ? rank : 20 + v);
        }
    }
    return ranking;
}

const TrickRanking& TrickRankingOf(CardType Joker) {
    // Settled once for the five trumps: a contract settles every hand.
    static const std::array<TrickRanking, 5> rankings = [] {
        std::array<TrickRanking, 5> r;
        for (int code = 0; code < 5; ++code) {
            const CardType t = CardType(code - 1);
            r[code] = MakeTrickRanking(t, IsRedSuit(t), IsBlackSuit(t));
        }
        return r;
    }();
    return rankings[unsigned(int(Joker) + 1) % 5u];
}

int GetHandWinnerIndex(const TrickCards& trick, const TrickRanking& ranking) {
    if (trick.empty()) return -1;
    const CardType led = trick[0].card_type;
    // Rank and slot in one number: the highest wins, and of equal ranks the later card.
    int best = 0;
    for (int i = 0; i < 4; ++i) {
        const CARD& c = trick[i];
        const int key = (int(c.card_type) + 1) * 16 + (c.card_value & 15);
        const int rank = ranking.rank[(c.card_type == led) * 80 + key];
        best = std::max(best, (i < trick.size() ? rank : 0) * 4 + i);
    }
    return trick[best & 3]._deckindex;
}

int GetHandWinnerIndex(const TrickCards& trick, CardType Joker, bool isRedJoker, bool isBlackJoker) {
    return GetHandWinnerIndex(trick, MakeTrickRanking(Joker, isRedJoker, isBlackJoker));
}

bool IsPlayable(const CardList& hand, const TrickCards& trick, CardType Joker, const CARD& card) {
    const int at = hand.find(card);
    return at >= 0 && ((PlayableMask(hand, trick, Joker) >> at) & 1u) != 0;
}

}  // namespace fh
