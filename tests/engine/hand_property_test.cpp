// Many seeded robot hands, checked at every step against rules restated independently here.
#include <gtest/gtest.h>

#include <bitset>

#include "engine/game.h"
#include "engine/hand.h"
#include "robots/robot_move.h"

namespace fh {
namespace {

// A distinct small number per physical card (a led joker may carry the trump suit).
int CardKey(const CARD& c) {
    return c.isJoker() ? 0 : (int(c.card_type) + 1) * 16 + c.card_value;
}

// Every card of the deck is exactly once in a hand, the trick, a finished trick, the discards,
// the misère partner's laid-down hand or the kitty still on the table.
void ExpectAllCardsAccountedFor(const Hand& hand) {
    std::bitset<5 * 16> seen;
    int count = 0;
    const auto add = [&](const CARD& c) {
        const int i = CardKey(c);
        ASSERT_FALSE(seen[i]) << CardName(c) << " twice";
        seen[i] = true;
        ++count;
    };
    for (int s = 0; s < 4; ++s)
        for (const CARD& c : hand.player_cards(s)) add(c);
    for (const CARD& c : hand.DeckCardlist()) add(c);
    for (const TrickRecord& t : hand.tricks())
        for (const CARD& c : t.plays) add(c);
    for (const CARD& c : hand.discards()) add(c);
    for (const CARD& c : hand.droppedCards()) add(c);
    if (!hand.hasContract())
        for (const CARD& c : hand.kitty()) add(c);
    EXPECT_EQ(count, kDeckSize);
}

// The follow-suit rule restated: follow the led suit (a led joker asks for trumps); void in a
// led trump, the joker must go; otherwise anything.
bool Legal(const CardList& held, std::span<const CARD> trick, CardType trump, const CARD& card) {
    if (trick.empty()) return true;
    const CardType led = trick[0].card_value == kJokerValue ? trump : trick[0].card_type;
    bool holdsLed = false, holdsJoker = false;
    for (const CARD& c : held) {
        holdsLed = holdsLed || c.card_type == led;
        holdsJoker = holdsJoker || c.card_type == CardType::N;
    }
    if (holdsLed) return card.card_type == led;
    if (led == trump && holdsJoker) return card.card_type == CardType::N;
    return true;
}

ScorePair ExpectedScore(const Hand& hand) {
    int us = hand.handCount(0) + hand.handCount(2), them = hand.handCount(1) + hand.handCount(3);
    const bool usContract = hand.HighestBidderId() % 2 == 0;
    const int own = usContract ? us : them, other = usContract ? them : us;
    const int value = kDefaultPoints[hand.HighestBid()];
    const int contractors =
        hand.misere() ? (own == 0 ? value : -value) : (own >= hand.contractBid() ? value : -value);
    const int defenders = hand.misere() ? 0 : 10 * other;
    return usContract ? ScorePair{contractors, defenders} : ScorePair{defenders, contractors};
}

TEST(HandProperty, SeededRobotHandsKeepEveryRuleAtEveryStep) {
    constexpr int kHands = 10000;
    Random random(20240601);
    Deck deck = MakeDeck();
    int bidder = -1, redeals = 0, miseres = 0, earlyEnds = 0;
    for (int h = 0; h < kHands; ++h) {
        ShuffleList(std::span<CARD>(deck), random);
        bidder = NextBidder(bidder);
        Hand hand(deck, bidder);
        while (!hand.over()) {
            ExpectAllCardsAccountedFor(hand);
            const int seat = hand.SeatToAct();
            ASSERT_GE(seat, 0);
            ASSERT_FALSE(hand.player_cards(seat).empty()) << "a seat without cards is asked to act";

            // A move by another seat is refused and leaves the turn where it was.
            const Move wrong = Move::MakeBid((seat + 1) % 4, kPass);
            ASSERT_NE(hand.Apply(wrong).result(), MoveResult::Ok);
            ASSERT_EQ(hand.SeatToAct(), seat);

            const Move move = ChooseRobotMove(hand, random);
            const CardList held = hand.player_cards(seat);
            const CardArray<4> trickBefore = hand.trick().DeckCardlist;
            if (move.kind == Move::Kind::Play) {
                ASSERT_GE(held.find(move.card), 0);
                ASSERT_TRUE(Legal(held, trickBefore, hand.Joker(), move.card)) << CardName(move.card);
            }
            const MoveOutcome out = hand.Apply(move);
            ASSERT_TRUE(out.ok()) << ToString(out.result());
            if (out.trickComplete()) {
                const TrickRecord& t = hand.tricks().back();
                EXPECT_EQ(t.plays.size(), hand.misere_partner_dropped() ? 3 : 4);
                if (!out.handScored()) {
                    EXPECT_EQ(hand.SeatToAct(), t.winner);
                }
            }
            if (out.misereFailed()) {
                // The hands are put away unplayed; what was held just before is all that is missing.
                int remaining = 0;
                for (int s = 0; s < 4; ++s) remaining += hand.player_cards(s).size();
                EXPECT_EQ(remaining, 0);
            } else if (!out.redeal()) {
                ExpectAllCardsAccountedFor(hand);
            }
        }

        const auto bids = hand.bids();
        const bool fourOpeningPasses = bids.size() >= 4 && bids[0].bid == kPass && bids[1].bid == kPass &&
                                       bids[2].bid == kPass && bids[3].bid == kPass;
        if (hand.phase() == Phase::Redeal) {
            ++redeals;
            EXPECT_TRUE(fourOpeningPasses);
            EXPECT_EQ(bids.size(), 4u);
            continue;
        }
        EXPECT_FALSE(fourOpeningPasses);
        ASSERT_EQ(hand.phase(), Phase::Scored);
        const int tricks = int(hand.tricks().size());
        if (hand.misere()) {
            ++miseres;
            const bool lost = hand.tricks().back().winner == hand.HighestBidderId();
            EXPECT_EQ(hand.misereFailed(), lost);
            if (lost) ++earlyEnds;
            EXPECT_TRUE(tricks == 10 || lost);
            for (int t = 0; t + 1 < tricks; ++t) EXPECT_NE(hand.tricks()[t].winner, hand.HighestBidderId());
        } else {
            EXPECT_EQ(tricks, 10);
        }
        int taken = 0;
        for (int s = 0; s < 4; ++s) taken += hand.handCount(s);
        EXPECT_EQ(taken, tricks);
        EXPECT_EQ(hand.score(), ExpectedScore(hand));
        if (::testing::Test::HasFailure()) FAIL() << "hand " << h;
    }
    // The run must have seen every kind of ending.
    EXPECT_GT(redeals, 0);
    EXPECT_GT(miseres, 0);
    EXPECT_GT(earlyEnds, 0);
}

}  // namespace
}  // namespace fh
