// The trick winner, the marker and the robots' choices checked, over many seeded positions,
// against the rules written out the plain way (loops over the cards, no masks, no tables).
#include <gtest/gtest.h>

#include <vector>

#include "engine/hand.h"
#include "robots/robot_bid.h"
#include "robots/robot_move.h"
#include "robots/robot_play.h"

namespace fh {
namespace {

// Copies the cards in held order, which matters because ties and some plays go to the card held
// last.
std::vector<CARD> Held(const CardList& hand) {
    return std::vector<CARD>(hand.begin(), hand.end());
}

// --- The winner rule, first rule that applies.
int PlainWinner(const std::vector<CARD>& trick, CardType trump, bool red, bool black) {
    // Gives the seat of the first card that fits, as _deckindex holds the seat that played it, or
    // -1 when none does.
    const auto seatOf = [&](auto pred) {
        for (const CARD& c : trick)
            if (pred(c)) return int(c._deckindex);
        return -1;
    };
    if (int s = seatOf([](const CARD& c) { return c.card_value == 15; }); s >= 0) return s;
    const auto jack = [](CardType t) {
        return [t](const CARD& c) { return c.card_value == 11 && c.card_type == t; };
    };
    // The order inside each colour counts: with red on, the L jack beats the S jack; with black
    // on, the K jack beats the F jack. A flag that is off leaves its jacks to the ordinary suit
    // rules below.
    if (red) {
        if (int s = seatOf(jack(CardType::L)); s >= 0) return s;
        if (int s = seatOf(jack(CardType::S)); s >= 0) return s;
    }
    if (black) {
        if (int s = seatOf(jack(CardType::K)); s >= 0) return s;
        if (int s = seatOf(jack(CardType::F)); s >= 0) return s;
    }
    // A joker has already won by now, so the first card has a real suit.
    const CardType led = trick[0].card_type;
    // Gives null when the suit is not in the trick. The led suit is there by its first card, and
    // trump is asked for only after anyTrump is set.
    const auto highestOf = [&](CardType suit) {
        const CARD* best = nullptr;
        for (const CARD& c : trick)
            if (c.card_type == suit && (!best || c.card_value >= best->card_value)) best = &c;
        return best;
    };
    // With K as trump, S_9, S_12, K_5, S_14 is won by K_5: not all cards are of the led suit and a
    // trump is present. Without the K_5 the highest S would win.
    bool allLed = true, anyTrump = false;
    for (const CARD& c : trick) {
        allLed = allLed && c.card_type == led;
        anyTrump = anyTrump || c.card_type == trump;
    }
    if (allLed) return highestOf(led)->_deckindex;
    if (anyTrump) return highestOf(trump)->_deckindex;
    return highestOf(led)->_deckindex;
}

// --- The robot's card, step by step.
int LowestWhere(const std::vector<CARD>& hand, auto pred) {
    // Gives an index, or -1 when no card fits. The <= lets a later card of equal value replace the
    // earlier one, so F_7, F_9, L_7 gives index 2.
    int best = -1;
    for (int i = 0; i < int(hand.size()); ++i)
        if (pred(hand[i]) && (best < 0 || hand[i].card_value <= hand[best].card_value)) best = i;
    return best;
}
// The same tie rule as LowestWhere: of equal values, the later index wins.
int HighestWhere(const std::vector<CARD>& hand, auto pred) {
    int best = -1;
    for (int i = 0; i < int(hand.size()); ++i)
        if (pred(hand[i]) && (best < 0 || hand[i].card_value >= hand[best].card_value)) best = i;
    return best;
}

// Needs a hand with at least one card; an empty trick means leading. The steps are tried from top
// to bottom and the first that applies returns, so their order is part of the rule. The generator
// is used only when following in a misère.
CARD PlainRobotCard(const std::vector<CARD>& hand, const std::vector<CARD>& trick, CardType trump,
                    bool misere, Random& random) {
    const auto any = [](const CARD&) { return true; };
    if (trick.empty()) {
        if (misere) {
            // The limit of 14 keeps the joker back. If no card fits, the joker is all that is left
            // and the first card is played.
            const int low = LowestWhere(hand, [](const CARD& c) { return c.card_value <= 14; });
            return hand[low >= 0 ? low : 0];
        }
        return hand[HighestWhere(hand, any)];
    }
    const CardType led = trick[0].card_type;
    const auto ofLed = [led](const CARD& c) { return c.card_type == led; };
    const auto ofLedUpToAce = [led](const CARD& c) { return c.card_type == led && c.card_value <= 14; };
    const auto holds = [&](CardType suit) {
        for (const CARD& c : hand)
            if (c.card_type == suit) return true;
        return false;
    };
    if (misere) {
        // One draw settles low or high. It is made before looking at the suit, and it must come
        // out as the robot's own draw does for the two cards to agree.
        const bool low = random.Range(0, 10) <= 4;
        const int pick = low ? LowestWhere(hand, ofLedUpToAce) : HighestWhere(hand, ofLed);
        // A player void in the led suit has no pick and goes on to the general rules below.
        if (pick >= 0) return hand[pick];
    }
    // A led joker calls for trumps: the lowest one is played if any is held. In no trumps, or
    // without a trump, the later steps decide.
    if (trick[0].card_value == 15 && trump != CardType::N && holds(trump))
        return hand[LowestWhere(
            hand, [trump](const CARD& c) { return c.card_type == trump && c.card_value <= 14; })];
    if (holds(led)) {
        // Relies on the engine having marked a card in every trick that has begun; the pointer is
        // used without a null check.
        const CARD* marked = nullptr;
        for (const CARD& c : trick)
            if (c.isHigh) marked = &c;
        // Stays 0 unless a held card of the led suit beats the marked one. With S_12 marked, S_7
        // and S_13 give 13.
        int target = 0;
        for (const CARD& c : hand)
            if (c.card_type == led && c.card_value > marked->card_value) target = c.card_value;
        // The last player has seen all the other cards. Index 1 is the partner's card; if it is
        // marked, or a trump is winning a side suit, a high card would gain nothing, so the target
        // is cleared.
        if (trick.size() == 3) {
            if (trick[1].isHigh) {
                target = 0;
            } else if (led != trump && marked->card_type == trump) {
                target = 0;
            }
        }
        // What is played is the last card of the led suit in held order, whatever its value: S_5,
        // S_12, F_6, S_9 on S_8 gives S_9, not S_12.
        if (target > marked->card_value) {
            int last = -1;
            for (int i = 0; i < int(hand.size()); ++i)
                if (hand[i].card_type == led) last = i;
            return hand[last];
        }
        return hand[LowestWhere(hand, ofLedUpToAce)];
    }
    // Void in the led trumps: the joker is the card of suit N, so holding that suit means it can
    // be played here.
    if (led == trump && holds(CardType::N))
        return hand[HighestWhere(hand, [](const CARD& c) { return c.card_value == 15; })];
    return hand[LowestWhere(hand, any)];
}

// --- The bid counts.
BidCounts PlainCounts(const std::vector<CARD>& own, const std::vector<CARD>& partner) {
    // The sums below rely on a new BidCounts starting at zero.
    BidCounts n;
    for (const auto* cards : {&own, &partner}) {
        for (const CARD& c : *cards) {
            n.nS += c.card_type == CardType::S;
            n.nF += c.card_type == CardType::F;
            n.nL += c.card_type == CardType::L;
            n.nK += c.card_type == CardType::K;
            // The joker passes both colour tests but adds only one to high. For the other cards, S
            // and L go to redHigh and F and K to blackHigh, from 13 up, while high starts at 12.
            const bool joker = c.card_type == CardType::N;
            if (c.card_value >= 13 && (joker || c.card_type == CardType::S || c.card_type == CardType::L))
                ++n.redHigh;
            if (c.card_value >= 13 && (joker || c.card_type == CardType::F || c.card_type == CardType::K))
                ++n.blackHigh;
            if (c.card_value >= 12) ++n.high;
        }
    }
    // Only the bidder's own cards count here, and a card of 11 or more is in both sums.
    for (const CARD& c : own) {
        n.ownJ += c.card_value >= 11;
        n.ownT += c.card_value >= 10;
    }
    return n;
}

// Plays whole hands with the robots and, before each bid or card, compares the fast code with the
// plain rules for the same position. After each full trick the winner and the mark are compared
// too. The first mismatch ends the test, since ASSERT returns from it.
TEST(RulesRestated, EngineAndRobotsAgreeWithThePlainRulesOverSeededHands) {
    Random random(77);
    Deck deck = MakeDeck();
    int bidder = -1, plays = 0, unorderedPlays = 0, bids = 0;
    for (int h = 0; h < 3000; ++h) {
        ShuffleList(std::span<CARD>(deck), random);
        bidder = NextBidder(bidder);
        Hand hand(deck, bidder);
        while (!hand.over()) {
            const int seat = hand.SeatToAct();
            const CardList& cards = hand.player_cards(seat);
            if (hand.phase() == Phase::Auction) {
                const BidCounts fast = CountBidCards(cards, hand.player_cards((seat + 2) % 4));
                const BidCounts plain = PlainCounts(Held(cards), Held(hand.player_cards((seat + 2) % 4)));
                ASSERT_EQ(fast.nS, plain.nS);
                ASSERT_EQ(fast.nF, plain.nF);
                ASSERT_EQ(fast.nL, plain.nL);
                ASSERT_EQ(fast.nK, plain.nK);
                ASSERT_EQ(fast.redHigh, plain.redHigh);
                ASSERT_EQ(fast.blackHigh, plain.blackHigh);
                ASSERT_EQ(fast.high, plain.high);
                ASSERT_EQ(fast.ownJ, plain.ownJ);
                ASSERT_EQ(fast.ownT, plain.ownT);
                ++bids;
            }
            if (hand.phase() == Phase::Play) {
                const std::vector<CARD> trick(hand.DeckCardlist().begin(), hand.DeckCardlist().end());
                // Both choosers get their own copy of the generator in the same state, so a misère
                // draw comes out alike, and the real one is not moved on before the actual move
                // below.
                Random copy = random;
                const CARD plain = PlainRobotCard(Held(cards), trick, hand.Joker(), hand.misere(), copy);
                Random before = random;
                const CARD fast = RobotChooseCard(hand, seat, before);
                ASSERT_TRUE(SameCard(fast, plain))
                    << CardName(fast) << " vs " << CardName(plain) << ", hand " << h;
                ++plays;
                // Counts the plays from hands that are not in order, so that the check at the end
                // can show that this path was tested as well.
                unorderedPlays += cards.ordered() ? 0 : 1;
            }
            const MoveOutcome out = hand.Apply(ChooseRobotMove(hand, random));
            ASSERT_TRUE(out.ok());
            if (out.trickComplete()) {
                // The finished trick is read from the record after the move has been applied.
                const TrickRecord& t = hand.tricks().back();
                const std::vector<CARD> played(t.plays.begin(), t.plays.end());
                ASSERT_EQ(t.winner,
                          PlainWinner(played, hand.Joker(), hand.isRedJoker(), hand.isBlackJoker()));
                // The marker: exactly one card marked, the one the simple rule says. A led joker
                // reads as suit N until the user's turn re-reads it as a trump.
                std::vector<CARD> seen = played;
                if (seen[0].card_value == 15) seen[0].card_type = CardType::N;
                int marked = -1;
                for (std::size_t i = 0; i < seen.size(); ++i) {
                    // Seat 0 is the user's. When a joker was led from another seat, its suit
                    // changes just before the user's card is weighed, so cards played earlier were
                    // compared with suit N and later ones with trump.
                    if (i > 0 && seen[i]._deckindex == 0 && seen[0].card_value == 15)
                        seen[0].card_type = hand.Joker();
                    // The first card takes the mark without a comparison, which also keeps the
                    // index of -1 from being used. After that a card takes it by being at least as
                    // high in the same suit, or by being a trump on another suit: S_9, S_12, K_5
                    // with K as trump moves the mark each time.
                    const bool high = i == 0 || (seen[i].card_type == seen[marked].card_type
                                                     ? seen[i].card_value >= seen[marked].card_value
                                                     : seen[i].card_type == hand.Joker());
                    if (high) marked = int(i);
                }
                for (std::size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i].isHigh, int(i) == marked);
            }
        }
    }
    // These floors show that the comparisons above were really reached; hands that ended early
    // would otherwise let the test pass on little evidence.
    EXPECT_GT(plays, 50000);
    EXPECT_GT(unorderedPlays, 1000) << "hands with kitty cards out of place take the long way";
    EXPECT_GT(bids, 5000);
}

}  // namespace
}  // namespace fh
