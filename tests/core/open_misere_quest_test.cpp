// The quest "Play & Won Open Misère 5 times" counts the user's own Open Misère, made: whole hands
// on fixed deals through the rules engine, then the rule on the engine's score.
#include <gtest/gtest.h>

#include "base/random.h"
#include "core/settlement.h"
#include "engine/deal_helpers.h"
#include "engine/hand.h"
#include "robots/robot_move.h"

namespace fh::test {

namespace {
using testing::DeckWith;
using testing::Rotated;

// Seat 0 holds every 4, 5 and 6 and the kitty the 7s: whatever it plays, a defender holding the
// suit beats it, and both defenders hold every suit.
const std::array<std::vector<std::string_view>, 4> kLowest = {{
    {"S_4", "S_5", "S_6", "L_4", "L_5", "L_6", "F_5", "F_6", "K_5", "K_6"},
    {"S_8", "S_9", "L_8", "L_9", "F_8", "F_9", "K_8", "K_9", "S_10", "L_10"},
    {"F_10", "K_10", "S_11", "L_11", "F_11", "K_11", "S_12", "L_12", "F_12", "K_12"},
    {"S_13", "L_13", "F_13", "K_13", "S_14", "L_14", "F_14", "K_14", "J_15", "K_7"},
}};
const std::vector<std::string_view> kSevens = {"S_7", "L_7", "F_7"};

// The contractor bids Open Misère, the others pass, the kitty goes back; then the contractor
// leads `lead` (or the robots' choice) and the robot rules play the rest.
Hand PlayOpenMisere(const Deck& deck, int contractor, std::string_view lead = {}) {
    Hand hand(deck, contractor);
    EXPECT_TRUE(hand.Bid(contractor, kOpenMisere).ok());
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(hand.Bid((contractor + k) % 4, kPass).ok());
    const CardList& cards = hand.player_cards(contractor);
    EXPECT_TRUE(hand.Discard(contractor, {cards[10], cards[11], cards[12]}).ok());
    if (!lead.empty()) {
        EXPECT_TRUE(hand.Play(contractor, testing::C(lead)).ok());
    }
    Random random(5);
    for (int moves = 0; !hand.over() && moves < 100; ++moves)
        EXPECT_TRUE(hand.Apply(ChooseRobotMove(hand, random)).ok());
    EXPECT_EQ(hand.phase(), Phase::Scored);
    return hand;
}
}  // namespace

TEST(OpenMisereQuestTest, OnlyTheUsersOwnMadeOpenMisereCounts) {
    struct Case {
        const char* what;
        Hand hand;
        int usScore;
        bool counts;
    };
    const Case cases[] = {
        {"made by the user", PlayOpenMisere(DeckWith(kLowest, kSevens), 0), 500, true},
        {"failed by the user", PlayOpenMisere(DeckWith(Rotated(kLowest, 1), kSevens), 0, "J_15"), -500,
         false},
        {"made by seat 2, the user's partner", PlayOpenMisere(DeckWith(Rotated(kLowest, 2), kSevens), 2), 500,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.hand.score().us, c.usScore);
        EXPECT_EQ(UserMadeOpenMisere(c.hand.HighestBid(), c.hand.HighestBidderId(), c.hand.score()),
                  c.counts);
    }
}

TEST(OpenMisereQuestTest, TheRuleOnTheScore) {
    struct Case {
        int bid, contractor;
        ScorePair score;
        bool counts;
    };
    const Case cases[] = {
        {kOpenMisere, 0, {500, 0}, true},  {kOpenMisere, 0, {-500, 0}, false},
        {kOpenMisere, 2, {500, 0}, false}, {kOpenMisere, 1, {0, 500}, false},
        {kMisere, 0, {250, 0}, false},     {24, 0, {520, 0}, false},
        {kOpenMisere, 0, {250, 0}, true},  // the table's own value for it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bid << " by " << c.contractor << ": " << c.score.us);
        EXPECT_EQ(UserMadeOpenMisere(c.bid, c.contractor, c.score), c.counts);
    }
}

}  // namespace fh::test
