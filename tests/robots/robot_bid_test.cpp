/*
 * Checks the robot's bidding in two stages: CountBidCards sums up a hand and its partner's, and
 * RoboSelectBid turns those counts, the round and the highest bid so far into a bid or a pass. The
 * first test feeds made-up counts straight to the second stage, the next goes from named cards
 * through both stages, and the last compares two ways of counting over shuffled deals.
 */
#include "robots/robot_bid.h"

#include <gtest/gtest.h>

#include "engine/bid.h"
#include "engine/deal_helpers.h"
#include "engine/hand.h"

namespace fh {
namespace {

// The defaults of 3 and 4 keep a row clear of the misère bids. A row that wants one passes its own
// last two numbers: 0 and 0 for Open Misère, 0 and 2 for Misère.
BidCounts Counts(int nS, int nF, int nL, int nK, int redHigh, int blackHigh, int high, int ownJ = 3,
                 int ownT = 4) {
    return BidCounts{nS, nF, nL, nK, redHigh, blackHigh, high, ownJ, ownT};
}

TEST(RoboSelectBid, LaddersByRound) {
    struct Case {
        const char* why;
        BidCounts counts;
        // highestBid is kPass while nobody has bid; bid is the expected answer.
        int round, highestBid, bid;
    };
    // Suit and no-trump bids are numbered five to a level, starting from six: 6 K is 0, 6 L is 3,
    // 6 NT is 4, 7 K is 5, 8 L is 13 and 9 NT is 19. A bid must be above the highest one. With six
    // K and three red highs in round 1, 6 K (0) cannot beat a 2, so the seven ladder is tried and
    // gives 5. In round 2, 7 K (5) against a 5 passes, but against a 6 the eight ladder gives 10.
    const Case cases[] = {
        {"6 K on six K and two red highs", Counts(0, 0, 0, 6, 2, 0, 2), 1, kPass, 0},
        {"the later test wins: 6 L over 6 K", Counts(0, 0, 5, 5, 2, 2, 4), 1, kPass, 3},
        {"eleven high cards: 6 NT", Counts(0, 0, 5, 5, 2, 2, 11), 1, kPass, 4},
        {"red highs at the threshold do not count", Counts(0, 0, 0, 6, 1, 0, 2), 1, kPass, kPass},
        {"no tens: Open Misère", Counts(2, 3, 3, 2, 0, 0, 0, 0, 0), 1, kPass, kOpenMisere},
        {"tens but nothing higher: Misère", Counts(2, 3, 3, 2, 0, 0, 0, 0, 2), 1, kPass, kMisere},
        {"a suit test beats the misère start", Counts(0, 0, 0, 6, 2, 0, 2, 0, 0), 1, kPass, 0},
        {"Open Misère over a Misère", Counts(2, 3, 3, 2, 0, 0, 0, 0, 0), 1, kMisere, kOpenMisere},
        {"outbid: the seven ladder holds nothing, pass", Counts(0, 0, 0, 5, 2, 0, 2), 1, 2, kPass},
        {"outbid: the seven ladder raises to 7 K", Counts(0, 0, 0, 6, 3, 0, 2), 1, 2, 5},
        {"round 2: 7 C", Counts(6, 0, 0, 0, 0, 3, 2), 2, 4, 6},
        {"round 2: equal to the highest bid passes", Counts(0, 0, 0, 7, 4, 0, 2), 2, 5, kPass},
        {"round 2: outbid tries the eight ladder", Counts(0, 0, 0, 7, 4, 0, 2), 2, 6, 10},
        {"round 3: 8 L", Counts(0, 0, 7, 0, 0, 4, 2), 3, 9, 13},
        {"round 3: outbid, nine no trumps", Counts(0, 0, 0, 0, 0, 0, 19), 3, 15, 19},
        {"round 3: outbid with no long suit drops to a pass", Counts(0, 0, 7, 0, 0, 4, 2), 3, 14, kPass},
        {"round 3: long K with five red highs", Counts(0, 0, 0, 8, 5, 0, 2), 3, 12, kPass},
        {"round 4: always pass", Counts(0, 0, 0, 7, 5, 0, 19), 4, kPass, kPass},
    };
    for (const Case& c : cases) EXPECT_EQ(RoboSelectBid(c.counts, c.round, c.highestBid), c.bid) << c.why;
}

// Each hand has three K, which makes six; S is three and two, which makes five. The high cards are
// S_13 and the partner's L_14. The own counts see only S_13, as the partner's K_10 and L_14 are
// left out.
TEST(RoboSelectBid, CountsPartnersHandAndTheJokerOnBothColours) {
    const CardList own =
        testing::HandOf({"K_5", "K_6", "K_7", "S_13", "S_4", "S_5", "F_5", "F_6", "L_4", "L_5"});
    const CardList partner =
        testing::HandOf({"K_8", "K_9", "K_10", "L_14", "S_6", "F_7", "F_8", "L_6", "L_7", "S_7"});
    const BidCounts n = CountBidCards(own, partner);
    EXPECT_EQ(n.nK, 6);
    EXPECT_EQ(n.nS, 5);
    EXPECT_EQ(n.redHigh, 2);
    EXPECT_EQ(n.blackHigh, 0);
    EXPECT_EQ(n.high, 2);
    EXPECT_EQ(n.ownJ, 1);
    EXPECT_EQ(n.ownT, 1);
    // Six K and two red highs are the counts of the table's first row, so the cards must lead to
    // the same bid, 0.
    EXPECT_EQ(RoboSelectBid(own, partner, 1, kPass), 0);

    // The joker belongs to no suit, so the four suit counts stay at zero; it adds one to each
    // colour but only one to the high cards.
    const CardList jokerOnly = testing::HandOf({"J_15"});
    const BidCounts j = CountBidCards({}, jokerOnly);
    EXPECT_EQ(j.redHigh, 1);
    EXPECT_EQ(j.blackHigh, 1);
    EXPECT_EQ(j.high, 1);
    EXPECT_EQ(j.nS + j.nF + j.nL + j.nK, 0);
    EXPECT_EQ(j.ownJ, 0) << "own counts ignore the partner";
}

// A dealt hand is counted from its keys, any other list card by card: both must agree.
TEST(RoboSelectBid, DealtHandsCountAsTheirCardsDo) {
    Random random(5);
    Deck deck = MakeDeck();
    const auto same = [](const BidCounts& a, const BidCounts& b) {
        return a.nS == b.nS && a.nF == b.nF && a.nL == b.nL && a.nK == b.nK && a.redHigh == b.redHigh &&
               a.blackHigh == b.blackHigh && a.high == b.high && a.ownJ == b.ownJ && a.ownT == b.ownT;
    };
    for (int deal = 0; deal < 200; ++deal) {
        ShuffleList(std::span<CARD>(deck), random);
        const Hand hand(deck, 0);
        for (int seat = 0; seat < 4; ++seat) {
            const CardList& own = hand.player_cards(seat);
            // Partners sit two seats apart, so seat 3 is paired with seat 1.
            const CardList& partner = hand.player_cards((seat + 2) % 4);
            // Shows that the dealt lists do carry keys; without them both sides of the comparison
            // would be counted the same way.
            ASSERT_NE(own.dealtKeys(), 0u);
            // Cards pushed one by one leave the keys at zero, so the copies hold the same cards
            // but are counted card by card.
            CardList ownCopy, partnerCopy;
            for (const CARD& c : own) ownCopy.push_back(c);
            for (const CARD& c : partner) partnerCopy.push_back(c);
            ASSERT_EQ(ownCopy.dealtKeys(), 0u);
            EXPECT_TRUE(same(CountBidCards(own, partner), CountBidCards(ownCopy, partnerCopy)))
                << "deal " << deal << " seat " << seat;
        }
    }
}

}  // namespace
}  // namespace fh
