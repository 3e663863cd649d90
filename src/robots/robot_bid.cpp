#include "robots/robot_bid.h"

#include <cstdint>

#include "engine/bid.h"
#include "engine/hand.h"

namespace fh {

namespace {

// The counts of one hand that the partnership shares. The joker counts on both colours.
void CountShared(const CardList& cards, BidCounts& n) {
    const std::uint32_t joker = cards.suitMask(CardType::N);
    const std::uint32_t red = cards.suitMask(CardType::S) | cards.suitMask(CardType::L) | joker;
    const std::uint32_t black = cards.suitMask(CardType::F) | cards.suitMask(CardType::K) | joker;
    const std::uint32_t kingsUp = cards.valuesFrom(13);
    n.nS += CountBits(cards.suitMask(CardType::S));
    n.nF += CountBits(cards.suitMask(CardType::F));
    n.nL += CountBits(cards.suitMask(CardType::L));
    n.nK += CountBits(cards.suitMask(CardType::K));
    n.redHigh += CountBits(kingsUp & red);
    n.blackHigh += CountBits(kingsUp & black);
    n.high += CountBits(cards.valuesFrom(12));
}

bool InWindow(int count, int a) {
    return count >= a && count <= a + 2;
}

// Each suit is paired with the high cards of the other colour.
bool TestK(const BidCounts& n, int a, int t) {
    return InWindow(n.nK, a) && n.redHigh > t;
}
bool TestS(const BidCounts& n, int a, int t) {
    return InWindow(n.nS, a) && n.blackHigh > t;
}
bool TestF(const BidCounts& n, int a, int t) {
    return InWindow(n.nF, a) && n.redHigh > t;
}
bool TestL(const BidCounts& n, int a, int t) {
    return InWindow(n.nL, a) && n.blackHigh > t;
}
bool HighIn(const BidCounts& n, int lo, int hi) {
    return n.high >= lo && n.high <= hi;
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
    BidCounts n;
    CountShared(own, n);
    CountShared(partner, n);
    n.ownJ = CountBits(own.valuesFrom(11));
    n.ownT = CountBits(own.valuesFrom(10));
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
