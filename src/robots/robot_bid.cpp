#include "robots/robot_bid.h"

#include <array>
#include <bit>
#include <cstdint>

#include "engine/bid.h"
#include "engine/hand.h"

namespace fh {

namespace {

// Each card's share of the counts a robot bids on, six bits a count, by card key (suit code + 1)
// * 16 + value: a hand is counted with one addition per card. Lanes: the four suits, redHigh,
// blackHigh, high, then ownJ and ownT, which count the robot's own cards only. The joker counts
// on both colours. Six bits hold 26, two full hands.
enum Lane { kLaneS, kLaneF, kLaneL, kLaneK, kRedHigh, kBlackHigh, kHigh, kOwnJ, kOwnT };
constexpr int kLaneBits = 6;
constexpr std::uint64_t kSharedLanes = (std::uint64_t(1) << (kLaneBits * kOwnJ)) - 1;

constexpr std::array<std::uint64_t, 80> MakeShares() {
    std::array<std::uint64_t, 80> shares{};
    for (int code = 0; code < 5; ++code) {
        const bool red = code == 0 || code == 1 || code == 3;    // joker, S, L
        const bool black = code == 0 || code == 2 || code == 4;  // joker, F, K
        for (int v = 0; v < 16; ++v) {
            const auto lane = [](int l, bool counts) { return std::uint64_t(counts) << (kLaneBits * l); };
            const bool top = v >= 13;
            shares[code * 16 + v] = lane(kLaneS, code == 1) | lane(kLaneF, code == 2) |
                                    lane(kLaneL, code == 3) | lane(kLaneK, code == 4) |
                                    lane(kRedHigh, top && red) | lane(kBlackHigh, top && black) |
                                    lane(kHigh, v >= 12) | lane(kOwnJ, v >= 11) | lane(kOwnT, v >= 10);
        }
    }
    return shares;
}
constexpr std::array<std::uint64_t, 80> kShares = MakeShares();

// The shares of each set of four neighbouring deck keys (DeckKey), so that a dealt hand adds up
// in fifteen table reads, whatever its cards.
constexpr int kKeyGroups = kDeckKeys / 4;
using GroupShares = std::array<std::array<std::uint64_t, 16>, kKeyGroups>;
constexpr GroupShares MakeGroupShares() {
    GroupShares groups{};
    for (int g = 0; g < kKeyGroups; ++g) {
        for (int bits = 0; bits < 16; ++bits) {
            for (int b = 0; b < 4; ++b) {
                if (((bits >> b) & 1) == 0) continue;
                const int key = 4 * g + b;
                groups[g][bits] += kShares[(key / kKeysPerSuit) * 16 + key % kKeysPerSuit + 4];
            }
        }
    }
    return groups;
}
constexpr GroupShares kGroupShares = MakeGroupShares();

std::uint64_t SharesOf(const CardList& hand) {
    if (const std::uint64_t keys = hand.dealtKeys(); keys != 0) {
        std::uint64_t sum = 0;
        for (int g = 0; g < kKeyGroups; ++g) sum += kGroupShares[g][(keys >> (4 * g)) & 15];
        return sum;
    }
    std::uint64_t sum = 0;
    for (std::uint32_t m = hand.held(); m != 0; m &= m - 1) {
        const CARD& c = hand.at(std::countr_zero(m));
        sum += kShares[(int(c.card_type) + 1) * 16 + (c.card_value & 15)];
    }
    return sum;
}

int LaneOf(std::uint64_t sum, Lane lane) {
    return int((sum >> (kLaneBits * lane)) & ((1u << kLaneBits) - 1));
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
    const std::uint64_t shares = SharesOf(own) + (SharesOf(partner) & kSharedLanes);
    BidCounts n;
    n.nS = LaneOf(shares, kLaneS);
    n.nF = LaneOf(shares, kLaneF);
    n.nL = LaneOf(shares, kLaneL);
    n.nK = LaneOf(shares, kLaneK);
    n.redHigh = LaneOf(shares, kRedHigh);
    n.blackHigh = LaneOf(shares, kBlackHigh);
    n.high = LaneOf(shares, kHigh);
    n.ownJ = LaneOf(shares, kOwnJ);
    n.ownT = LaneOf(shares, kOwnT);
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
