#include "robots/robot_bid.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/bid.h"
#include "engine/hand.h"

namespace fh {

namespace {

// Each card's share of the five counts that depend on its value, one byte each (redHigh,
// blackHigh, high, ownJ, ownT), by card key (suit code + 1) * 16 + value: a hand is counted with
// one addition per card. The joker (code 0) counts on both colours.
constexpr std::array<std::uint64_t, 80> MakeShares() {
    std::array<std::uint64_t, 80> shares{};
    for (int code = 0; code < 5; ++code) {
        const bool red = code == 0 || code == 1 || code == 3;    // joker, S, L
        const bool black = code == 0 || code == 2 || code == 4;  // joker, F, K
        for (int v = 0; v < 16; ++v) {
            const bool top = v >= 13;
            shares[code * 16 + v] = std::uint64_t(top && red) | std::uint64_t(top && black) << 8 |
                                    std::uint64_t(v >= 12) << 16 | std::uint64_t(v >= 11) << 24 |
                                    std::uint64_t(v >= 10) << 32;
        }
    }
    return shares;
}
constexpr std::array<std::uint64_t, 80> kShares = MakeShares();
constexpr std::uint64_t kSharedLanes = 0xFFFFFF;  // a partner's cards count in the first three only

int KeyOf(const CARD& c) {
    return (int(c.card_type) + 1) * 16 + (c.card_value & 15);
}

// The shares of both hands, in one pass over every position (a position not held adds 0).
std::uint64_t SharesOf(const CardList& own, const CardList& partner) {
    std::uint64_t sum = 0;
    const int used = std::max(own.used(), partner.used());
    for (int p = 0; p < used; ++p) {
        const std::uint64_t ownHeld = -std::uint64_t((own.held() >> p) & 1u);
        const std::uint64_t partnerHeld = -std::uint64_t((partner.held() >> p) & 1u) & kSharedLanes;
        sum += (kShares[KeyOf(own.at(p))] & ownHeld) + (kShares[KeyOf(partner.at(p))] & partnerHeld);
    }
    return sum;
}

int Lane(std::uint64_t sum, int lane) {
    return int((sum >> (8 * lane)) & 0xFF);
}

// Both hands' positions of a suit in one word, own in the low half: one count for the pair.
int CountSuit(const CardList& own, const CardList& partner, CardType suit) {
    return CountBits(own.suitMask(suit) | (partner.suitMask(suit) << 16));
}

bool InWindow(int count, int a) {
    return (count >= a) & (count <= a + 2);
}

// Each suit is paired with the high cards of the other colour.
bool TestK(const BidCounts& n, int a, int t) {
    return InWindow(n.nK, a) & (n.redHigh > t);
}
bool TestS(const BidCounts& n, int a, int t) {
    return InWindow(n.nS, a) & (n.blackHigh > t);
}
bool TestF(const BidCounts& n, int a, int t) {
    return InWindow(n.nF, a) & (n.redHigh > t);
}
bool TestL(const BidCounts& n, int a, int t) {
    return InWindow(n.nL, a) & (n.blackHigh > t);
}
bool HighIn(const BidCounts& n, int lo, int hi) {
    return (n.high >= lo) & (n.high <= hi);
}

// One ladder: every test that holds replaces the choice, so the last one holding wins.
// The suits' bids are level + 0..3 (K, C, F, L), no trumps level + 4.
int Ladder(const BidCounts& n, int choice, int a, int t, int level, int highLo, int highHi) {
    if (TestK(n, a, t)) choice = level + 0;
    if (TestS(n, a, t)) choice = level + 1;
    if (TestF(n, a, t)) choice = level + 2;
    if (TestL(n, a, t)) choice = level + 3;
    if (HighIn(n, highLo, highHi)) choice = level + 4;
    return choice;
}

// Round three's reach for more: long trumps with five high cards, or nine no trumps.
int LongSuitChoice(const BidCounts& n) {
    const auto eightOrNine = [](int count) { return count == 8 || count == 9; };
    if (n.redHigh >= 5 && eightOrNine(n.nK)) return 10;
    if (n.blackHigh >= 5 && eightOrNine(n.nS)) return 11;
    if (n.redHigh >= 5 && eightOrNine(n.nF)) return 12;
    if (n.blackHigh >= 5 && eightOrNine(n.nL)) return 13;
    if (HighIn(n, 18, 20)) return 19;
    return kPass;
}

}  // namespace

BidCounts CountBidCards(const CardList& own, const CardList& partner) {
    const std::uint64_t shares = SharesOf(own, partner);
    BidCounts n;
    n.nS = CountSuit(own, partner, CardType::S);
    n.nF = CountSuit(own, partner, CardType::F);
    n.nL = CountSuit(own, partner, CardType::L);
    n.nK = CountSuit(own, partner, CardType::K);
    n.redHigh = Lane(shares, 0);
    n.blackHigh = Lane(shares, 1);
    n.high = Lane(shares, 2);
    n.ownJ = Lane(shares, 3);
    n.ownT = Lane(shares, 4);
    return n;
}

int RoboSelectBid(const BidCounts& n, int bidRound, int HighestBid) {
    int choice = kPass;
    switch (bidRound) {
        case 1:
            choice = n.ownT == 0 ? kOpenMisere : n.ownJ == 0 ? kMisere : kPass;
            choice = Ladder(n, choice, 5, 1, 0, 10, 12);
            if (HighestBid > choice) choice = Ladder(n, choice, 6, 2, 5, 13, 15);
            break;
        case 2:
            choice = Ladder(n, kPass, 6, 2, 5, 13, 15);
            if (HighestBid > choice) choice = Ladder(n, choice, 7, 3, 10, 16, 18);
            break;
        case 3:
            choice = Ladder(n, kPass, 7, 3, 10, 16, 18);
            if (HighestBid > choice) choice = LongSuitChoice(n);
            break;
        default:
            break;
    }
    if (HighestBid >= choice) return kPass;
    return choice;
}

int RoboSelectBid(const CardList& own, const CardList& partner, int bidRound, int HighestBid) {
    return RoboSelectBid(CountBidCards(own, partner), bidRound, HighestBid);
}

int RoboSelectBid(const Hand& hand, int id) {
    return RoboSelectBid(hand.player_cards(id), hand.player_cards((id + 2) % 4), hand.bidRound(),
                         hand.HighestBid());
}

}  // namespace fh
