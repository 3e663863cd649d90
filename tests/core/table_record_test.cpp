// The unfinished table's stored form: what is written reads back, and a record the game could not
// have written reads as none.
#include "core/table_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "platform/store.h"

namespace fh::test {

namespace {
using nlohmann::json;

// A valid record with the game under way, so that one edit at a time can spoil it: both totals of
// each line lie strictly between -500 and 500, the user has id 0 in the first seat, and the three
// robots have different ids. The quotes and accented letter in one name test escaping, and the
// last seat tests an empty name.
TableRecord Sample() {
    TableRecord r;
    r.boot_amount = 500;
    r.Bidder_Turn = 2;
    r.RoundScore = {{120, -40}, {80, 260}, {-170, 490}};
    r.seats = {TableSeatRecord{0, "guest-tes", 49500}, TableSeatRecord{7, "Asha", 319500},
               TableSeatRecord{12, "Ben \"B\" Ó", 999500}, TableSeatRecord{3, "", 0}};
    return r;
}

// The cases start from text the writer really produced, not from JSON kept by hand. Each call
// builds a new value, so an edit in one case can't reach the next.
json SampleJson() {
    return json::parse(TableRecordText(Sample()));
}
}  // namespace

TEST(TableRecord, WrittenRecordsReadBackWhole) {
    const TableRecord sample = Sample();
    EXPECT_EQ(ParseTableRecord(TableRecordText(sample)), sample);

    // Before the first deal: no sheet, no bidder yet.
    TableRecord fresh = sample;
    fresh.RoundScore.clear();
    // A bidder of -1 is valid only with an empty sheet; the next test expects the same -1 to be
    // refused when the three scored lines are present.
    fresh.Bidder_Turn = -1;
    EXPECT_EQ(ParseTableRecord(TableRecordText(fresh)), fresh);

    // Large whole chips keep every digit.
    TableRecord rich = sample;
    rich.boot_amount = 1000000;
    // This balance doesn't fit in 32 bits, and printed with six significant digits it would come
    // back as 987654000000, so it shows both kinds of lost precision.
    rich.seats[0].chip = 987654321012;
    EXPECT_EQ(ParseTableRecord(TableRecordText(rich)), rich);

    // The fee is written as paid and the pot as the four fees.
    const json j = SampleJson();
    EXPECT_EQ(j["feePaid"], true);
    // Four seats each pay the boot amount of 500, so the pot is 4 × 500 = 2000. A pot of 1500 is
    // refused below.
    EXPECT_EQ(j["pot"], 2000);
    EXPECT_EQ(j["numOfPlayer"], 4);
    EXPECT_EQ(j["RoundScore"], json::parse("[[120,-40],[80,260],[-170,490]]"));
}

TEST(TableRecord, ARecordTheGameCouldNotHaveWrittenReadsAsNone) {
    // Each case makes one edit to an otherwise valid record, so a refusal can be blamed on that
    // edit alone.
    struct Case {
        const char* name;
        std::function<void(json&)> change;
    };
    const Case cases[] = {
        {"no version", [](json& j) { j.erase("version"); }},
        {"a later version", [](json& j) { j["version"] = 2; }},
        {"no boot amount", [](json& j) { j.erase("boot_amount"); }},
        {"a boot amount as text", [](json& j) { j["boot_amount"] = "500"; }},
        {"a boot amount of zero", [](json& j) { j["boot_amount"] = 0; }},
        {"a negative boot amount", [](json& j) { j["boot_amount"] = -500; }},
        {"a fractional boot amount", [](json& j) { j["boot_amount"] = 500.5; }},
        {"a boot amount beyond the bound", [](json& j) { j["boot_amount"] = 1e16; }},
        {"a pot that is not four fees", [](json& j) { j["pot"] = 1500; }},
        {"the fee not paid", [](json& j) { j["feePaid"] = false; }},
        {"the fee paid as a number", [](json& j) { j["feePaid"] = 1; }},
        {"three seats counted", [](json& j) { j["numOfPlayer"] = 3; }},
        {"a first bidder past the last seat", [](json& j) { j["Bidder_Turn"] = 4; }},
        {"a first bidder below none", [](json& j) { j["Bidder_Turn"] = -2; }},
        {"a first bidder as a fraction", [](json& j) { j["Bidder_Turn"] = 1.5; }},
        {"no bidder after a scored hand", [](json& j) { j["Bidder_Turn"] = -1; }},
        {"a sheet that is not a list", [](json& j) { j["RoundScore"] = json::object(); }},
        {"a line of one total", [](json& j) { j["RoundScore"][0] = {120}; }},
        {"a line of three totals",
         [](json& j) {
             j["RoundScore"][0] = {120, 0, 1};
         }},
        {"a total as text", [](json& j) { j["RoundScore"][1][0] = "80"; }},
        {"a fractional total", [](json& j) { j["RoundScore"][1][0] = 80.5; }},
        {"a line where US has won", [](json& j) { j["RoundScore"][2][0] = 500; }},
        {"a line where THEM has lost", [](json& j) { j["RoundScore"][2][1] = -500; }},
        {"an enormous total", [](json& j) { j["RoundScore"][0][1] = 18446744073709551615ull; }},
        {"a sheet longer than any game",
         [](json& j) {
             // One line more than the limit, each a valid pair of zeros, so only the length can
             // cause the refusal.
             j["RoundScore"] = json(std::vector<std::vector<int>>(kMaxRecordHands + 1, {0, 0}));
         }},
        {"no seats", [](json& j) { j.erase("seats"); }},
        {"three seats", [](json& j) { j["seats"].erase(3); }},
        {"five seats", [](json& j) { j["seats"].push_back(j["seats"][1]); }},
        {"a seat that is not an object", [](json& j) { j["seats"][2] = 12; }},
        {"a seat without its name", [](json& j) { j["seats"][1].erase("username"); }},
        {"a name that is not a text", [](json& j) { j["seats"][1]["username"] = 7; }},
        {"a name longer than the bound", [](json& j) { j["seats"][1]["username"] = std::string(300, 'x'); }},
        {"a negative balance", [](json& j) { j["seats"][0]["chip"] = -1; }},
        {"a balance that is no number", [](json& j) { j["seats"][0]["chip"] = nullptr; }},
        {"a negative id", [](json& j) { j["seats"][1]["id"] = -7; }},
        {"a robot in the user's seat", [](json& j) { j["seats"][0]["id"] = 5; }},
        {"the user in a robot's seat", [](json& j) { j["seats"][3]["id"] = 0; }},
        {"one robot in two seats", [](json& j) { j["seats"][3]["id"] = 7; }},
    };
    for (const Case& c : cases) {
        json j = SampleJson();
        c.change(j);
        std::string why;
        EXPECT_FALSE(ParseTableRecord(j.dump(), &why)) << c.name;
        // A refusal must also give its reason through the optional second argument; the reason's
        // wording is left open.
        EXPECT_FALSE(why.empty()) << c.name;
    }
    // These texts are empty, cut short, not an object, or an object without keys, so they are
    // refused before a single field could be good.
    for (const char* text : {"", "{", "null", "[]", "\"table\"", "42", "{}"})
        EXPECT_FALSE(ParseTableRecord(text)) << text;
    // Keys of no meaning to the game are passed over.
    json extra = SampleJson();
    extra["later"] = {1, 2};
    EXPECT_EQ(ParseTableRecord(extra.dump()), Sample());
}

TEST(TableRecord, TakingItEmptiesTheStoreReadableOrNot) {
    MemoryStore store;
    EXPECT_FALSE(TakeTableRecord(store));

    StageTableRecord(store, Sample());
    // Flushing here commits the staged record on its own, so the flush after the take contains
    // nothing but the removal.
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(TakeTableRecord(store), Sample());
    EXPECT_FALSE(store.HasKey(kTableRecordKey));
    // Taken in memory only: the caller's flush commits it.
    ASSERT_TRUE(store.Flush());
    // The last flushed batch lists just the record's key, which shows that a removal counts as a
    // change to be committed.
    ASSERT_EQ(store.TakeFlushed().back(), std::vector<std::string>{kTableRecordKey});

    // One value is a text cut short and the other isn't a text at all. Both must leave the store
    // when taken, or the next take would meet the same bad value again.
    for (const StoreValue& garbled : {StoreValue{"{\"version\":1"}, StoreValue{17}}) {
        store.Set(kTableRecordKey, garbled);
        EXPECT_FALSE(TakeTableRecord(store));
        EXPECT_FALSE(store.HasKey(kTableRecordKey));
    }

    // The record is staged but not flushed, so forgetting must also work on a value that was never
    // committed.
    StageTableRecord(store, Sample());
    ForgetTableRecord(store);
    EXPECT_FALSE(store.HasKey(kTableRecordKey));
}

}  // namespace fh::test
