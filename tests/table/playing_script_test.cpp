// The table flow on the virtual clock: the entry fee, the counters, the header's exit.
#include "table/playing_script.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "core/helpers.h"
#include "platform/store.h"
#include "screens/popup.h"
#include "table/round_history.h"
#include "table/table_automation.h"
#include "table/table_fixture.h"

namespace fh::test {

TEST_F(TableTest, EntryFeeAt700ChipsLeaves200SavedAndThePotCountsUpTo2000) {
    SeatTable(700, 500);
    std::vector<PlayerRef> robots;
    for (int seat = 1; seat < 4; ++seat) robots.push_back(Gs()._playersUIInfo[std::size_t(seat)].info);
    const int flushes = store.FlushCount();

    std::vector<std::string> potTexts{Table().BootAmountText->Text().text};
    nlohmann::json feeSave;  // what a kill right after the fee would leave
    ASSERT_TRUE(AdvanceUntil(
        [&] {
            const std::string& now = Table().BootAmountText->Text().text;
            if (now != potTexts.back()) potTexts.push_back(now);
            if (feeSave.is_null() && store.FlushCount() > flushes)
                feeSave = nlohmann::json::parse(store.GetString("playerInfo"));
            return Engine().HasHand();
        },
        10, 0.01));
    ASSERT_FALSE(feeSave.is_null());
    EXPECT_EQ(feeSave["myInfo"]["chip"], 200);
    EXPECT_EQ(feeSave["userStatistic"]["totalGamePlay"], 1);
    EXPECT_EQ(potTexts, (std::vector<std::string>{"500", "1,000", "1,500", "2,000"}));
    // The first deal waits for the chips: 1 s, the flight to the deck, the four into the pot, 1 s.
    EXPECT_NEAR(runtime->GameTime() - sceneStart, 3.9, 0.05);

    EXPECT_EQ(Gs()._profileInfo.myInfo->chip, 200);
    EXPECT_EQ(Table().fourPlayers[0]->coinText->Text().text, "200");
    EXPECT_EQ(Gs()._profileInfo.userStatistic.totalGamePlay, 1);
    EXPECT_GT(store.FlushCount(), flushes);
    const auto saved = nlohmann::json::parse(store.GetString("playerInfo"));
    EXPECT_EQ(saved["myInfo"]["chip"], 200);
    EXPECT_EQ(Table().pot, 2000);

    // The robots that paid are the last three of the roster, in seat order, each 500 poorer.
    const auto& roster = Gs()._profileInfo.RoboPlayerDetails;
    ASSERT_GE(roster.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(roster[roster.size() - 3 + std::size_t(i)], robots[std::size_t(i)]);
    for (int seat = 1; seat < 4; ++seat)
        EXPECT_EQ(Table().fourPlayers[std::size_t(seat)]->coinText->Text().text,
                  FormatNumber(robots[std::size_t(seat - 1)]->chip));
}

TEST_F(TableTest, ATrickWonRaisesTheSeatAndWritesTheSideCountIntoBothPartners) {
    SeatTable();
    UseDeck(kFixedDeal);
    SetAutoplay(true);
    using Texts = std::array<std::string, 4>;
    auto shown = [&] {
        std::pair<Texts, Texts> texts;
        for (std::size_t s = 0; s < 4; ++s) {
            texts.first[s] = Table().fourPlayers[s]->handCount->Text().text;
            texts.second[s] = Table().fourPlayers[s]->BidHandCount->Text().text;
        }
        return texts;
    };
    // From the tricks collected so far: each seat's own count, and a side's count against the
    // contract in both partners once the side has a trick (the contractor shows it from the start).
    auto expected = [&](int collected) {
        std::array<int, 4> won{};
        for (int i = 0; i < collected; ++i)
            ++won[std::size_t(Engine().hand().tricks()[std::size_t(i)].winner)];
        const int contract = Engine().contractBid();
        std::pair<Texts, Texts> texts;
        for (int s = 0; s < 4; ++s) {
            const int side = won[std::size_t(s)] + won[std::size_t((s + 2) % 4)];
            const bool counting = side > 0 || s == Engine().HighestBidderId();
            texts.first[std::size_t(s)] = std::to_string(won[std::size_t(s)]);
            texts.second[std::size_t(s)] =
                std::to_string(side) + '/' + std::to_string(counting ? contract : 0);
        }
        return texts;
    };
    int checked = 0;
    std::set<int> winners;
    ASSERT_TRUE(AdvanceUntil(
        [&] {
            if (Table().isPlaying && Engine().HasHand() && Engine().collectedTricks > checked) {
                checked = Engine().collectedTricks;
                winners.insert(Engine().hand().tricks()[std::size_t(checked - 1)].winner);
                EXPECT_EQ(shown(), expected(checked)) << "after trick " << checked;
                for (int notASeat : {4, -1}) {
                    Table().UpdatePlayerHandCount(notASeat);
                    EXPECT_EQ(shown(), expected(checked)) << notASeat;
                }
            }
            return Table().PlayingRound == 1;
        },
        200));
    EXPECT_GE(checked, 1);
    EXPECT_EQ(checked, int(Engine().hand().tricks().size()));
    EXPECT_GE(winners.size(), 2u) << "the deal gives tricks to more than one seat";
    // The result declared, every counter starts again from nothing.
    EXPECT_EQ(shown(), (std::pair<Texts, Texts>{{"0", "0", "0", "0"}, {"0/0", "0/0", "0/0", "0/0"}}));
}

TEST_F(TableTest, ExitThenYesReturnsToTheLobbyWithTheFeeKept) {
    SeatTable();
    SetAutoplay(true);
    ASSERT_TRUE(AdvanceUntil([&] { return Table().PlayingRound == 1; }, 200, 0.25));
    ASSERT_EQ(Gs().RoundScore.size(), 1u);
    const double chips = Gs()._profileInfo.myInfo->chip;
    EXPECT_EQ(chips, 49500);

    // The back key on the table asks the same question as the header's exit.
    ASSERT_TRUE(AdvanceUntil([&] { return !ScoreCardOpen(); }, 5));
    runtime->Back();
    Advance(0.6);
    ASSERT_NE(Find("yes"), nullptr);
    Tap("yes");
    Advance(0.1);
    EXPECT_EQ(runtime->SceneName(), "Dashboard");
    EXPECT_TRUE(Gs().RoundScore.empty());
    EXPECT_EQ(Gs()._profileInfo.myInfo->chip, chips);
    EXPECT_EQ(Gs()._profileInfo.userStatistic.totalGameWon, 0);
    EXPECT_EQ(Gs()._profileInfo.userStatistic.totalGameLoss, 0);
    EXPECT_TRUE(TableSnapshot().is_null());
}

namespace {
// The order nodes are drawn in: a parent before its children, siblings in order.
void CollectDrawOrder(const Node& node, std::vector<const Node*>& order) {
    order.push_back(&node);
    for (const auto& child : node.Children()) CollectDrawOrder(*child, order);
}
}  // namespace

// The trick history and the exit alert opened before the fee: its chips fly on the table, under both,
// from the seats towards the deck.
TEST_F(TableTest, TheEntryFeesChipsFlyUnderPopupsOpenedBeforeThem) {
    SeatTable();
    Table().OnHeaderButtonClick("history");
    Table().OnHeaderButtonClick("exit");
    Node& popups = PopupLayer();
    ASSERT_FALSE(popups.Children().empty());
    ASSERT_TRUE(AdvanceUntil([&] { return !Table().CoinsList.empty(); }, 3, 0.01));
    ASSERT_EQ(Table().CoinsList.size(), 4u);
    for (std::size_t seat = 0; seat < 4; ++seat) {
        const Vec2 at = Table().CoinsList[seat]->WorldPosition();
        const Vec2 from = Table().fourPlayers[seat]->WorldPosition();
        EXPECT_NEAR(at.x, from.x, 12) << seat;
        EXPECT_NEAR(at.y, from.y, 12) << seat;
    }
    Advance(0.5);  // in flight
    std::vector<const Node*> order;
    CollectDrawOrder(runtime->Root(), order);
    auto place = [&](const Node* node) {
        return std::find(order.begin(), order.end(), node) - order.begin();
    };
    ASSERT_LT(place(Table().history), std::ssize(order));
    for (const Node* chip : Table().CoinsList) {
        ASSERT_LT(place(chip), std::ssize(order));
        EXPECT_LT(place(chip), place(Table().history));
        EXPECT_LT(place(chip), place(&popups));
    }
}

}  // namespace fh::test
