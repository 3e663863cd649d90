/*
 * Plays scripted auctions on a Hand and checks when they settle, who wins and what contract
 * results. The deck from MakeDeck has a fixed order, so a test varies just the first bidder and
 * the bids. Most bids go through the Bids helper, which checks the seat awaited before each one; a
 * bid whose outcome matters is made on the hand directly. Bids below the two misères are numbered
 * by tricks and then denomination: tricks are 6 + bid / 5, and bid % 5 picks K, S, F, L or no
 * trumps.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/deal_helpers.h"
#include "engine/hand.h"

namespace fh {
namespace {

struct Step {
    int seat;
    int bid;
};

// Applies the bids in order, each by the seat the hand awaits (checked).
void Bids(Hand& hand, std::initializer_list<Step> steps) {
    // A failed ASSERT leaves this helper and not the test that called it, so the first message is
    // the one to read when several follow.
    for (const Step& s : steps) {
        // Catches a script that goes on after the auction has already settled or been redealt.
        ASSERT_EQ(hand.phase(), Phase::Auction);
        ASSERT_EQ(hand.SeatToAct(), s.seat) << "bid " << s.bid;
        ASSERT_TRUE(hand.Bid(s.seat, s.bid).ok()) << "seat " << s.seat << " bid " << s.bid;
    }
}

// Seat 2 opens, so the order is 2, 3, 0, 1 and the fourth pass is seat 1's. It is made outside the
// helper because its outcome is what the test looks at.
TEST(Auction, FourPassesInTheFirstRoundRedealAndClearTheTable) {
    Hand hand(MakeDeck(), 2);
    Bids(hand, {{2, kPass}, {3, kPass}, {0, kPass}});
    // The capital matters: "Pass" marks a seat that has passed, while "pass" is the label's reset
    // value, checked below.
    EXPECT_EQ(hand.passMsg(0), "Pass");
    const MoveOutcome out = hand.Bid(1, kPass);
    EXPECT_TRUE(out.redeal());
    EXPECT_EQ(hand.phase(), Phase::Redeal);
    EXPECT_EQ(hand.SeatToAct(), -1);
    EXPECT_EQ(hand.HighestBid(), kPass);
    // Passes had made their seats the highest bidder along the way; the redeal clears that to -1.
    EXPECT_EQ(hand.HighestBidderId(), -1);
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(hand.player_cards(s).empty());
        EXPECT_EQ(hand.passMsg(s), "pass");
    }
    // Once the hand is up for a redeal, a bid is answered with HandOver and not with WrongPhase.
    EXPECT_EQ(hand.Bid(2, 0).result(), MoveResult::HandOver);
}

// Seat 0's pass is the third, and the turn would then return to seat 1. With three seats reading
// "Pass" the auction settles instead of asking seat 1 again.
TEST(Auction, LoneBidSettlesWhenTheTurnComesBackAndTheKittyGoesToTheBidder) {
    const Deck deck = MakeDeck();
    Hand hand(deck, 1);
    Bids(hand, {{1, 0}, {2, kPass}, {3, kPass}});
    const MoveOutcome out = hand.Bid(0, kPass);
    EXPECT_TRUE(out.settled());
    EXPECT_EQ(hand.phase(), Phase::Discard);
    EXPECT_EQ(hand.SeatToAct(), 1);
    EXPECT_EQ(hand.HighestBidderId(), 1);
    // Bid 0 gives 0 % 5 = 0, trump K, and 6 + 0 / 5 = 6 tricks.
    EXPECT_EQ(hand.Joker(), CardType::K);
    EXPECT_TRUE(hand.isBlackJoker());
    EXPECT_FALSE(hand.isRedJoker());
    EXPECT_EQ(hand.contractBid(), 6);
    // The points table is indexed by the bid number, not by the tricks.
    EXPECT_EQ(hand.points()[hand.HighestBid()], 40);
    // Kitty at the end of the hand record, deck 42 then 41 then 40, not sorted in.
    const CardList& cards = hand.player_cards(1);
    // Ten dealt cards and three from the kitty; the size is asserted because places 10 to 12 are
    // read next.
    ASSERT_EQ(cards.size(), 13);
    EXPECT_TRUE(SameCard(cards[10], deck[42]));
    EXPECT_TRUE(SameCard(cards[11], deck[41]));
    EXPECT_TRUE(SameCard(cards[12], deck[40]));
    EXPECT_EQ(cards[10]._deckindex, -1);                             // a robot's cards
    for (int s = 0; s < 4; ++s) EXPECT_EQ(hand.passMsg(s), "pass");  // labels reset at settlement
}

TEST(Auction, ContractDenominationsSetTrumpsColourAndTricks) {
    struct Case {
        int bid;
        CardType trump;
        bool red, black;
        int tricks;
        const char* letter;
    };
    // For example 23 is 6 + 23 / 5 = 10 tricks with 23 % 5 = 3, L. S and L give the red joker, K
    // and F the black, no trumps neither. Trump S is written "C". The misères have no trumps and a
    // contract of 0 tricks.
    const Case cases[] = {
        {6, CardType::S, true, false, 7, "C"},         {2, CardType::F, false, true, 6, "F"},
        {23, CardType::L, true, false, 10, "L"},       {24, CardType::N, false, false, 10, "NT"},
        {19, CardType::N, false, false, 9, "NT"},      {15, CardType::K, false, true, 9, "K"},
        {kMisere, CardType::N, false, false, 0, "NT"}, {kOpenMisere, CardType::N, false, false, 0, "NT"},
    };
    for (const Case& c : cases) {
        Hand hand(MakeDeck(), 0);
        Bids(hand, {{0, c.bid}, {1, kPass}, {2, kPass}, {3, kPass}});
        ASSERT_EQ(hand.phase(), Phase::Discard) << c.bid;
        EXPECT_EQ(hand.Joker(), c.trump) << c.bid;
        EXPECT_EQ(hand.isRedJoker(), c.red) << c.bid;
        EXPECT_EQ(hand.isBlackJoker(), c.black) << c.bid;
        EXPECT_EQ(hand.contractBid(), c.tricks) << c.bid;
        EXPECT_EQ(hand.joker(0), c.letter) << c.bid;
        // An Open Misère bid alone does not count as a Misère: each flag answers to its own bid.
        EXPECT_EQ(hand.isMisere(), c.bid == kMisere) << c.bid;
        EXPECT_EQ(hand.isOpenMisere(), c.bid == kOpenMisere) << c.bid;
        EXPECT_EQ(hand.miseres(0), c.bid == kMisere       ? "Misère"
                                   : c.bid == kOpenMisere ? "OpenMisère"
                                                          : "")
            << c.bid;
    }
}

TEST(Auction, PassLabelStaysAfterBiddingAgainAndCountsTowardsSettlement) {
    Hand hand(MakeDeck(), 0);
    Bids(hand, {{0, kPass}, {1, 0}, {2, 1}, {3, 2}});
    EXPECT_EQ(hand.bidRound(), 2);  // the turn is back at the first bidder
    Bids(hand, {{0, 8}});           // the user bids 7 L after passing
    EXPECT_EQ(hand.passMsg(0), "Pass");
    Bids(hand, {{1, kPass}});
    // Seats 0, 1 and 2 now read "Pass": at seat 3's turn the auction settles for the user,
    // without seat 3 being asked again.
    const MoveOutcome out = hand.Bid(2, kPass);
    EXPECT_TRUE(out.settled());
    EXPECT_EQ(hand.HighestBidderId(), 0);
    EXPECT_EQ(hand.HighestBid(), 8);
    EXPECT_EQ(hand.player_cards(0)[12]._deckindex, 0);  // the user's kitty cards are the user's
}

// HighestBidderId follows the last passer while nobody has bid, so it names a winner only together
// with a HighestBid other than kPass.
TEST(Auction, OpeningPassesMakeThePasserTheHighestBidderWithNoBid) {
    Hand hand(MakeDeck(), 3);
    Bids(hand, {{3, kPass}});
    EXPECT_EQ(hand.HighestBid(), kPass);
    EXPECT_EQ(hand.HighestBidderId(), 3);
    Bids(hand, {{0, kPass}, {1, kPass}});
    EXPECT_EQ(hand.HighestBidderId(), 1);
    // Three labels in round 1 do not settle: the fourth seat may still bid, and round 2 then
    // opens with three labels and settles at once.
    ASSERT_EQ(hand.SeatToAct(), 2);
    // Bid 4 is 6 no trumps. The turn goes back to seat 3, which opens round 2 and finds the labels
    // of seats 3, 0 and 1.
    EXPECT_TRUE(hand.Bid(2, 4).settled());
    EXPECT_EQ(hand.HighestBidderId(), 2);
    EXPECT_EQ(hand.bidRound(), 2);
}

// Round 2 begins when the turn is back at seat 2, the first bidder, not at seat 0. The eight bids
// give four entries per round, and the settlement adds no ninth.
TEST(Auction, RoundsAreCountedFromTheFirstBidderAndRecorded) {
    Hand hand(MakeDeck(), 2);
    Bids(hand, {{2, 0}, {3, 1}, {0, 2}, {1, 3}, {2, 5}, {3, kPass}, {0, kPass}, {1, kPass}});
    ASSERT_EQ(hand.phase(), Phase::Discard);
    const std::vector<int> rounds = {1, 1, 1, 1, 2, 2, 2, 2};
    ASSERT_EQ(hand.bids().size(), rounds.size());
    for (std::size_t i = 0; i < rounds.size(); ++i) EXPECT_EQ(hand.bids()[i].round, rounds[i]);
    EXPECT_EQ(hand.HighestBidderId(), 2);
}

TEST(Auction, BidBoxOffersOnlyHigherBidsAndMisereUntilOneIsBid) {
    Hand hand(MakeDeck(), 1);
    Bids(hand, {{1, 19}, {2, kPass}, {3, kPass}});
    // Bid 19 is 9 no trumps, so 20, which is 10 K, is the lowest still offered; an equal bid is
    // not.
    for (int bid = 0; bid < kMisere; ++bid) EXPECT_EQ(hand.Offers(bid), bid >= 20) << bid;
    EXPECT_TRUE(hand.Offers(kPass));
    EXPECT_TRUE(hand.Offers(kMisere));
    EXPECT_TRUE(hand.Offers(kOpenMisere));

    Hand misere(MakeDeck(), 1);
    Bids(misere, {{1, kMisere}});
    // After a Misère the box offers just the pass, not even an Open Misère. Offers describes the
    // box and is narrower than what Bid accepts, as the end of the next test shows.
    for (int bid = 0; bid <= kOpenMisere; ++bid) EXPECT_FALSE(misere.Offers(bid)) << bid;
    EXPECT_TRUE(misere.Offers(kPass));
}

TEST(Auction, MovesOutOfTurnOrOutOfPhaseOrTooLowAreRefusedAndChangeNothing) {
    Hand hand(MakeDeck(), 0);
    Bids(hand, {{0, 7}});
    // A card that seat 1 really holds, so the phase is the reason for refusing the play.
    const CARD someCard = hand.player_cards(1)[0];
    struct Case {
        Move move;
        MoveResult result;
    };
    // The seat to act is 1 and the highest bid is 7. An equal bid is refused like a lower one, 27
    // lies past the last bid, and a seat number that does not exist counts as out of turn.
    const Case cases[] = {
        {Move::MakeBid(2, 9), MoveResult::NotYourTurn},
        {Move::MakeBid(1, 7), MoveResult::IllegalBid},
        {Move::MakeBid(1, 3), MoveResult::IllegalBid},
        {Move::MakeBid(1, 27), MoveResult::IllegalBid},
        {Move::MakeBid(7, 9), MoveResult::NotYourTurn},
        {Move::MakePlay(1, someCard), MoveResult::WrongPhase},
        {Move::MakeDiscard(1, {someCard, someCard, someCard}), MoveResult::WrongPhase},
    };
    // All cases run on the same hand, so a refused move that left a trace would also upset the
    // checks after it.
    for (const Case& c : cases) {
        EXPECT_EQ(hand.Apply(c.move).result(), c.result);
        EXPECT_EQ(hand.SeatToAct(), 1);
        EXPECT_EQ(hand.HighestBid(), 7);
        EXPECT_EQ(hand.bids().size(), 1u);
    }
    // A robot may overbid a Misère with an Open Misère.
    Bids(hand, {{1, kMisere}, {2, kOpenMisere}});
    // Both flags are set because both bids were made in this auction: the later one does not clear
    // the earlier.
    EXPECT_TRUE(hand.isMisere());
    EXPECT_TRUE(hand.isOpenMisere());
}

}  // namespace
}  // namespace fh
