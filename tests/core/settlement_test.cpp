// The game's end on plain values: the payout, the statistics, the level flag and the quests.
#include "core/settlement.h"

#include <gtest/gtest.h>

#include <numeric>

namespace fh::test {

namespace {
// Totals of won games at which a level is reached, handed to SettleGame as its level targets.
const std::vector<int> kBands = {5, 10, 20, 50, 80, 120, 150, 200, 450, 1000};

// The robots' ids differ from their seat numbers, so code that mixes up the two shows in the id
// checks.
std::array<SeatChips, 4> Seats(double user, double robot1, double robot2, double robot3) {
    return {SeatChips{0, user}, SeatChips{11, robot1}, SeatChips{12, robot2}, SeatChips{13, robot3}};
}

// The start value must be 0.0: with an integer 0 the running total would be an int and lose
// fractions such as the .5 in 1234.5.
double Sum(const std::array<SeatChips, 4>& seats) {
    return std::accumulate(seats.begin(), seats.end(), 0.0,
                           [](double total, const SeatChips& s) { return total + s.chip; });
}
}  // namespace

TEST(Settlement, WinAndLossPayCountAndReport) {
    struct Case {
        const char* name;
        int winner;
        double boot;
        // What the user holds after the entry fee. With 49,500 and a boot of 500, a win pays 2 ×
        // 500 = 1000 and leaves 50,500.
        double userChips;
        GameStatistics before;
        double paid;
        GameStatistics after;
        // Compared as a vector, so the order counts as well: won quests first, then played quests,
        // then the master table quest.
        std::vector<QuestReport> quests;
    };
    // The record of highest chips moves only on a win that beats it. In the first loss the user
    // holds 49,500 against a record of 30,000, and the record still stays. The master quest
    // depends on the boot alone, from 20,000 up, and counts for wins and losses alike.
    const Case cases[] = {
        {"a win pays the user half the pot",
         0,
         500,
         49500,
         {4, 2, 30000},
         1000,
         {5, 2, 50500},
         {{QuestType::_Won5Game, 1},
          {QuestType::_Won10Game, 1},
          {QuestType::_Play5Game, 1},
          {QuestType::_Play10Game, 1}}},
        {"a win below the highest chips keeps the record",
         0,
         500,
         49500,
         {0, 0, 90000},
         1000,
         {1, 0, 90000},
         {{QuestType::_Won5Game, 1},
          {QuestType::_Won10Game, 1},
          {QuestType::_Play5Game, 1},
          {QuestType::_Play10Game, 1}}},
        {"a win that only equals the highest chips keeps it",
         0,
         500,
         49500,
         {0, 0, 50500},
         1000,
         {1, 0, 50500},
         {{QuestType::_Won5Game, 1},
          {QuestType::_Won10Game, 1},
          {QuestType::_Play5Game, 1},
          {QuestType::_Play10Game, 1}}},
        {"a loss pays nothing and counts the loss",
         1,
         500,
         49500,
         {4, 2, 30000},
         0,
         {4, 3, 30000},
         {{QuestType::_Play5Game, 1}, {QuestType::_Play10Game, 1}}},
        {"a win at the master table",
         0,
         20000,
         80000,
         {9, 0, 0},
         40000,
         {10, 0, 120000},
         {{QuestType::_Won5Game, 1},
          {QuestType::_Won10Game, 1},
          {QuestType::_Play5Game, 1},
          {QuestType::_Play10Game, 1},
          {QuestType::_Play20Master, 1}}},
        {"a loss at the master table",
         1,
         20000,
         80000,
         {9, 0, 0},
         0,
         {9, 1, 0},
         {{QuestType::_Play5Game, 1}, {QuestType::_Play10Game, 1}, {QuestType::_Play20Master, 1}}},
        {"a table just below the master fee",
         1,
         19999,
         80000,
         {0, 0, 0},
         0,
         {0, 1, 0},
         {{QuestType::_Play5Game, 1}, {QuestType::_Play10Game, 1}}},
        // Only THEM (1) is a loss: an undecided winner pays the user, as the score card always has.
        {"no winner counts as US",
         -1,
         500,
         49500,
         {0, 0, 0},
         1000,
         {1, 0, 50500},
         {{QuestType::_Won5Game, 1},
          {QuestType::_Won10Game, 1},
          {QuestType::_Play5Game, 1},
          {QuestType::_Play10Game, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettlementInput in;
        // SettleGame takes no fee itself, so the robots' chips need not cover the boot, and at the
        // master table they don't.
        in.seats = Seats(c.userChips, 7000, 8000, 9000);
        in.boot = c.boot;
        in.winner = c.winner;
        in.stats = c.before;
        in.levelTargets = kBands;
        const Settlement out = SettleGame(in);
        EXPECT_TRUE(out.settled);
        // Tests for "not 1" instead of "is 0", so that the undecided winner -1 falls on the user's
        // side.
        EXPECT_EQ(out.usWon, c.winner != 1);
        EXPECT_EQ(out.payout, (std::array<double, 4>{c.paid, 0, 0, 0}));
        EXPECT_EQ(out.seats[0].chip, c.userChips + c.paid);
        for (std::size_t seat = 0; seat < 4; ++seat) EXPECT_EQ(out.seats[seat].id, in.seats[seat].id);
        // Robots are never paid.
        for (std::size_t seat = 1; seat < 4; ++seat) EXPECT_EQ(out.seats[seat].chip, in.seats[seat].chip);
        EXPECT_EQ(out.stats.totalGameWon, c.after.totalGameWon);
        EXPECT_EQ(out.stats.totalGameLoss, c.after.totalGameLoss);
        EXPECT_EQ(out.stats.highestChipsLevel, c.after.highestChipsLevel);
        EXPECT_EQ(out.quests, c.quests);
    }
}

TEST(Settlement, TheLevelFlagIsRaisedOnlyByAWinLandingExactlyOnATarget) {
    struct Case {
        // The count before this game. The flag looks at the count after it, so 4 wins plus a new
        // one hits the target 5, while 5 plus one gives 6 and misses.
        int wonBefore;
        int winner;
        std::vector<int> targets;
        bool flag;
    };
    const Case cases[] = {
        {4, 0, kBands, true},                       // the fifth win reaches the first band
        {9, 0, kBands, true},                       // and the tenth the second
        {999, 0, kBands, true},                     // the last band
        {5, 0, kBands, false},                      // past a target is not on it
        {3, 0, kBands, false},                      // short of it neither
        {5, 1, kBands, false},                      // a loss never raises it, even standing on a target
        {4, 1, kBands, false},  {4, 0, {}, false},  // no bands bound
        {0, 0, {1}, true},                          // the targets come from the caller
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wonBefore << " wins, winner " << c.winner);
        SettlementInput in;
        in.seats = Seats(1000, 1000, 1000, 1000);
        in.boot = 100;
        in.winner = c.winner;
        in.stats.totalGameWon = c.wonBefore;
        in.levelTargets = c.targets;
        EXPECT_EQ(SettleGame(in).writePendingLevel, c.flag);
    }
}

TEST(Settlement, AGameAlreadySettledChangesNothing) {
    for (int winner : {0, 1}) {
        SCOPED_TRACE(winner);
        SettlementInput in;
        in.seats = Seats(49500, 7000, 8000, 9000);
        // A win here pays 40,000 and takes the user from 49,500 to 89,500. Paying again would give
        // 129,500, which the chip comparison below would catch.
        in.boot = 20000;
        in.winner = winner;
        in.stats = {4, 2, 30000};
        in.levelTargets = kBands;  // a win would land on the first band
        const Settlement first = SettleGame(in);
        ASSERT_TRUE(first.settled);
        // Feeds the first result back in as the new state, the way a repeated call would find it.
        // The flag `alreadySettled` is what tells SettleGame not to pay or count again.
        in.seats = first.seats;
        in.stats = first.stats;
        in.alreadySettled = true;
        const Settlement again = SettleGame(in);
        EXPECT_FALSE(again.settled);
        // The result of the game is still reported on a repeat; only its effects are held back.
        EXPECT_EQ(again.usWon, first.usWon);
        for (std::size_t seat = 0; seat < 4; ++seat)
            EXPECT_EQ(again.seats[seat].chip, first.seats[seat].chip);
        EXPECT_EQ(again.payout, (std::array<double, 4>{}));
        // Zero although the first call kept 40,000 or 80,000: the kept chips belong to one
        // settlement and must not be counted twice.
        EXPECT_EQ(again.kept, 0);
        EXPECT_EQ(again.stats.totalGameWon, first.stats.totalGameWon);
        EXPECT_EQ(again.stats.totalGameLoss, first.stats.totalGameLoss);
        EXPECT_EQ(again.stats.highestChipsLevel, first.stats.highestChipsLevel);
        // On a win the count already stands on the first target, 5, so a check of the total alone
        // would raise the flag a second time.
        EXPECT_FALSE(again.writePendingLevel);
        EXPECT_TRUE(again.quests.empty());
    }
}

// The fee and the payout move chips and nothing else: what the seats held before the fee is what
// they hold after the payout plus what the pot kept. Robots pay every fee and are never paid, so
// the pot keeps half of itself when US wins and all of it when THEM wins.
TEST(Settlement, ChipsAreConservedOverTheFeeAndThePayoutAtEverySeat) {
    struct Case {
        std::array<SeatChips, 4> seats;
        double boot;
        int winner;
        // What is left of the pot of four boots. For a boot of 250 the pot is 1000, and a win pays
        // 500 and keeps 500.
        double kept;
    };
    const Case cases[] = {
        {Seats(50000, 10000, 20000, 30000), 500, 0, 1000},
        {Seats(50000, 10000, 20000, 30000), 500, 1, 2000},
        {Seats(500, 2501, 2501, 2501), 500, 0, 1000},  // the user's last chips
        {Seats(500, 2501, 2501, 2501), 500, 1, 2000},
        {Seats(1e9, 5e6 + 1, 6e6, 7e6), 1000000, 0, 2000000},
        {Seats(80000, 100001, 200000, 300000), 20000, 1, 80000},
        {Seats(1234.5, 999.25, 1e4, 5e3), 250, 0, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "boot " << c.boot << ", winner " << c.winner);
        // Returns new seats and leaves the case's own untouched, so the amounts before the fee
        // stay available for the sums below. A user with exactly one boot ends at 0.
        const std::array<SeatChips, 4> paid = TakeEntryFees(c.seats, c.boot);
        for (std::size_t seat = 0; seat < 4; ++seat) {
            EXPECT_EQ(paid[seat].id, c.seats[seat].id);
            EXPECT_EQ(paid[seat].chip, c.seats[seat].chip - c.boot);
        }
        // Exact comparison works because the amounts are whole or in halves and quarters, which a
        // double holds without rounding. A case with 0.1 chips would need a tolerance.
        EXPECT_EQ(Sum(c.seats) - Sum(paid), PotOf(c.boot));

        SettlementInput in;
        // Settlement starts from the seats after the fee; passing the original ones would leave
        // the entry fees out of the balance.
        in.seats = paid;
        in.boot = c.boot;
        in.winner = c.winner;
        in.levelTargets = kBands;
        const Settlement out = SettleGame(in);
        EXPECT_EQ(out.kept, c.kept);
        EXPECT_EQ(std::accumulate(out.payout.begin(), out.payout.end(), 0.0) + out.kept, PotOf(c.boot));
        for (std::size_t seat = 0; seat < 4; ++seat)
            EXPECT_EQ(out.seats[seat].chip, paid[seat].chip + out.payout[seat]) << "seat " << seat;
        // For the first case, 110,000 chips drop to 108,000 after the fees and rise to 109,000
        // after the payout. The 1000 kept by the pot closes the gap.
        EXPECT_EQ(Sum(c.seats), Sum(out.seats) + out.kept);
    }
}

}  // namespace fh::test
