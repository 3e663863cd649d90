/*
 * Checks how robot opponents are read from JSON, turned into player records and chosen for a
 * four-seat table. Most seating tests parse a roster into `file`, let AddRobot fill the profile
 * from it, then ask for a table at some boot. A robot qualifies with more than five times the boot
 * and an id that nobody else at the table has. When the roster has too few such robots it is
 * extended with fresh copies from the file, and when the file cannot supply them either, the table
 * is refused.
 */
#include "core/roster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace fh {

namespace {
// Passes text that is present; the case of no file at all is tested by giving ParseRosterFile
// std::nullopt directly.
std::vector<RosterEntry> File(const std::string& json) {
    return ParseRosterFile(json);
}

// Starts at 1 because seat 0 is the user's. Being a set, it merges repeated ids, so a size of 3
// means three different robots.
std::set<int> SeatedIds(const Seating& s) {
    std::set<int> ids;
    for (std::size_t i = 1; i < s.seats.size(); ++i) ids.insert(s.seats[i].info->id);
    return ids;
}
}  // namespace

TEST(RosterFile, ReadsNumbersAndQuotedTextAndSkipsBadElements) {
    testing::internal::CaptureStderr();
    // The chip of id 2 is a string that itself contains quote marks, and they are stripped before
    // the number is read. Dropped are a non-numeric id, a fractional chip, a missing chip and a
    // quoted exponent form, which leaves ids 1, 2 and 7.
    auto entries = File(R"([{"id":1,"chip":20000},{"id":2,"chip":"\"35000\""},{"id":"x","chip":5},
                           {"id":4,"chip":1.5},{"id":5},{"id":6,"chip":"7e3"},{"id":7,"chip":90000}])");
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].chip, 20000);
    EXPECT_EQ(entries[1].chip, 35000);
    EXPECT_EQ(entries[2].id, 7);
    // The position is the zero-based place in the JSON array, counting skipped elements: id 7 is
    // third in the result but seventh in the file.
    EXPECT_EQ(entries[2].position, 6u);
    EXPECT_TRUE(ParseRosterFile(std::nullopt).empty());
    EXPECT_TRUE(File("{not json").empty());
}

TEST(AddRobot, FirstHalfOfTheFileIncludingTheMiddleGetsGirlsNames) {
    ProfileData profile;
    Random random(3);
    AddRobot(profile, File(R"([{"id":1,"chip":1},{"id":2,"chip":2},{"id":3,"chip":3},{"id":4,"chip":4},
                              {"id":5,"chip":5}])"),
             random);
    ASSERT_EQ(profile.RoboPlayerDetails.size(), 5u);
    auto isGirl = [](const std::string& n) {
        return std::count(kGirlNames.begin(), kGirlNames.end(), n) == 1;
    };
    for (int i = 0; i < 5; ++i) {
        const PlayerDetail& robot = *profile.RoboPlayerDetails[std::size_t(i)];
        // With five entries the middle index is 5 / 2 = 2, and it still belongs to the girls'
        // half, so indexes 0 to 2 are girls and 3 and 4 are boys.
        EXPECT_EQ(isGirl(robot.username), i <= 2) << i << " " << robot.username;
        EXPECT_EQ(robot.chip, i + 1);
        EXPECT_TRUE(robot.profileUrl.empty());
    }
    EXPECT_EQ(kGirlNames.size(), 35u);
    EXPECT_EQ(kBoyNames.size(), 31u);
    // The trailing space is part of the stored name here and in the boys' list, so trimming either
    // table would change what is compared.
    EXPECT_EQ(kGirlNames[9], "Ela ");
    EXPECT_EQ(kBoyNames[20], "Samesh ");
}

TEST(Shuffle, KeepsEveryEntryAndVisitsEveryOrder) {
    Random random(11);
    std::set<std::vector<int>> orders;
    // Three values have 3! = 6 orders. A fair shuffle would practically never miss one in 200
    // rounds, and the fixed seed makes the outcome repeatable.
    for (int round = 0; round < 200; ++round) {
        std::vector<int> v{1, 2, 3};
        Shuffle(v, random);
        EXPECT_EQ(std::set<int>(v.begin(), v.end()), (std::set<int>{1, 2, 3}));
        orders.insert(v);
    }
    EXPECT_EQ(orders.size(), 6u);
}

