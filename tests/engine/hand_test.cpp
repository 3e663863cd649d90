/*
 * Drives single hands through bidding, discard and play, and checks the phase, the turn and the
 * cards after each step. Most tests fix the deal, reach a contract through one bid and three
 * passes, put the kitty back and then play chosen cards or the first playable one. The order
 * matters, since a move made in the wrong phase is refused. The misère tests cover the partner who
 * lays down, tricks of three cards and the early end of a failed contract.
 */
#include "engine/hand.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/deal_helpers.h"

namespace fh {
namespace {

using testing::C;

// The contract: `contractor` bids `bid` as first bidder and the other three pass.
Hand HandWithContract(const Deck& deck, int contractor, int bid) {
    // The contractor is also the first bidder, so its bid comes first and the passes follow in
    // seat order. The checks here are non-fatal because gtest's fatal ones need a function
    // returning void.
    Hand hand(deck, contractor);
    EXPECT_TRUE(hand.Bid(contractor, bid).ok());
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(hand.Bid((contractor + k) % 4, kPass).ok());
    EXPECT_EQ(hand.phase(), Phase::Discard);
    return hand;
}

// Puts the kitty straight back: the three cards taken are the ones discarded.
void DiscardKitty(Hand& hand) {
    // Works only in the discard phase, when the contractor holds 13 cards with the kitty at
    // indices 10 to 12. The ten dealt cards are left, so a layout chosen by a test survives the
    // discard.
    const int contractor = hand.HighestBidderId();
    const CardList& cards = hand.player_cards(contractor);
    ASSERT_TRUE(hand.Discard(contractor, {cards[10], cards[11], cards[12]}).ok());
}

// Needs a hand that is not over, with a seat to act. Taking the first playable card keeps the play
// legal and repeatable.
MoveOutcome PlayFirstPlayable(Hand& hand) {
    const int seat = hand.SeatToAct();
    return hand.Play(seat, hand.PlayableCards(seat)[0]);
}

TEST(Kitty, DiscardsMustBeThreeDifferentCardsOfTheContractorsHand) {
    Hand hand = HandWithContract(MakeDeck(), 0, 3);
    const CardList before = hand.player_cards(0);
    ASSERT_EQ(before.size(), 13);
    // Seat 1's card makes a discard of three different cards that still fails, because one of them
    // isn't the contractor's.
    const CARD notMine = hand.player_cards(1)[0];
    struct Case {
        Move move;
        MoveResult result;
    };
    const Case cases[] = {
        {Move::MakeDiscard(0, {before[0], before[0], before[1]}), MoveResult::BadDiscard},
        {Move::MakeDiscard(0, {before[0], before[1], notMine}), MoveResult::BadDiscard},
        {Move::MakeDiscard(1, {before[0], before[1], before[2]}), MoveResult::NotYourTurn},
        {Move::MakeBid(0, 4), MoveResult::WrongPhase},
        {Move::MakePlay(0, before[0]), MoveResult::WrongPhase},
    };
    // The moves run on the same hand one after another, so a refused move that changed anything
    // would also upset the cases after it.
    for (const Case& c : cases) {
        EXPECT_EQ(hand.Apply(c.move).result(), c.result);
        EXPECT_EQ(hand.phase(), Phase::Discard);
        EXPECT_EQ(hand.player_cards(0).size(), 13);
    }

    // The indices are given out of order on purpose: the discards must keep the order of the call,
    // so the first is before[12].
    ASSERT_TRUE(hand.Discard(0, {before[12], before[3], before[0]}).ok());
    EXPECT_EQ(hand.phase(), Phase::Play);
    EXPECT_EQ(hand.SeatToAct(), 0);  // the contractor leads
    EXPECT_EQ(hand.First_Turn(), 0);
    ASSERT_EQ(hand.discards().size(), 3u);
    EXPECT_TRUE(SameCard(hand.discards()[0], before[12]));
    // The rest keep their held order.
    const CardList& after = hand.player_cards(0);
    ASSERT_EQ(after.size(), 10);
    // Indices 0 to 12 without the discarded 0, 3 and 12.
    const int kept[] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11};
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(SameCard(after[i], before[kept[i]])) << i;
    EXPECT_FALSE(hand.misere_partner_dropped());
}

TEST(Misere, UsersPartnerLaysDownAndTricksGoRoundTheOtherThreeSeats) {
    Hand hand = HandWithContract(MakeDeck(), 0, kMisere);
    // A copy, because the discard below empties seat 2's hand and the count is needed afterwards.
    const CardList partnerCards = hand.player_cards(2);
    const CardList& kitty = hand.player_cards(0);
    const MoveOutcome out = hand.Discard(0, {kitty[10], kitty[11], kitty[12]});
    EXPECT_TRUE(out.partnerDropped());
    EXPECT_TRUE(hand.misere_partner_dropped());
    EXPECT_TRUE(hand.player_cards(2).empty());
    EXPECT_EQ(hand.droppedCards().size(), partnerCards.size());

    ASSERT_TRUE(PlayFirstPlayable(hand).ok());  // seat 0 leads
    ASSERT_EQ(hand.SeatToAct(), 1);
    ASSERT_TRUE(PlayFirstPlayable(hand).ok());
    EXPECT_EQ(hand.SeatToAct(), 3);  // seat 2 is passed over
    const MoveOutcome third = PlayFirstPlayable(hand);
    // If seat 0 wins this trick the misère is lost and the hand is scored at once; otherwise the
    // trick just completes. Either result is accepted.
    if (third.handScored()) {
        EXPECT_TRUE(third.misereFailed());  // the user took the first trick
    } else {
        EXPECT_TRUE(third.trickComplete());
        ASSERT_EQ(hand.tricks().size(), 1u);
        EXPECT_EQ(hand.tricks()[0].plays.size(), 3);
    }
}

TEST(Misere, RobotPartnersUserNeverPlays) {
    // The partner of seat 2 is (2 + 2) % 4 = 0, so here it is the user's hand that is laid down.
    Hand hand = HandWithContract(MakeDeck(), 2, kOpenMisere);
    DiscardKitty(hand);
    EXPECT_TRUE(hand.player_cards(0).empty());
    while (!hand.over()) {
        ASSERT_NE(hand.SeatToAct(), 0);
        ASSERT_TRUE(PlayFirstPlayable(hand).ok());
    }
}

TEST(Misere, ContractorsFirstTrickEndsTheHandAtOnce) {
    // Seat 1 in misère: seat 2 takes the first trick, seat 1 the second.
    const Deck deck = testing::DeckWith({{{"S_5", "L_6"}, {"S_4", "L_14"}, {"S_14", "L_5"}, {}}});
    Hand hand = HandWithContract(deck, 1, kMisere);
    DiscardKitty(hand);
    // Seat 3 is the partner and is skipped, so the first trick is S_4, S_14, S_5 from seats 1, 2,
    // 0. Seat 2 wins and leads L_5, and seat 1's L_14 then beats L_6.
    ASSERT_TRUE(hand.Play(1, C("S_4")).ok());
    ASSERT_TRUE(hand.Play(2, C("S_14")).ok());
    EXPECT_EQ(hand.Play(0, C("S_5")).trickWinner(), 2);
    ASSERT_TRUE(hand.Play(2, C("L_5")).ok());
    ASSERT_TRUE(hand.Play(0, C("L_6")).ok());
    const MoveOutcome out = hand.Play(1, C("L_14"));
    EXPECT_EQ(out.trickWinner(), 1);
    EXPECT_TRUE(out.misereFailed());
    EXPECT_TRUE(out.handScored());
    EXPECT_EQ(hand.phase(), Phase::Scored);
    EXPECT_EQ(hand.tricks().size(), 2u);
    // Two tricks leave eight cards in each of the three playing hands; the early end must clear
    // them.
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(hand.player_cards(s).empty());
    // Seat 1 belongs to THEM, so the loss is in the second field. US score nothing for their trick
    // against a misère.
    EXPECT_EQ(hand.score(), (ScorePair{0, -250}));
}

// The last trick of a misère led by the seat before the contractor: after its third card the
// turn reaches the partner's empty seat. The trick must still complete, and count.
TEST(Misere, LastTrickLedBeforeTheContractorCompletesWithThreeCards) {
    // Relative seats: 0 the leader (the seat before the contractor), 1 the contractor, 2 the seat
    // after it, 3 the partner who lays down.
    const std::array<std::vector<std::string_view>, 4> layout = {{
        {"S_10", "S_11", "S_12", "S_13", "S_14", "L_10", "L_11", "L_12", "L_13", "F_5"},
        {"S_4", "S_5", "S_6", "S_7", "S_8", "L_4", "L_5", "L_6", "L_7", "F_14"},
        {"S_9", "L_8", "L_9", "K_5", "K_6", "K_7", "K_8", "K_9", "K_10", "K_11"},
        {},
    }};
    // After winning the first trick with S_14, the leader plays these nine from the top. The
    // contractor's S and L cards all lie below them, so it takes nothing until its F_14 meets F_5.
    const std::vector<CARD> leads =
        testing::Cards({"S_13", "S_12", "S_11", "S_10", "L_13", "L_12", "L_11", "L_10", "F_5"});
    for (int contractor = 0; contractor < 4; ++contractor) {
        SCOPED_TRACE(contractor);
        // The seat before the contractor: contractor 0 gives leader 3. Rotating the layout by this
        // puts relative seat 1 on the contractor, (3 + 1) % 4 = 0.
        const int leader = (contractor + 3) % 4;
        const Deck deck = testing::DeckWith(testing::Rotated(layout, leader), {"K_12", "K_13", "K_14"});
        Hand hand = HandWithContract(deck, contractor, kMisere);
        DiscardKitty(hand);
        ASSERT_TRUE(hand.Play(contractor, C("S_4")).ok());
        std::size_t nextLead = 0;
        while (!hand.over()) {
            const int seat = hand.SeatToAct();
            ASSERT_NE(seat, (contractor + 2) % 4) << "the partner laid down its hand";
            MoveOutcome out;
            // The leader's play is scripted in both branches: a listed card when it leads, and
            // S_14 to win the contractor's opening trick. The other seats take their first
            // playable card.
            if (seat == leader && hand.trick().empty()) {
                out = hand.Play(seat, leads[nextLead++]);
            } else if (seat == leader && hand.tricks().empty()) {
                out = hand.Play(seat, C("S_14"));
            } else {
                out = PlayFirstPlayable(hand);
            }
            ASSERT_TRUE(out.ok()) << ToString(out.result());
        }
        // Using all nine leads shows that the leader won every trick from the first to the ninth.
        EXPECT_EQ(nextLead, leads.size());
        ASSERT_EQ(hand.tricks().size(), 10u);
        for (const TrickRecord& t : hand.tricks()) EXPECT_EQ(t.plays.size(), 3);
        EXPECT_EQ(hand.tricks()[9].leader, leader);
        EXPECT_EQ(hand.tricks()[9].winner, contractor);
        EXPECT_TRUE(hand.DeckCardlist().empty());
        EXPECT_TRUE(hand.misereFailed());
        const ScorePair expected = IsUsSeat(contractor) ? ScorePair{-250, 0} : ScorePair{0, -250};
        EXPECT_EQ(hand.score(), expected);
    }
}

TEST(Play, CardsOutOfTurnNotHeldOrNotFollowingSuitAreRefusedAndChangeNothing) {
    // Seat 1 gets a card of the led suit, a trump and a side card, so both ways of not following
    // can be tried. Bid 0 has K as trumps.
    const Deck deck = testing::DeckWith({{{"S_14", "F_5"}, {"S_5", "F_9", "K_5"}, {}, {}}});
    Hand hand = HandWithContract(deck, 0, 0);
    DiscardKitty(hand);
    ASSERT_TRUE(hand.Play(0, C("S_14")).ok());
    struct Case {
        Move move;
        MoveResult result;
    };
    const Case cases[] = {
        {Move::MakePlay(0, C("F_5")), MoveResult::NotYourTurn},  // a double tap
        {Move::MakePlay(2, hand.player_cards(2)[0]), MoveResult::NotYourTurn},
        {Move::MakePlay(1, C("S_14")), MoveResult::NotInHand},
        {Move::MakePlay(1, C("F_9")), MoveResult::NotPlayable},  // holds S_5
        {Move::MakePlay(1, C("K_5")), MoveResult::NotPlayable},  // trumps don't excuse following
        {Move::MakeBid(1, 5), MoveResult::WrongPhase},
    };
    // After each refusal the turn, the single card on the table and seat 1's ten cards must be as
    // before.
    for (const Case& c : cases) {
        EXPECT_EQ(hand.Apply(c.move).result(), c.result);
        EXPECT_EQ(hand.SeatToAct(), 1);
        EXPECT_EQ(hand.DeckCardlist().size(), 1u);
        EXPECT_EQ(hand.player_cards(1).size(), 10);
    }
    EXPECT_TRUE(hand.Play(1, C("S_5")).ok());
}

TEST(Play, WinnerLeadsTheNextTrickAndAScoredHandRefusesEveryMove) {
    Hand hand = HandWithContract(MakeDeck(), 3, 4);
    DiscardKitty(hand);
    while (!hand.over()) {
        // Read before the play, because afterwards the trick already holds the card just led.
        const bool leading = hand.trick().empty();
        const MoveOutcome out = PlayFirstPlayable(hand);
        ASSERT_TRUE(out.ok());
        if (leading) {
            EXPECT_EQ(hand.trick().leader, hand.First_Turn());
        }
        // The last trick is left out: once the hand is scored there is no next lead to check.
        if (out.trickComplete() && !out.handScored()) {
            EXPECT_EQ(hand.SeatToAct(), out.trickWinner());
            EXPECT_EQ(hand.First_Turn(), out.trickWinner());
        }
    }
    EXPECT_EQ(hand.phase(), Phase::Scored);
    EXPECT_EQ(hand.tricks().size(), 10u);
    int total = 0;
    for (int s = 0; s < 4; ++s) total += hand.handCount(s);
    EXPECT_EQ(total, 10);
    // Nobody holds a card now, and the discard names one card three times. The answer must still
    // be HandOver, so that test comes ahead of the other refusals.
    const CARD any = C("S_5");
    for (const Move& m :
         {Move::MakeBid(0, kPass), Move::MakePlay(0, any), Move::MakeDiscard(3, {any, any, any})})
        EXPECT_EQ(hand.Apply(m).result(), MoveResult::HandOver);
}

TEST(Play, LedJokerIsReadAsATrumpOnceTheUserIsToPlay) {
    // Trumps S, seat 3 leads the joker: the user must follow with a diamond.
    const Deck deck = testing::DeckWith({{{"S_5", "S_9", "F_14"}, {}, {}, {"J_15"}}});
    Hand hand = HandWithContract(deck, 3, 1);
    DiscardKitty(hand);
    ASSERT_TRUE(hand.Play(3, C("J_15")).ok());
    ASSERT_EQ(hand.SeatToAct(), 0);
    // The joker was played with suit N; by seat 0's turn the card on the table carries the trump
    // suit, which is what makes S_5 and S_9 the cards to follow with.
    EXPECT_EQ(hand.DeckCardlist()[0].card_type, CardType::S);
    EXPECT_EQ(hand.Play(0, C("F_14")).result(), MoveResult::NotPlayable);
    for (const CARD& c : hand.PlayableCards(0)) EXPECT_EQ(c.card_type, CardType::S);
    EXPECT_TRUE(hand.PlayableCards(1).empty()) << "not seat 1's turn";
}

}  // namespace
}  // namespace fh
