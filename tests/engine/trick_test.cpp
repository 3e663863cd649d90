/*
 * Checks how a trick is decided and which cards may be played to it. Tricks are built card by card
 * through the same marking step, which moves a high flag from card to card. The flag and the
 * winner are separate answers: the winner function ranks the joker and the bowers, while the flag
 * goes by printed suit and value, so the two can name different cards. The playable tests then try
 * each card of a hand against such a trick.
 */
#include "engine/trick.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/deal_helpers.h"

namespace fh {
namespace {

using testing::C;
using testing::Played;

// Plays the named cards in order, seat after seat from the leader, with the marker's bookkeeping.
CardArray<4> TrickOf(std::initializer_list<std::string_view> names, CardType trump, int leader = 0) {
    // Each card is stamped with its seat before it is added, and seats wrap after 3: leader 2
    // gives 2, 3, 0, 1.
    CardArray<4> trick;
    int seat = leader;
    for (std::string_view n : names) {
        updateHighCardList(trick, Played(n, seat), trump);
        seat = (seat + 1) % 4;
    }
    return trick;
}

TEST(TrickWinner, JokerThenBowersByColourThenTrumpsThenLedSuit) {
    struct Case {
        const char* why;
        CardType trump;
        std::initializer_list<std::string_view> cards;  // seats 0, 1, 2, 3 in turn
        // These tricks are led by seat 0, so the winning seat is also the position of the card in
        // the list.
        int winner;
    };
    const Case cases[] = {
        {"red trumps: jack of L over jack of S", CardType::S, {"S_14", "S_11", "L_11", "S_5"}, 2},
        {"trumps L: jack of S over the ace of L", CardType::L, {"L_14", "S_11", "L_5", "L_6"}, 1},
        {"black trumps: jack of K over jack of F", CardType::F, {"F_11", "K_11", "F_14", "F_5"}, 1},
        {"a low trump beats the led ace", CardType::K, {"S_14", "K_9", "S_5", "S_6"}, 1},
        {"no trumps: the joker wins", CardType::N, {"F_5", "J_15", "F_14", "F_6"}, 1},
        {"no trumps: jacks are ordinary", CardType::N, {"F_10", "L_11", "F_6", "F_5"}, 0},
        {"joker led and followed by trumps", CardType::F, {"J_15", "F_14", "F_11", "F_5"}, 0},
        {"bower wins whatever was led", CardType::S, {"F_14", "F_12", "L_11", "F_5"}, 2},
        {"highest trump among several", CardType::K, {"S_9", "K_5", "K_12", "K_7"}, 2},
        {"off-suit discards cannot win", CardType::K, {"S_9", "L_14", "F_14", "S_10"}, 3},
        {"all of the led suit: highest", CardType::N, {"L_6", "L_13", "L_12", "L_4"}, 1},
    };
    for (const Case& c : cases) {
        // The colour of the trumps decides which second jack counts as a bower: S and L pair up,
        // and so do K and F.
        const bool red = IsRedSuit(c.trump), black = IsBlackSuit(c.trump);
        EXPECT_EQ(GetHandWinnerIndex(TrickOf(c.cards, c.trump), c.trump, red, black), c.winner) << c.why;
    }
}

TEST(TrickWinner, WinnerIsReportedAsThePlayingSeat) {
    // The ace is at position 1 but was played by seat 3, so a result that gave the position would
    // fail here.
    const CardArray<4> trick = TrickOf({"S_5", "S_14", "S_6", "S_7"}, CardType::N, 2);
    EXPECT_EQ(GetHandWinnerIndex(trick, CardType::N, false, false), 3);  // the ace was played by seat 3
}

TEST(Marker, KnowsNeitherJokerNorBowers) {
    // Trumps K, S led: the led card is marked, the joker on it is not, the ten of trumps is.
    CardArray<4> trick;
    updateHighCardList(trick, Played("S_9", 0), CardType::K);
    EXPECT_TRUE(trick[0].isHigh);
    // The joker's suit N is neither the led S nor the trump K, so the mark stays on S_9.
    updateHighCardList(trick, Played("J_15", 1), CardType::K);
    EXPECT_TRUE(trick[0].isHigh);
    EXPECT_FALSE(trick[1].isHigh);
    // A trump takes the mark from a card of another suit, whatever the values.
    updateHighCardList(trick, Played("K_10", 2), CardType::K);
    EXPECT_FALSE(trick[0].isHigh);
    EXPECT_TRUE(trick[2].isHigh);
    // Compares addresses: the function must return the card inside this trick, not an equal copy.
    EXPECT_EQ(getTableHighCard(trick), &trick[2]);
    EXPECT_EQ(GetHandWinnerIndex(trick, CardType::K, false, true), 1);  // the joker still wins

    // A bower of the trumps' colour counts by its printed suit: the jack of F on a K lead is off-suit.
    CardArray<4> bower = TrickOf({"K_9", "F_11"}, CardType::K);
    // With K as trumps the jack of F is a bower for the winner function, but the marker sees only
    // an F card on a K lead.
    EXPECT_TRUE(bower[0].isHigh);
    EXPECT_FALSE(bower[1].isHigh);

    // No trumps: the joker on another lead is marked (its suit N equals "no trump").
    CardArray<4> nt = TrickOf({"S_9", "J_15", "S_14"}, CardType::N);
    EXPECT_TRUE(nt[1].isHigh);
    // S_14 is measured against the marked joker, not against the S_9 that was led, so it can't
    // take the mark although it follows suit.
    EXPECT_FALSE(nt[2].isHigh);  // another suit, and not the trump suit
}

TEST(Marker, SameSuitTakesTheMarkAtEqualOrHigherValueOnly) {
    // F_7 is below the marked F_9 and leaves it alone; F_12 then takes the mark, and the flag on
    // F_9 must be cleared.
    CardArray<4> trick = TrickOf({"F_9", "F_7", "F_12"}, CardType::S);
    EXPECT_FALSE(trick[0].isHigh);
    EXPECT_FALSE(trick[1].isHigh);
    EXPECT_TRUE(trick[2].isHigh);
}

TEST(Playable, FollowSuitAndTheJokerCases) {
    struct Case {
        const char* why;
        CardType trump;
        std::initializer_list<std::string_view> trick;
        std::initializer_list<std::string_view> hand;
        // Hand cards not listed here must be refused, so each case checks both answers.
        std::initializer_list<std::string_view> playable;
    };
    const Case cases[] = {
        {"empty trick: anything", CardType::K, {}, {"S_5", "J_15", "K_9"}, {"S_5", "J_15", "K_9"}},
        {"must follow the led suit",
         CardType::K,
         {"L_9"},
         {"L_5", "L_12", "K_9", "J_15", "S_4"},
         {"L_5", "L_12"}},
        {"void in led trumps: the joker must go", CardType::K, {"K_9"}, {"S_5", "J_15", "F_11"}, {"J_15"}},
        {"the jack of F is no trump for following", CardType::K, {"K_9"}, {"F_11", "S_5"}, {"F_11", "S_5"}},
        {"led joker becomes a trump-suit card",
         CardType::S,
         {"J_15"},
         {"S_5", "S_9", "F_14"},
         {"S_5", "S_9"}},
        {"led joker with no trumps: anything", CardType::N, {"J_15"}, {"S_5", "F_14"}, {"S_5", "F_14"}},
        {"holding the led suit, the joker is refused", CardType::K, {"S_9"}, {"S_5", "J_15"}, {"S_5"}},
        {"void in a side suit: anything",
         CardType::K,
         {"S_9"},
         {"J_15", "K_5", "L_4"},
         {"J_15", "K_5", "L_4"}},
    };
    for (const Case& c : cases) {
        const TrickCards trick = TrickOf(c.trick, c.trump);
        const CardList hand = testing::HandOf(c.hand);
        const std::vector<CARD> want = testing::Cards(c.playable);
        // Every card of the hand is asked about, and the expected answer is whether it appears
        // among the wanted cards.
        for (const CARD& card : hand) {
            bool expected = false;
            for (const CARD& w : want) expected = expected || SameCard(w, card);
            EXPECT_EQ(IsPlayable(hand, trick, c.trump, card), expected) << c.why << ": " << CardName(card);
        }
    }
    // On an empty trick any held card may be led, so only the missing S_6 can cause this refusal.
    EXPECT_FALSE(IsPlayable(testing::HandOf({"S_5"}), {}, CardType::K, C("S_6"))) << "not in hand";
}

}  // namespace
}  // namespace fh