// Each test gets a new fixture, so roster and chips never leak between tests. One generator serves
// both AddRobot and SeatTable, so adding or reordering calls changes the later draws.
class SeatingTest : public ::testing::Test {
protected:
    // Passes `file` along with the profile because SeatTable may have to extend the roster from
    // it; a test must therefore keep the two in step.
    Seating Seat(double boot) {
        return SeatTable(
            profile, boot, 4, file, Picture{}, [](int) { return Picture{}; }, random);
    }
    ProfileData profile;
    Random random{5};
    std::vector<RosterEntry> file;
};

// At a boot of 500 the bar is 2500: a robot with 2500 fails and one with 2501 passes. Exactly
// three robots remain, so every round must give the same set whatever the random order.
TEST_F(SeatingTest, ExactlyFiveTimesTheBootIsNotEnoughOneChipMoreIs) {
    file = File(R"([{"id":1,"chip":2500},{"id":2,"chip":2501},{"id":3,"chip":9000},{"id":4,"chip":9000},
                    {"id":0,"chip":900000}])");
    AddRobot(profile, file, random);
    for (int round = 0; round < 30; ++round) {
        Seating s = Seat(500);
        ASSERT_TRUE(s.Ok());
        EXPECT_EQ(SeatedIds(s), (std::set<int>{2, 3, 4}));  // never id 1 (5 × B) nor id 0 (the user's)
        EXPECT_EQ(s.seats[0].info, profile.myInfo);
    }
}

TEST_F(SeatingTest, RosterGrowsByOneCopyWhenTooFewDifferentIdsQualify) {
    file = File(R"([{"id":1,"chip":90000},{"id":2,"chip":90000},{"id":3,"chip":90000},{"id":4,"chip":100}])");
    AddRobot(profile, file, random);
    // Index 0 is id 1 because AddRobot keeps the order of the file.
    profile.RoboPlayerDetails[0]->chip = 10;  // id 1 has lost its chips
    // Two entries of id 2 still qualify: three entries, but only two different ids.
    profile.RoboPlayerDetails.push_back(std::make_shared<PlayerDetail>(*profile.RoboPlayerDetails[1]));
    Seating s = Seat(10000);
    ASSERT_TRUE(s.Ok());
    // The five entries held before seating gain one copy of each of the four file entries,
    // including id 4, which is too poor for this table.
    EXPECT_EQ(profile.RoboPlayerDetails.size(), 5u + 4u);
    EXPECT_EQ(SeatedIds(s), (std::set<int>{1, 2, 3}));
}

TEST_F(SeatingTest, ThreePrivateTablesInARowAtTheTopStakeWithExactlyThreeRichRobots) {
    file = File(R"([{"id":1,"chip":6000000},{"id":2,"chip":6000000},{"id":3,"chip":6000000},
                    {"id":4,"chip":30000}])");
    AddRobot(profile, file, random);
    // The bar is 5,000,000. A robot with 6,000,000 falls to exactly that after one fee and no
    // longer qualifies, so the second and third tables depend on fresh copies from the file.
    for (int table = 0; table < 3; ++table) {
        Seating s = Seat(1000000);
        ASSERT_TRUE(s.Ok()) << table;
        EXPECT_EQ(SeatedIds(s), (std::set<int>{1, 2, 3}));
        for (std::size_t i = 1; i < s.seats.size(); ++i) s.seats[i].info->chip -= 1000000;  // the entry fee
    }
}

