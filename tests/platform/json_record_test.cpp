/*
 * Writes small records as JSON text, reads them back and checks how bad text is turned away.
 * FH_RECORD lists the fields that ToJsonText writes and FromJsonText looks for, and Table holds a
 * vector of Seat so that records inside records are covered. A failed read gives an empty result
 * and a message instead of an exception. The last test adds the limit on nesting.
 */
#include "platform/json_record.h"

#include <gtest/gtest.h>

#include <vector>

namespace fh {

namespace {
struct Seat {
    std::string name;
    // Initial values double as the defaults for absent keys, so a seat with only a name reads back
    // with 500 chips.
    double chips = 500;
    FH_RECORD(Seat, name, chips)
};

struct Table {
    int count = 4;
    std::string title;
    std::vector<Seat> seats;
    bool open = true;
    FH_RECORD(Table, count, title, seats, open)
};
}  // namespace

TEST(JsonRecord, WritesFieldsInDeclarationOrderWithEmptyStrings) {
    Table t;
    t.seats.push_back({"Ann", 20000});
    EXPECT_EQ(ToJsonText(t),
              R"({"count":4,"title":"","seats":[{"name":"Ann","chips":20000.0}],"open":true})");
}

TEST(JsonRecord, AbsentKeysReadAsDefaultsAndRoundTrip) {
    auto t = FromJsonText<Table>(R"({"seats":[{"name":"Bo"}],"title":"x"})");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->count, 4);
    EXPECT_TRUE(t->open);
    ASSERT_EQ(t->seats.size(), 1u);
    EXPECT_EQ(t->seats[0].chips, 500);
    auto again = FromJsonText<Table>(ToJsonText(*t));
    ASSERT_TRUE(again);
    EXPECT_EQ(ToJsonText(*again), ToJsonText(*t));
}

TEST(JsonRecord, UnreadableTextIsReportedNotThrown) {
    std::string error;
    // In turn: no JSON at all, an array where an object is needed, a value of the wrong type, and
    // empty text.
    for (const char* bad : {"not json", "[1]", R"({"count":"four"})", ""}) {
        EXPECT_FALSE(FromJsonText<Table>(bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace fh

namespace fh {

// Nested deeper than the bound, text of outside origin is refused whole, however it is read.
TEST(JsonRecord, TextNestedPastTheBoundIsRefused) {
    auto nested = [](int depth) {
        return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
    };
    // The edge of the bound: kMaxJsonDepth + 1 nested arrays are still read, one more is refused.
    EXPECT_FALSE(ParseOutsideJson(nested(kMaxJsonDepth + 1)).is_discarded());
    EXPECT_TRUE(ParseOutsideJson(nested(kMaxJsonDepth + 2)).is_discarded());
    EXPECT_TRUE(ParseOutsideJson(nested(200000)).is_discarded());
    EXPECT_TRUE(ParseOutsideJson("not json").is_discarded());

    const std::string deepSeat = R"({"seats":[{"name":)" + nested(100) + "}]}";
    std::string error;
    EXPECT_FALSE(FromJsonText<Table>(deepSeat, &error));
    EXPECT_FALSE(error.empty());
    ReadProblems problems;
    EXPECT_FALSE(ReadJsonText<Table>(deepSeat, problems));
    EXPECT_TRUE(FromJsonText<Table>(R"({"seats":[{"name":"Bo"}]})"));
}

}  // namespace fh
