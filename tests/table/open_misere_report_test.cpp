// The table reports the user's made Open Misère to the quests when it scores the hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "table/table_automation.h"
#include "table_fixture.h"

namespace fh::test {

namespace {
// The user holds every 4, 5 and 6, the kitty the 7s: whatever the user plays, a defender holding
// the suit beats it, and both defenders hold every suit.
const std::vector<std::string> kLowestDeal = {
    "S_4",  "S_5",  "S_6",  "L_4",  "L_5",  "L_6",  "F_5",  "F_6",  "K_5",  "K_6",  "S_8",
    "S_9",  "L_8",  "L_9",  "F_8",  "F_9",  "K_8",  "K_9",  "S_10", "L_10", "F_10", "K_10",
    "S_11", "L_11", "F_11", "K_11", "S_12", "L_12", "F_12", "K_12", "S_13", "L_13", "F_13",
    "K_13", "S_14", "L_14", "F_14", "K_14", "J_15", "K_7",  "S_7",  "L_7",  "F_7"};
}  // namespace

TEST_F(TableTest, TheUsersMadeOpenMisereIsReportedOnceWhenTheHandIsScored) {
    std::vector<std::pair<QuestType, int>> reports;
    TableLinks::Get().updateQuest = [&](QuestType type, int value) { reports.emplace_back(type, value); };
    SeatTable();
    UseDeck(kLowestDeal);  // the user bids first
    ASSERT_TRUE(AdvanceUntil([&] { return BidBoxOpen(); }, 20));
    Tap("misere");
    Tap("playOpenMisere");
    SetAutoplay(true);  // the discards and the tricks by the robot rules
    ASSERT_TRUE(AdvanceUntil([&] { return ScoreCardOpen(); }, 120));
    const Hand& hand = Engine().hand();
    ASSERT_EQ(hand.HighestBid(), kOpenMisere);
    ASSERT_EQ(hand.HighestBidderId(), 0);
    EXPECT_EQ(hand.score().us, 500);
    // 500 ends the game too: its own reports follow the hand's.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), std::pair(QuestType::_InviteFriends, 1));
    EXPECT_EQ(std::count(reports.begin(), reports.end(), std::pair(QuestType::_InviteFriends, 1)), 1);
}

}  // namespace fh::test