// Robots are never paid, so at the top stake nearly every table needs an extension: the roster
// stays within a few copies of the file however many games are played.
TEST_F(SeatingTest, ARosterPlayedAtTheTopStakeStaysWithinThreeCopiesOfTheFile) {
    std::string json = R"([{"id":1,"chip":6000000},{"id":2,"chip":6000000},{"id":3,"chip":6000000},
                           {"id":4,"chip":9000000},{"id":4,"chip":9000000})";
    // These 25 robots can never sit at this stake, but they must survive the trimming. With the
    // five rich entries they make 30 entries and 29 ids, as id 4 is listed twice.
    for (int id = 5; id < 30; ++id) json += R"(,{"id":)" + std::to_string(id) + R"(,"chip":20000})";
    file = File(json + "]");
    ASSERT_EQ(file.size(), 30u);
    AddRobot(profile, file, random);
    std::size_t largest = 0;
    for (int game = 0; game < 800; ++game) {
        Seating s = Seat(1000000);
        ASSERT_TRUE(s.Ok()) << game;
        for (std::size_t i = 1; i < s.seats.size(); ++i) s.seats[i].info->chip -= 1000000;  // the entry fee
        largest = std::max(largest, profile.RoboPlayerDetails.size());
    }
    EXPECT_LE(largest, kRosterCopiesPerRobot * file.size());
    // Every robot of the file is still there, the poor ones included, and none beyond its share.
    std::map<int, std::size_t> copies;
    for (auto& robot : profile.RoboPlayerDetails) ++copies[robot->id];
    EXPECT_EQ(copies.size(), 29u);
    // The limit counts per file entry, so id 4, with two entries, may have twice as many copies as
    // id 7.
    EXPECT_LE(copies[4], 2 * kRosterCopiesPerRobot);
    EXPECT_LE(copies[7], kRosterCopiesPerRobot);
}

TEST_F(SeatingTest, ExtendingRetiresThePoorestCopiesFirst) {
    file = File(R"([{"id":1,"chip":5000},{"id":2,"chip":5000}])");
    AddRobot(profile, file, random);
    for (double chip : {300.0, 100.0, 200.0}) {
        auto worn = std::make_shared<PlayerDetail>();
        worn->id = 1;
        worn->chip = chip;
        profile.RoboPlayerDetails.push_back(worn);
    }
    // The extension brings id 1 to five copies: 5000, 300, 100, 200 and a new 5000. The limit
    // leaves three, so the two lowest go. With the two copies of id 2 the roster ends at five.
    ExtendRoster(profile, file, random);
    std::vector<double> ones;
    for (auto& robot : profile.RoboPlayerDetails)
        if (robot->id == 1) ones.push_back(robot->chip);
    EXPECT_EQ(ones, (std::vector<double>{5000, 300, 5000}));  // 100 and 200 retired, order kept
    EXPECT_EQ(profile.RoboPlayerDetails.size(), 5u);
}

TEST_F(SeatingTest, AStakeTheFileCannotSeatIsRefusedBeforeTheRosterChanges) {
    file = File(R"([{"id":1,"chip":6000000},{"id":2,"chip":6000000},{"id":3,"chip":30000}])");
    AddRobot(profile, file, random);
    Seating s = Seat(1000000);
    EXPECT_FALSE(s.Ok());
    EXPECT_FALSE(s.refusal.empty());
    // Only ids 1 and 2 can reach the stake, even with fresh copies, so the refusal must come
    // before any copy is added.
    EXPECT_EQ(profile.RoboPlayerDetails.size(), 3u);
    file.clear();  // a missing roster file seats nothing either
    // The three robots still in the roster all have more than the 2500 needed here, so it is the
    // empty file alone that causes this refusal.
    EXPECT_FALSE(Seat(500).Ok());
}

TEST_F(SeatingTest, TwoEntriesWithOneIdNeverSitTogether) {
    file =
        File(R"([{"id":1,"chip":90000},{"id":1,"chip":90000},{"id":2,"chip":90000},{"id":3,"chip":90000}])");
    AddRobot(profile, file, random);
    for (int round = 0; round < 30; ++round) {
        Seating s = Seat(500);
        ASSERT_TRUE(s.Ok());
        // Both entries of id 1 are rich enough, so seating them together would shrink the set to
        // two.
        EXPECT_EQ(SeatedIds(s).size(), 3u);
    }
}

