// The lobby's draws and small rules, on plain values.
#include "lobby/lobby_rules.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

#include "platform/files.h"

namespace fh::test {

namespace {
// Hands out the given draws in order and counts how many were taken.
struct ScriptedDraws {
    // Must hold at least as many draws as the code under test takes, since front() and pop_front()
    // need a non-empty deque.
    std::deque<int> values;
    int taken = 0;
    // The function refers to this object and does not copy it, so `taken` can be read here
    // afterwards, and the object must outlive the function.
    std::function<int()> Fn() {
        return [this] {
            ++taken;
            int v = values.front();
            values.pop_front();
            return v;
        };
    }
};
}  // namespace

// The number of draws is checked as well as the outcome, because an extra or missing draw would
// shift every later value of a seeded run.
TEST(LobbyOpening, EachCaseTakesItsDrawsAndShowsOneThing) {
    struct Case {
        bool first, pending;
        std::deque<int> draws;
        OpeningShow show;
        int taken;
    };
    // The pairs sit on the borders. A first draw of 0 to 29 asks for a second, where 0 to 25 gives
    // the offer and 26 to 99 the interstitial; 30 to 60 gives InterstitialOnly and 61 to 99
    // nothing.
    const Case cases[] = {
        {true, false, {}, OpeningShow::SignInPrompt, 0},
        {true, true, {}, OpeningShow::SignInPrompt, 0},  // a pending level-up waits for a later opening
        {false, true, {0}, OpeningShow::LevelUp, 1},
        {false, true, {99}, OpeningShow::LevelUp, 1},
        {false, false, {0, 26}, OpeningShow::Interstitial, 2},
        {false, false, {29, 99}, OpeningShow::Interstitial, 2},
        {false, false, {29, 25}, OpeningShow::FreeChipsOffer, 2},
        {false, false, {0, 0}, OpeningShow::FreeChipsOffer, 2},
        {false, false, {30}, OpeningShow::InterstitialOnly, 1},
        {false, false, {60}, OpeningShow::InterstitialOnly, 1},
        {false, false, {61}, OpeningShow::Nothing, 1},
        {false, false, {99}, OpeningShow::Nothing, 1},
    };
    for (const Case& c : cases) {
        ScriptedDraws draws{c.draws};
        EXPECT_EQ(DrawOpening(c.first, c.pending, draws.Fn()), c.show)
            << c.first << c.pending << c.draws.front();
        EXPECT_EQ(draws.taken, c.taken);
    }
}

TEST(LobbyOpening, OverAllDrawsTheShareOfEachOutcome) {
    // Every pair of draws once: the shares are exact.
    std::map<OpeningShow, int> count;
    for (int r = 0; r < 100; ++r)
        for (int s = 0; s < 100; ++s) {
            ScriptedDraws draws{{r, s}};
            ++count[DrawOpening(false, false, draws.Fn())];
        }
    // The four counts follow from the borders: 30 × 74 = 2220, 30 × 26 = 780, 31 × 100 = 3100 and
    // 39 × 100 = 3900, together 10,000.
    EXPECT_EQ(count[OpeningShow::Interstitial], 2220);
    EXPECT_EQ(count[OpeningShow::FreeChipsOffer], 780);
    EXPECT_EQ(count[OpeningShow::InterstitialOnly], 3100);
    EXPECT_EQ(count[OpeningShow::Nothing], 3900);
}

TEST(LobbyRules, FooterAdsAndTheGamesServiceToast) {
    int shown = 0;
    for (int r = 0; r < 100; ++r) shown += AdDrawShows(25, r);
    // The limit itself still shows an ad, so 25 covers the draws 0 to 25, which are 26 of the
    // hundred.
    EXPECT_EQ(shown, 26);
    for (int k = 0; k < 6; ++k) {
        // Entry 2 is home. Any other entry stops being clickable while it is chosen, as entry 0
        // does in the last check.
        EXPECT_EQ(FooterEntryLook(k, 2).highlighted, k == 2);
        EXPECT_TRUE(FooterEntryLook(k, 2).clickable);  // home stays clickable when chosen
        EXPECT_EQ(FooterEntryLook(k, 0).clickable, k != 0);
    }
    // The toast is due on every fifth count, starting with 0.
    std::vector<int> due;
    for (int c = 0; c <= 11; ++c)
        if (GamesAppToastDue(c)) due.push_back(c);
    EXPECT_EQ(due, (std::vector<int>{0, 5, 10}));
}

TEST(LobbyRules, TheRewardTableAndItsOdds) {
    double sum = 0;
    std::map<double, int> times;
    for (double a : kRewardAmounts) {
        sum += a;
        ++times[a];
    }
    // The amounts sum to 14,250. Repeats in the table set the odds: with an even draw, 100 comes
    // up 3 times in 16 and the mean reward is 890.625.
    EXPECT_DOUBLE_EQ(sum / 16, 890.625);
    EXPECT_EQ(times[100], 3);
    EXPECT_EQ(times[200], 3);
    EXPECT_EQ(times[500], 3);
    // The map is sorted by amount, so its last key is the largest reward.
    EXPECT_EQ(times.rbegin()->first, 5000);
}

TEST(LobbyRules, TheTableListLadder) {
    // The shipped list and the built-in one: 500 to a million, rising, with the Master table.
    const auto& tables = DefaultTableList();
    auto shipped = ReadFile(std::string(FH_ASSET_DIR) + "/lobby/tables.json");
    ASSERT_TRUE(shipped);
    for (const auto& list : {tables, ParseTableList(shipped)}) {
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.front().boot, 500);
        EXPECT_EQ(list.back().boot, 1000000);
        bool master = false;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // The Master table's boot has to be among the entries of both lists, not just within
            // their range.
            master |= list[i].boot == kMasterTableBoot;
            if (i > 0) {
                EXPECT_LT(list[i - 1].boot, list[i].boot);
            }
        }
        EXPECT_TRUE(master);
    }

    auto parsed =
        ParseTableList(R"([{"name":"A","boot":700},{"boot":-5},{"name":"B","boot":"9"},{"boot":900}])");
    // A negative boot and a boot given as text each drop their entry, while the one without a name
    // stays: 700 and 900 remain, in their order.
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0].name, "A");
    EXPECT_EQ(parsed[1].boot, 900);
    // A missing file, unreadable JSON and an empty list all fall back to the built-in tables, so
    // the lobby is never left without any.
    EXPECT_EQ(ParseTableList(std::nullopt).size(), tables.size());
    EXPECT_EQ(ParseTableList("not json").size(), tables.size());
    EXPECT_EQ(ParseTableList("[]").size(), tables.size());
}

// Positions are cut, not rounded, so 7.6 gives 7, and those beyond the ends are held at them: with
// 13 steps 40 gives 12 and -3 gives 0.
TEST(LobbyRules, SliderPositionsTruncateIntoTheLadder) {
    EXPECT_EQ(LadderIndex(0, 13), 0);
    EXPECT_EQ(LadderIndex(0.99f, 13), 0);
    EXPECT_EQ(LadderIndex(7.6f, 13), 7);
    EXPECT_EQ(LadderIndex(12, 13), 12);
    EXPECT_EQ(LadderIndex(40, 13), 12);
    EXPECT_EQ(LadderIndex(-3, 13), 0);
}

}  // namespace fh::test
