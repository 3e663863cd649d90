/*
 * Checks what card the robot plays and which three it discards. Most positions are a table of
 * trump, misère flag, trick so far and hand with one expected card, where the trick is built
 * through the engine's own marking because the robot's choice depends on the marked card. Choices
 * that hang on chance are run thousands of times from a fixed seed, and their shares are compared
 * with the expected ones.
 */
#include "robots/robot_play.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/deal_helpers.h"
#include "engine/trick.h"

namespace fh {
namespace {

// A trick played from seat 0 on, marked as the engine marks it.
CardArray<4> TrickOf(std::initializer_list<std::string_view> names, CardType trump) {
    CardArray<4> trick;
    int seat = 0;
    // The cards must go in one at a time in playing order, because each is marked against those
    // already there; the seat numbers count up from 0 with them.
    for (std::string_view n : names) updateHighCardList(trick, testing::Played(n, seat++), trump);
    return trick;
}

TEST(RobotChooseCard, LeadsAndFollowsByTheRules) {
    struct Case {
        const char* why;
        CardType trump;
        bool misere;
        // An empty trick means that the robot leads.
        std::initializer_list<std::string_view> trick;
        std::initializer_list<std::string_view> hand;  // in held order
        const char* card;
    };
    // Equal values go to the card held last: S_14, F_9, K_14 leads K_14. In the first row for the
    // last player, the trick S_9, S_12, S_5 has its mark on seat 1, the partner of seat 3 who is
    // to play, so S_14 is kept and S_7 goes. In the next row K_5 has trumped the F suit; F_14
    // could not win, so F_6 goes.
    const Case cases[] = {
        {"leads the joker first", CardType::K, false, {}, {"J_15", "S_14", "K_14"}, "J_15"},
        {"leads the last of equal aces", CardType::K, false, {}, {"S_14", "F_9", "K_14"}, "K_14"},
        {"misère lead: the later of two sevens", CardType::N, true, {}, {"F_7", "F_9", "L_7"}, "L_7"},
        {"misère lead keeps the joker back", CardType::N, true, {}, {"J_15", "S_13"}, "S_13"},
        {"misère lead with only the joker left", CardType::N, true, {}, {"J_15"}, "J_15"},
        {"can beat the queen: plays the king", CardType::N, false, {"S_12"}, {"S_7", "S_13", "F_5"}, "S_13"},
        {"cannot beat the queen: plays low", CardType::N, false, {"S_12"}, {"S_7", "S_10", "F_5"}, "S_7"},
        {"last, partner's card marked: low",
         CardType::N,
         false,
         {"S_9", "S_12", "S_5"},
         {"S_7", "S_14"},
         "S_7"},
        {"last, a trump marked on a side suit: low",
         CardType::K,
         false,
         {"F_9", "F_10", "K_5"},
         {"F_6", "F_14"},
         "F_6"},
        {"void in a side suit: lowest card",
         CardType::K,
         false,
         {"S_9"},
         {"J_15", "F_9", "L_6", "K_7"},
         "L_6"},
        {"void in a side suit: ties go to the last",
         CardType::K,
         false,
         {"S_9"},
         {"F_9", "L_5", "K_5"},
         "K_5"},
        {"void in led trumps: the joker", CardType::L, false, {"L_9"}, {"J_15", "S_5", "F_9"}, "J_15"},
        {"joker led: lowest trump", CardType::S, false, {"J_15"}, {"S_9", "S_5", "L_4"}, "S_5"},
        {"joker led, no trumps held: lowest card", CardType::S, false, {"J_15"}, {"F_9", "L_4"}, "L_4"},
        {"beats with the last card of the suit held (a kitty card)",
         CardType::N,
         false,
         {"S_8"},
         {"S_5", "S_12", "F_6", "S_9"},
         "S_9"},
        {"misère, void in the led suit: lowest card", CardType::N, true, {"S_8"}, {"F_9", "L_6"}, "L_6"},
        {"cannot beat: the lowest of the suit, a kitty card held last",
         CardType::N,
         false,
         {"S_12"},
         {"S_7", "S_10", "F_6", "S_4"},
         "S_4"},
        {"void: the lowest card, a kitty card held last",
         CardType::K,
         false,
         {"S_9"},
         {"F_9", "L_6", "F_5"},
         "F_5"},
        {"leads the highest card, a kitty card held last",
         CardType::K,
         false,
         {},
         {"F_9", "L_12", "F_13"},
         "F_13"},
        {"a card off the deck is weighed like any other", CardType::N, true, {}, {"S_9", "S_3"}, "S_3"},
    };
    // One generator serves all the rows, yet no expected card hangs on a draw: the only misère
    // follower in the table is void in the led suit, so there is no high or low card of it to
    // choose between.
    Random random(1);
    for (const Case& c : cases) {
        const CardArray<4> trick = TrickOf(c.trick, c.trump);
        const CardList hand = testing::HandOf(c.hand);
        EXPECT_EQ(CardName(RobotChooseCard(hand, trick, c.trump, c.misere, random)), c.card) << c.why;
    }
}

// Following S_8, the choice is between the ends of the led suit, S_5 and S_13; the middle S_9 and
// the F_5 of another suit must not turn up.
TEST(RobotChooseCard, MisereFollowerPlaysHighOrLowAboutHalfTheTimeEach) {
    const CardArray<4> trick = TrickOf({"S_8"}, CardType::N);
    const CardList hand = testing::HandOf({"S_5", "S_9", "S_13", "F_5"});
    Random random(9);
    std::map<std::string, int> seen;
    constexpr int kRuns = 4000;
    for (int i = 0; i < kRuns; ++i) ++seen[CardName(RobotChooseCard(hand, trick, CardType::N, true, random))];
    // Checked before the lookups below, since seen["S_5"] would add a missing name to the map and
    // change its size.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_NEAR(double(seen["S_5"]) / kRuns, 0.5, 0.05);
    EXPECT_NEAR(double(seen["S_13"]) / kRuns, 0.5, 0.05);
}

TEST(RobotDiscards, ThreeDifferentCardsOfTheHandAnyOfThemAndRepeatableBySeed) {
    const CardList hand = testing::HandOf(
        {"S_4", "S_5", "S_6", "S_7", "S_8", "S_9", "S_10", "S_11", "S_12", "S_13", "K_13", "K_14", "J_15"});
    // Two generators with one seed, each used for exactly one discard a round, must stay in step
    // and give the same three cards in the same order.
    Random random(4), again(4);
    std::map<std::string, int> seen;
    for (int i = 0; i < 3000; ++i) {
        const auto d = RobotDiscards(hand, random);
        EXPECT_FALSE(SameCard(d[0], d[1]) || SameCard(d[0], d[2]) || SameCard(d[1], d[2]));
        for (const CARD& c : d) {
            bool inHand = false;
            for (const CARD& h : hand) inHand = inHand || SameCard(h, c);
            EXPECT_TRUE(inHand);
            ++seen[CardName(c)];
        }
        const auto e = RobotDiscards(hand, again);
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(SameCard(d[k], e[k]));
    }
    EXPECT_EQ(seen.size(), std::size_t(hand.size())) << "the joker and the best trumps may go too";
    // 3000 discards of three cards make 9000, so each of the 13 cards should go about 692 times;
    // the tolerance lets through roughly 513 to 872.
    for (const auto& [name, n] : seen) EXPECT_NEAR(n / 9000.0, 1.0 / 13, 0.02) << name;
}

}  // namespace
}  // namespace fh