TEST(Seating, OkOnlyWithEverySeatFilledByADifferentPlayer) {
    // Writes through `info` at once, which relies on a default TablePlayerUIInfo already owning a
    // player record.
    auto seat = [](int id) {
        TablePlayerUIInfo s;
        s.info->id = id;
        return s;
    };
    struct Case {
        const char* what;
        std::vector<int> ids;  // the user's first
        bool ok;
    };
    for (const Case& c : std::vector<Case>{{"four different ids", {0, 1, 2, 3}, true},
                                           {"empty", {}, false},
                                           {"a seat short", {0, 1, 2}, false},
                                           {"a seat over", {0, 1, 2, 3, 4}, false},
                                           {"two robots of one id", {0, 1, 1, 3}, false},
                                           {"a robot with the user's id", {7, 1, 7, 3}, false}}) {
        Seating s;
        s.numOfPlayer = 4;
        for (int id : c.ids) s.seats.push_back(seat(id));
        EXPECT_EQ(s.Ok(), c.ok) << c.what;
    }
}

TEST_F(SeatingTest, ARobotWithTheUsersIdNeverSitsAndCannotMakeUpTheCount) {
    file =
        File(R"([{"id":1,"chip":90000},{"id":2,"chip":90000},{"id":3,"chip":90000},{"id":0,"chip":90000}])");
    AddRobot(profile, file, random);
    // Moves the user off id 0 after the roster is built, so the robot with id 3 is in the roster
    // but clashes with the user. The exclusion has to follow myInfo's id, not the value zero.
    profile.myInfo->id = 3;
    for (int round = 0; round < 20; ++round) {
        Seating s = Seat(500);
        ASSERT_TRUE(s.Ok());
        EXPECT_EQ(SeatedIds(s), (std::set<int>{0, 1, 2}));  // id 0 is a robot like any other here
    }
    // Without id 0 only two robots are left besides the user's id: no phantom seat, a refusal.
    file.pop_back();
    // Refilled from the shortened file so that no robot with id 0 is left over from the first
    // half.
    profile.RoboPlayerDetails.clear();
    AddRobot(profile, file, random);
    Seating s = Seat(500);
    EXPECT_FALSE(s.Ok());
    // A refusal leaves no seats at all, rather than a table filled as far as it would go.
    EXPECT_TRUE(s.seats.empty());
}

TEST_F(SeatingTest, RobotsOfDifferentNamesArePreferredWhenTheRosterHasThem) {
    file = File(R"([{"id":1,"chip":90000},{"id":2,"chip":90000},{"id":3,"chip":90000},{"id":4,"chip":90000},
                    {"id":5,"chip":90000}])");
    struct Case {
        const char* what;
        std::vector<std::string> names;  // robots 1..5
        std::string user;
        // In the last case three seats drawn from four Manbirs and one Tejas must repeat a name.
        // Names are thus a preference, while different ids are a strict rule.
        bool allDifferent;  // the roster allows three different names besides the user's
    };
    for (const Case& c : std::vector<Case>{
             {"two pairs", {"Manbir", "Manbir", "Tejas", "Tejas", "Yash"}, "Guest", true},
             {"the user's name taken by three", {"Yash", "Yash", "Tejas", "Manbir", "Aarav"}, "Yash", true},
             {"one name for four", {"Manbir", "Manbir", "Manbir", "Manbir", "Tejas"}, "Guest", false}}) {
        profile = ProfileData{};
        profile.myInfo->username = c.user;
        for (int id = 1; id <= 5; ++id) {
            // Built by hand because AddRobot picks names from its own lists, while these cases
            // need chosen ones.
            auto robot = std::make_shared<PlayerDetail>();
            robot->id = id;
            robot->chip = 90000;
            robot->username = c.names[std::size_t(id - 1)];
            profile.RoboPlayerDetails.push_back(robot);
        }
        for (int round = 0; round < 30; ++round) {
            Seating s = Seat(500);
            ASSERT_TRUE(s.Ok()) << c.what;
            // Includes the user in seat 0, so four names means that no robot shares the user's
            // name either.
            std::set<std::string> names;
            for (auto& seat : s.seats) names.insert(seat.info->username);
            if (c.allDifferent)
                EXPECT_EQ(names.size(), 4u) << c.what;
            else
                EXPECT_EQ(names.size(), 3u) << c.what;  // Manbir twice, but Tejas still seated
        }
    }
}

}  // namespace fh
