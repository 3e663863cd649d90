// The cloud save's stream: what our writer lays out, what the reader takes and what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/random.h"
#include "services/nrbf_format.h"
#include "services/save_data.h"

// GCC 12 at -O3 takes the short literals put in front of strings here for copies of impossible
// sizes (its bug 105329); Clang sees nothing.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace fh::test {

namespace {

using namespace nrbf;
using namespace std::string_literals;

// Lays the number out low byte first, whatever the host's order: I32(424) is a8 01 00 00. The cast
// to unsigned makes -1 come out as four ff bytes.
std::string I32(std::int32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += char(std::uint32_t(v) >> (8 * i));
    return s;
}
// Copies the bytes in the host's own order, so unlike I32 this matches the stream's little-endian
// layout on a little-endian host alone.
std::string F64(double v) {
    std::string s(8, 0);
    std::memcpy(s.data(), &v, 8);
    return s;
}
std::string F32(float v) {
    std::string s(4, 0);
    std::memcpy(s.data(), &v, 4);
    return s;
}
// A string with its length in front, seven bits to a byte, the low group first, and 0x80 set while
// more bytes follow: 300 becomes ac 02. The loop runs at least once, so an empty text still gets
// its one zero byte.
std::string Lps(const std::string& text) {
    std::string s;
    auto n = std::uint32_t(text.size());
    do {
        std::uint8_t b = n & 0x7F;
        n >>= 7;
        s += char(n ? b | 0x80 : b);
    } while (n);
    return s + text;
}
// A string record spelt out in place. It claims an object id of its own, which a later Ref() may
// name, so the id must differ from those of the classes and libraries.
std::string Str(std::int32_t id, const std::string& text) {
    return "\x06" + I32(id) + Lps(text);
}
std::string Ref(std::int32_t id) {
    return "\x09" + I32(id);
}
const std::string kNull = "\x0a";

// A class record spelt out, so that a case can change one thing of it.
struct Member {
    std::string name;
    BinaryType type;
    Primitive primitive = Primitive::None;
    // Written for class types alone; a system class's declaration has the name and no library, a
    // plain class's has both.
    std::string typeName = {};
    std::string value = {};  // the value's bytes
    std::int32_t library = 2;
};
// One step of the stream. When raw is not empty it is copied as it stands and the other fields
// count for nothing, which lets a case put in any bytes it likes.
struct Rec {
    std::string raw;  // a record as bytes, when it is not a class
    std::int32_t id = 0;
    std::string name = {};
    std::vector<Member> members = {};
    bool system = false;
    std::int32_t library = 2;
    // When set, names and types are left out of the bytes, but the values are still written, so
    // members must keep the order of the layout they borrow.
    std::int32_t metadata = 0;  // ClassWithId: the object whose layout it takes
    // Throws on an unknown name instead of adding a member, so a misspelt name in a case fails
    // loudly and does not quietly test the unchanged sample.
    Member& operator[](const std::string& member) {
        for (Member& m : members)
            if (m.name == member) return m;
        throw std::out_of_range(member);
    }
};
using Stream = std::vector<Rec>;

// Turns the records into bytes without checking them: ids, counts and types are written as the
// case left them, so a broken stream comes out broken in just the way it was changed.
std::string Encode(const Stream& stream) {
    std::string out;
    for (const Rec& r : stream) {
        if (!r.raw.empty()) {
            out += r.raw;
            continue;
        }
        if (r.metadata) {
            // A class that borrows its layout carries its own id and the id of the object that has
            // the layout, and goes straight on to its values.
            out += "\x01" + I32(r.id) + I32(r.metadata);
        } else {
            out += char(r.system ? Record::SystemClass : Record::Class);
            out += I32(r.id) + Lps(r.name) + I32(std::int32_t(r.members.size()));
            // Names, then type bytes, then the extra type details stand in three separate blocks,
            // hence three passes over the same members. A string member has no entry in the third
            // block.
            for (const Member& m : r.members) out += Lps(m.name);
            for (const Member& m : r.members) out += char(m.type);
            for (const Member& m : r.members) {
                if (m.type == BinaryType::Primitive) out += char(m.primitive);
                if (m.type == BinaryType::SystemClass) out += Lps(m.typeName);
                if (m.type == BinaryType::Class) out += Lps(m.typeName) + I32(m.library);
            }
            // A system class belongs to the runtime's core library, so its record has no library
            // id.
            if (!r.system) out += I32(r.library);
        }
        // Shared by both forms of class record. Values have no separators, so a value of the wrong
        // width shifts all that follows it.
        for (const Member& m : r.members) out += m.value;
    }
    return out;
}

const std::string kLibrary = kDefaultSaveLibrary;
// The s suffix matters: a plain "\x00" would be taken as an empty C string and the record's kind
// byte would vanish. The root is the id of the object the whole stream stands for.
std::string Header(std::int32_t root = 1, std::int32_t major = 1, std::int32_t minor = 0) {
    return "\x00"s + I32(root) + I32(-1) + I32(major) + I32(minor);
}
std::string Library(std::int32_t id, const std::string& name) {
    return "\x0c" + I32(id) + Lps(name);
}
// The array of levels: its id, a zero byte for a single-dimensional array, rank 1, the length,
// then the item type 4 (a class) with its name and library 2. The length is given apart from the
// items, so a case can make the two disagree.
std::string ItemsArray(std::int32_t id, std::int32_t length, const std::string& items) {
    return "\x07" + I32(id) + "\x00"s + I32(1) + I32(length) + "\x04" + Lps("Level") + I32(2) + items;
}

// highestHandWon is left at its default, which SampleStream() spells out as 0. The values here and
// there must be changed together, or the layout test fails.
SAVEDATA Sample() {
    SAVEDATA d;
    d.myInfo = {0, "Kim", 77000, 80000.5, "/p.png"};
    d._statistics.totalGamePlay = 40;
    d._statistics.totalGameWon = 12;
    d._statistics.totalGameLoss = 28;
    d._statistics.highestChipsLevel = 91500;
    d._statistics.currentLevel.Levels = {{0, "1-5", 500, 5, 0, 20.f}, {1, "5-10", 1000, 10, 5, 5.f}};
    return d;
}

// The sample as the .NET formatter writes it: root 1, library 2, then each object in the order
// it was first referred to.
Stream SampleStream() {
    using B = BinaryType;
    using P = Primitive;
    // Builds a level's six members in the order the writer gives them. The level's name is a
    // string record in place, so it needs an id of its own next to the level's.
    auto level = [](std::int32_t id, std::int32_t nameId, int index, const char* name, double bonus,
                    int target, int from, float factor) {
        return std::vector<Member>{{"_level", B::Primitive, P::Int32, "", I32(index)},
                                   {"_levelName", B::String, P::None, "", Str(nameId, name)},
                                   {"_bonusChips", B::Primitive, P::Double, "", F64(bonus)},
                                   {"_targetGameWon", B::Primitive, P::Int32, "", I32(target)},
                                   {"_winFrom", B::Primitive, P::Int32, "", I32(from)},
                                   {"_targetFactor", B::Primitive, P::Single, "", F32(factor)}};
        (void)id;
    };
    // The list's type name contains the library of its item type, so it changes with the library's
    // name.
    const std::string list = ListTypeName(kLibrary);
    Stream s;
    // Header and library share one raw record, s[0]. The cases below count on the positions: s[6]
    // is the array of levels and the last but one is the second level.
    s.push_back({Header() + Library(2, kLibrary)});
    // Ids run 1 for the save, 2 for the library, 3 and 4 for its two members, 5 and 6 for the
    // player's strings, 7 for the level data, 8 for the list, 9 for its array, 10 and 11 for the
    // levels and 12 and 13 for their names.
    s.push_back({"",
                 1,
                 "SAVEDATA",
                 {{"myInfo", B::Class, P::None, "PlayerDetail", Ref(3)},
                  {"_statistics", B::Class, P::None, "UserStatistics", Ref(4)}}});
    s.push_back({"",
                 3,
                 "PlayerDetail",
                 {{"id", B::Primitive, P::Int32, "", I32(0)},
                  {"username", B::String, P::None, "", Str(5, "Kim")},
                  {"chip", B::Primitive, P::Double, "", F64(77000)},
                  {"highChip", B::Primitive, P::Double, "", F64(80000.5)},
                  {"profileUrl", B::String, P::None, "", Str(6, "/p.png")}}});
    s.push_back({"",
                 4,
                 "UserStatistics",
                 {{"totalGamePlay", B::Primitive, P::Int32, "", I32(40)},
                  {"totalGameWon", B::Primitive, P::Int32, "", I32(12)},
                  {"totalGameLoss", B::Primitive, P::Int32, "", I32(28)},
                  {"highestChipsLevel", B::Primitive, P::Double, "", F64(91500)},
                  {"highestHandWon", B::Primitive, P::Double, "", F64(0)},
                  {"currentLevel", B::Class, P::None, "LevelData", Ref(7)}}});
    s.push_back({"", 7, "LevelData", {{"Levels", B::SystemClass, P::None, list, Ref(8)}}});
    // The list object holds its array by reference along with the count in use. _size is 2 while
    // the array has 4 places, so the rest of the array must be filled with nulls.
    s.push_back({"",
                 8,
                 list,
                 {{"_items", B::Class, P::None, "Level[]", Ref(9)},
                  {"_size", B::Primitive, P::Int32, "", I32(2)},
                  {"_version", B::Primitive, P::Int32, "", I32(2)}},
                 /*system=*/true});
    // Two references and a run of two nulls (0d 02) make up the length of 4.
    s.push_back({ItemsArray(9, 4, Ref(10) + Ref(11) + "\x0d\x02")});
    s.push_back({"", 10, "Level", level(10, 12, 0, "1-5", 500, 5, 0, 20.f)});
    // Only the first level spells its layout out; the second points at object 10 for it. Its
    // members are still listed here because Encode() needs their values.
    Rec second{"", 11, "Level", level(11, 13, 1, "5-10", 1000, 10, 5, 5.f)};
    second.metadata = 10;
    s.push_back(second);
    // The record that ends the stream; whatever comes after it is refused.
    s.push_back({"\x0b"});
    return s;
}

// Returns the first record of that name, so "Level" means object 10 and not the second level. The
// reference dies when a record is inserted into the stream, so edits through it must come first.
Rec& Find(Stream& s, const std::string& name) {
    for (Rec& r : s)
        if (r.name == name) return r;
    throw std::out_of_range(name);
}

// Opened as binary so that no byte is translated. A missing file yields an empty string rather
// than an error here.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(FH_TEST_DIR) + "/services/nrbf/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives "" for a stream that was read and the error for one that was refused. That tells the two
// apart only as long as a refusal has a text, which the byte-flip test checks.
std::string Read(const std::string& bytes) {
    std::string error;
    auto d = ReadSaveData(bytes, error);
    return d ? "" : error;
}

}  // namespace

// Compares byte for byte, so ids, record order and the choice between a full layout and a borrowed
// one are all pinned. It also shows that the sample the cases below start from is a stream our
// writer would produce.
TEST(SaveDataStream, OurWriterLaysTheGraphOutAsTheFormatterDoes) {
    EXPECT_EQ(WriteSaveData(Sample()), Encode(SampleStream()));
}

TEST(SaveDataStream, ThePeersBytesAreOurs) {
    // Written by the runtime's own formatter (tests/services/nrbf_peer), from these JSON records.
    for (const char* name : {"bands", "shared"}) {
        std::string error;
        auto d =
            SaveDataFromJson(nlohmann::json::parse(Fixture("peer_" + std::string(name) + ".json")), error);
        ASSERT_TRUE(d) << error;
        // The JSON is turned into a record and written by us, and the result must equal the peer's
        // file exactly; a reader and writer that share a mistake could not pass this.
        EXPECT_EQ(WriteSaveData(*d), Fixture("peer_" + std::string(name) + ".bin")) << name;
    }
}

TEST(SaveDataStream, ThePeersBytesReadAsItsValues) {
    struct Case {
        const char* bin;
        const char* json;
    };
    // The stream of the other library is held against the same JSON as the first, since the
    // library's name is no part of the values.
    for (Case c :
         {Case{"peer_bands.bin", "peer_bands.json"}, Case{"peer_bands_other_library.bin", "peer_bands.json"},
          Case{"peer_odd.bin", "peer_odd.json"}, Case{"peer_shared.bin", "peer_shared.json"}}) {
        std::string error;
        auto d = ReadSaveData(Fixture(c.bin), error);
        ASSERT_TRUE(d) << c.bin << ": " << error;
        // Both sides are nlohmann::json, whose objects compare without regard to the order of
        // keys, so the fixture may list its fields in another order.
        EXPECT_EQ(nlohmann::json(SaveDataToJson(*d)), nlohmann::json::parse(Fixture(c.json))) << c.bin;
    }
}

TEST(SaveDataStream, WhatWeWriteReadsBack) {
    SAVEDATA odd;
    // Values that a plain comparison would miss: NaN is not equal to itself, and -0.0 equals 0.0
    // though its bytes differ.
    odd.myInfo = {-3, "", -0.0, std::numeric_limits<double>::quiet_NaN(), ""};
    odd._statistics.highestHandWon = std::numeric_limits<double>::infinity();
    odd._statistics.totalGameLoss = std::numeric_limits<int>::min();
    for (int i = 0; i < 300; ++i) odd._statistics.currentLevel.Levels.push_back({i, "x", 1, 2, 3, 0.1f});
    for (const SAVEDATA& d : {SAVEDATA{}, Sample(), odd}) {
        std::string error;
        auto back = ReadSaveData(WriteSaveData(d), error);
        ASSERT_TRUE(back) << error;
        // Compared as text, which keeps the sign of -0.0 and spells NaN out. The bytes are
        // compared as well, to catch what the text might round away.
        EXPECT_EQ(SaveDataToJson(*back).dump(), SaveDataToJson(d).dump());
        EXPECT_EQ(WriteSaveData(*back), WriteSaveData(d));
    }
}

TEST(SaveDataStream, ARunOfNullsTakesTheFormOfItsLength) {
    // 1 level: capacity 4, three nulls; 5: capacity 8; 300: capacity 512, a run of 212 in one byte;
    // 600: capacity 1024, a run of 424 as a whole number.
    struct Case {
        int levels;
        std::string tail;
    };
    // With 7 levels one place of 8 is left, which takes the single-null record 0a and not a run of
    // one. 212 still fits the one-byte count as d4; 424 does not, so it takes 0e and four bytes.
    // With 0 or 4 levels no null follows at all.
    for (const Case& c : {Case{0, ""}, Case{1, "\x0d\x03"}, Case{4, ""}, Case{7, "\x0a"},
                          Case{300, "\x0d\xd4"}, Case{600, "\x0e" + I32(424)}}) {
        SAVEDATA d;
        d._statistics.currentLevel.Levels.resize(std::size_t(c.levels));
        const std::string bytes = WriteSaveData(d);
        // Finds the array by its opening bytes. Its id stays 9 whatever the number of levels,
        // because the levels and their names are numbered after it.
        const std::string array = "\x07" + I32(9) + "\x00"s + I32(1) + I32(ListCapacity(c.levels));
        const std::size_t at = bytes.find(array);
        ASSERT_NE(at, std::string::npos) << c.levels;
        // Steps over the rest of the array's head: one byte of item type, the class name and four
        // bytes of library id. Each level is then a reference of five bytes, 09 and its id, so the
        // nulls start at levels * 5.
        const std::size_t items = at + array.size() + 1 + Lps("Level").size() + 4;
        EXPECT_EQ(bytes.substr(items + std::size_t(c.levels) * 5, c.tail.size()), c.tail) << c.levels;
        std::string error;
        auto back = ReadSaveData(bytes, error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->_statistics.currentLevel.Levels.size(), std::size_t(c.levels));
    }
}

TEST(SaveDataStream, TheReaderTakesWhatOtherWritersMayWrite) {
    using B = BinaryType;
    using P = Primitive;
    // change edits a fresh copy of the sample and check looks at what the reader made of it. A
    // stream that is merely accepted is not enough: the values must have ended up in the right
    // fields.
    struct Case {
        const char* what;
        std::function<void(Stream&)> change;
        std::function<void(const SAVEDATA&)> check;
    };
    const std::vector<Case> cases = {
        {"members in another order",
         [](Stream& s) {
             auto& m = Find(s, "PlayerDetail").members;
             std::reverse(m.begin(), m.end());
             auto& st = Find(s, "UserStatistics").members;
             // Moves the first two counts to the end, so totalGameLoss comes first. A reader that
             // went by position and not by name would mix up the three counts, which are all
             // Int32.
             std::rotate(st.begin(), st.begin() + 2, st.end());
         },
         [](const SAVEDATA& d) {
             EXPECT_EQ(d.myInfo.username, "Kim");
             EXPECT_EQ(d.myInfo.highChip, 80000.5);
             EXPECT_EQ(d._statistics.totalGameLoss, 28);
         }},
        {"extra primitive and string members",
         [](Stream& s) {
             auto& m = Find(s, "PlayerDetail").members;
             // The extra members must be skipped by their exact width, or the values and records
             // after them are misread. This one stands before all the known members, so a slip
             // shows up in each of those.
             m.insert(m.begin(), {"flag", B::Primitive, P::Boolean, "", "\x01"});
             m.push_back({"big", B::Primitive, P::Int64, "", I32(1) + I32(2)});
             // A Char is stored as UTF-8, so its width depends on its first byte: this one takes
             // two.
             m.push_back({"initial", B::Primitive, P::Char, "", "\xc3\xa9"});
             // A Decimal travels as text with a length in front, unlike the other primitives here.
             m.push_back({"money", B::Primitive, P::Decimal, "", Lps("12.50")});
             m.push_back({"when", B::Primitive, P::DateTime, "", I32(0) + I32(0)});
             m.push_back({"note", B::String, P::None, "", Str(50, "hello")});
             // Refers to the player's name, a string given earlier in place, so skipping a member
             // must also cope with references.
             m.push_back({"again", B::String, P::None, "", Ref(5)});
             m.push_back({"none", B::String, P::None, "", kNull});
             // The suffix keeps the zero byte in the value; without it the Int16 would be one byte
             // short.
             Find(s, "UserStatistics").members.push_back({"small", B::Primitive, P::Int16, "", "\x01\x00"s});
         },
         [](const SAVEDATA& d) { EXPECT_EQ(d.myInfo.profileUrl, "/p.png"); }},
        {"classes of another library, the list's argument too",
         [](Stream& s) {
             const std::string other = "Game.Core, Version=3.0.0.0, Culture=neutral, PublicKeyToken=null";
             // The library's name stands in three places that must agree: the library record, the
             // declared type of Levels and the list's own class name.
             s[0].raw = Header() + Library(2, other);
             const std::string list = ListTypeName(other);
             Find(s, "LevelData")["Levels"].typeName = list;
             Find(s, ListTypeName(kLibrary)).name = list;
         },
         [](const SAVEDATA& d) { EXPECT_EQ(d._statistics.currentLevel.Levels.size(), 2u); }},
        {"the list as a class of a core library",
         [](Stream& s) {
             // Here the list is written as an ordinary class with a library id in place of a
             // system class, and both its record and the member that declares it must say so.
             Rec& list = Find(s, ListTypeName(kLibrary));
             list.system = false;
             list.library = 20;
             Member& levels = Find(s, "LevelData")["Levels"];
             levels.type = B::Class;
             levels.library = 20;
             // Inserted after the other edits, since it moves the records and would leave list and
             // levels dangling. It goes right behind the header so that library 20 is known before
             // it is used.
             s.insert(
                 s.begin() + 1,
                 Rec{Library(20,
                             "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089")});
         },
         [](const SAVEDATA& d) { EXPECT_EQ(d._statistics.currentLevel.Levels[1]._levelName, "5-10"); }},
        {"a repeated string referred to",
         [](Stream& s) { Find(s, "PlayerDetail")["profileUrl"].value = Ref(5); },
         [](const SAVEDATA& d) { EXPECT_EQ(d.myInfo.profileUrl, "Kim"); }},
        {"null strings", [](Stream& s) { Find(s, "PlayerDetail")["username"].value = kNull; },
         [](const SAVEDATA& d) { EXPECT_EQ(d.myInfo.username, ""); }},
        {"no level data", [](Stream& s) { Find(s, "UserStatistics")["currentLevel"].value = kNull; },
         [](const SAVEDATA& d) { EXPECT_TRUE(d._statistics.currentLevel.Levels.empty()); }},
        {"items past the list's size",
         [](Stream& s) { Find(s, ListTypeName(kLibrary))["_size"].value = I32(1); },
         [](const SAVEDATA& d) { EXPECT_EQ(d._statistics.currentLevel.Levels.size(), 1u); }},
        {"a string of 1,024 bytes",
         [](Stream& s) { Find(s, "PlayerDetail")["username"].value = Str(5, std::string(1024, 'k')); },
         [](const SAVEDATA& d) { EXPECT_EQ(d.myInfo.username.size(), 1024u); }},
        {"an unused library",
         [](Stream& s) { s.insert(s.begin() + 3, Rec{Library(40, "Some.Other, Version=1.0.0.0")}); },
         [](const SAVEDATA& d) { EXPECT_EQ(d.myInfo.chip, 77000); }},
    };
    for (const Case& c : cases) {
        // Each case starts from an unchanged sample, so no edit leaks into the next.
        Stream s = SampleStream();
        c.change(s);
        std::string error;
        auto d = ReadSaveData(Encode(s), error);
        ASSERT_TRUE(d) << c.what << ": " << error;
        c.check(*d);
    }
}

TEST(SaveDataStream, TheReaderRefusesWhatTheSaveIsNot) {
    using B = BinaryType;
    using P = Primitive;
    const std::string list = ListTypeName(kLibrary);
    struct Case {
        const char* what;
        std::function<void(Stream&)> change;
        // Checking the reason, and not just the refusal, shows that the reader stopped at the
        // intended fault and not at some accident of the edit.
        const char* reason;  // a part of the error
    };
    // The first level, whose layout the second one borrows.
    auto level = [](Stream& s) -> Rec& { return Find(s, "Level"); };
    const std::vector<Case> cases = {
        {"a missing member",
         [](Stream& s) {
             auto& m = Find(s, "PlayerDetail").members;
             // Index 2 is chip, after id and username; its name, type and value all go, so the
             // stream itself stays well formed.
             m.erase(m.begin() + 2);
         },
         "PlayerDetail has no member chip"},
        {"a Single where a Double belongs",
         [](Stream& s) {
             // Type and value are replaced together, so the widths still agree and the declared
             // type is the one thing left to refuse.
             Find(s, "PlayerDetail")["chip"] = {"chip", B::Primitive, P::Single, "", F32(1)};
         },
         "PlayerDetail.chip is declared of another type"},
        {"a Double where a Single belongs",
         [&](Stream& s) {
             level(s)["_targetFactor"] = {"_targetFactor", B::Primitive, P::Double, "", F64(1)};
             // The second level takes its layout from the first, so its value has to grow to eight
             // bytes as well.
             s[s.size() - 2]["_targetFactor"].value = F64(1);
         },
         "Level._targetFactor is declared of another type"},
        {"an Int64 count",
         [](Stream& s) {
             // F64(0) serves as eight zero bytes, which is also an Int64 of 0.
             Find(s, "UserStatistics")["totalGamePlay"] = {"totalGamePlay", B::Primitive, P::Int64, "",
                                                           F64(0)};
         },
         "declared of another type"},
        {"a class declared of another type",
         [](Stream& s) { Find(s, "SAVEDATA")["myInfo"].typeName = "UserStatistics"; },
         "SAVEDATA.myInfo is declared of another type"},
        {"a string declared as an object",
         [](Stream& s) { Find(s, "PlayerDetail")["username"].type = B::Object; },
         "a kind this save does not use"},
        {"a wrong class in a slot", [](Stream& s) { Find(s, "SAVEDATA")["myInfo"].value = Ref(4); },
         "SAVEDATA.myInfo holds an object of another class"},
        {"a class where a string belongs",
         [](Stream& s) { Find(s, "PlayerDetail")["username"].value = Ref(4); }, "not a string"},
        {"a string where a class belongs",
         [](Stream& s) { Find(s, "SAVEDATA")["myInfo"].value = Str(60, "x"); }, "another class"},
        {"a level that is not a Level",
         [](Stream& s) { s[6].raw = ItemsArray(9, 4, Ref(10) + Ref(3) + "\x0d\x02"); }, "another class"},
        {"a dangling reference", [](Stream& s) { Find(s, "SAVEDATA")["myInfo"].value = Ref(99); },
         "object 99, which is not there"},
        {"a duplicate id", [](Stream& s) { Find(s, "PlayerDetail")["profileUrl"].value = Str(5, "again"); },
         "object id 5 is given twice"},
        {"a duplicate of the library's id", [](Stream& s) { Find(s, "LevelData").id = 2; }, "given twice"},
        {"an id of 0", [](Stream& s) { Find(s, "PlayerDetail")["username"].value = Str(0, "x"); },
         "an object id of 0"},
        {"a null myInfo", [](Stream& s) { Find(s, "SAVEDATA")["myInfo"].value = kNull; },
         "SAVEDATA.myInfo is null"},
        {"a null _statistics", [](Stream& s) { Find(s, "SAVEDATA")["_statistics"].value = kNull; },
         "SAVEDATA._statistics is null"},
        {"a class the save does not have", [](Stream& s) { Find(s, "LevelData").name = "Wallet"; },
         "a class this save does not have: Wallet"},
        {"a list of another type",
         [&](Stream& s) {
             Find(s, list).name = "System.Collections.Generic.List`1[[System.String, mscorlib]]";
         },
         "a class this save does not have"},
        {"the list as a class of a library that is not the runtime's",
         [&](Stream& s) {
             // The library id stays at its default of 2, the save's own library. The accepted case
             // above differs in naming a core library for the list.
             Find(s, list).system = false;
             Find(s, "LevelData")["Levels"].type = B::Class;
         },
         "LevelData.Levels is declared of another type"},
        {"a member of an object's kind",
         [](Stream& s) {
             // Extra primitives and strings are skipped, as the accepted cases show, but an extra
             // member that refers to a class is refused even when its target exists.
             Find(s, "PlayerDetail").members.push_back({"friend", B::Class, P::None, "PlayerDetail", Ref(3)});
         },
         "PlayerDetail.friend is a member this save does not have"},
        {"a primitive typed in place",
         [](Stream& s) { Find(s, "PlayerDetail")["username"].value = "\x08\x08" + I32(1); }, "kind 8"},
        {"a method call record", [](Stream& s) { s.insert(s.begin() + 2, Rec{"\x15"}); }, "kind 21"},
        {"a class without member types", [](Stream& s) { s.insert(s.begin() + 2, Rec{"\x03" + I32(70)}); },
         "kind 3"},
        {"a primitive array", [](Stream& s) { s.insert(s.begin() + 2, Rec{"\x0f" + I32(70)}); }, "kind 15"},
        {"a string at the top", [](Stream& s) { s.insert(s.begin() + 2, Rec{Str(70, "x")}); }, "kind 6"},
        {"a string of 1,025 bytes",
         [](Stream& s) { Find(s, "PlayerDetail")["username"].value = Str(5, std::string(1025, 'k')); },
         "longer than 1024 bytes"},
        {"a length of more than five bytes",
         [](Stream& s) {
             // Five bytes in a row that all say another follows. Five times seven bits already
             // cover a 32-bit length, so a sixth byte can never be right.
             Find(s, "PlayerDetail")["username"].value = "\x06" + I32(5) + "\x81\x80\x80\x80\x80\x00";
         },
         "a malformed length"},
        {"an overlong UTF-8 form",
         [](Stream& s) { Find(s, "PlayerDetail")["username"].value = Str(5, "\xc0\xaf"); },
         "not valid UTF-8"},
        {"a UTF-16 surrogate in UTF-8",
         [](Stream& s) { Find(s, "PlayerDetail")["username"].value = Str(5, "\xed\xa0\x80"); },
         "not valid UTF-8"},
        {"a cut UTF-8 sequence",
         [](Stream& s) { Find(s, "PlayerDetail")["username"].value = Str(5, "ab\xe2\x99"); },
         "not valid UTF-8"},
        {"33 members",
         [](Stream& s) {
             auto& m = Find(s, "PlayerDetail").members;
             // The player has 5 members and gets 28 more, one past the limit of 32. They are
             // well-formed Byte values, so nothing but their number is at fault.
             for (int i = 0; m.size() < 33; ++i)
                 m.push_back({"x" + std::to_string(i), B::Primitive, P::Byte, "", "\x00"s});
         },
         "more than 32"},
        {"a member named twice",
         [](Stream& s) {
             Find(s, "PlayerDetail").members.push_back({"chip", B::Primitive, P::Double, "", F64(1)});
         },
         "names member chip twice"},
        {"an array of 1,025 items",
         [](Stream& s) { s[6].raw = ItemsArray(9, 1025, Ref(10) + Ref(11) + "\x0e" + I32(1023)); },
         "more than 1024"},
        {"an array of rank 2",
         [](Stream& s) {
             // The kind byte 2 stands for a rectangular array, and a rank of 2 brings two lengths,
             // 2 and 2.
             s[6].raw = "\x07" + I32(9) + "\x02"s + I32(2) + I32(2) + I32(2) + "\x04" + Lps("Level") + I32(2);
         },
         "not of rank 1"},
        {"a run of nulls past the array's end",
         [](Stream& s) { s[6].raw = ItemsArray(9, 4, Ref(10) + Ref(11) + "\x0d\x03"); },
         "past the array's end"},
        {"a run of no nulls",
         [](Stream& s) { s[6].raw = ItemsArray(9, 4, Ref(10) + Ref(11) + "\x0e" + I32(0) + "\x0d\x02"); },
         "past the array's end"},
        {"a size past the capacity", [&](Stream& s) { Find(s, list)["_size"].value = I32(5); },
         "a list of 5 levels"},
        {"a negative size", [&](Stream& s) { Find(s, list)["_size"].value = I32(-1); },
         "a list of -1 levels"},
        {"a null level within the size", [](Stream& s) { s[6].raw = ItemsArray(9, 4, Ref(10) + "\x0d\x03"); },
         "a null level"},
        {"an array of strings",
         [](Stream& s) { s[6].raw = "\x07" + I32(9) + "\x00"s + I32(1) + I32(0) + "\x01"; },
         "other than Level"},
        {"a layout taken from nothing", [](Stream& s) { s[s.size() - 2].metadata = 77; },
         "object 77, which has none"},
        {"a library that is not there", [](Stream& s) { Find(s, "SAVEDATA")["myInfo"].library = 9; },
         "library 9, which is not there"},
        {"a root that is not the save", [](Stream& s) { s[0].raw = Header(3) + Library(2, kLibrary); },
         "the root holds an object of another class"},
        {"a header of another version", [](Stream& s) { s[0].raw = Header(1, 2, 0) + Library(2, kLibrary); },
         "version 2.0"},
        {"bytes after the end", [](Stream& s) { s.push_back({"\x00"s}); }, "bytes after the end"},
        {"more than 64 KiB",
         [](Stream& s) {
             // Seventy library records of a little over 1,000 bytes come to some 70,000 bytes,
             // above the limit of 65,536. Their ids from 100 up clash with none in the sample.
             for (int i = 0; i < 70; ++i)
                 s.insert(s.begin() + 1, Rec{Library(100 + i, std::string(1000, 'L'))});
         },
         "more than 65536"},
    };
    for (const Case& c : cases) {
        Stream s = SampleStream();
        c.change(s);
        // A stream that was wrongly accepted makes Read() return "", in which no reason is found,
        // so that fails here too.
        EXPECT_NE(Read(Encode(s)).find(c.reason), std::string::npos) << c.what << ": " << Read(Encode(s));
    }
}

TEST(SaveDataStream, EveryProperPrefixIsRefused) {
    for (const std::string& bytes : {Fixture("peer_bands.bin"), Fixture("peer_odd.bin"), WriteSaveData({})}) {
        // Fixture() returns an empty string for a missing file, and the loop below would then run
        // no rounds at all.
        ASSERT_FALSE(bytes.empty());
        // Starts with the empty stream and stops one byte short of the whole, where just the end
        // record is missing. A loss at any point must be noticed, so a cut-off save is never taken
        // for a smaller one.
        for (std::size_t n = 0; n < bytes.size(); ++n) EXPECT_NE(Read(bytes.substr(0, n)), "") << n;
        EXPECT_EQ(Read(bytes), "");
    }
}

TEST(SaveDataStream, SeededByteFlipsAreReadOrRefusedNeverMore) {
    // Whatever a flipped stream reads as must write and read back as itself.
    Random random(20261226);
    for (const std::string& seed : {Fixture("peer_bands.bin"), Fixture("peer_shared.bin")}) {
        for (int round = 0; round < 4000; ++round) {
            std::string bytes = seed;
            const int flips = random.Range(1, 5);
            for (int f = 0; f < flips; ++f) {
                const auto at = std::size_t(random.Range(0, int(bytes.size())));
                // Either flips one bit, which tends to give a neighbouring value, or puts in a
                // whole new byte, which may be the same as before. Several changes can fall on the
                // same place.
                bytes[at] =
                    char(random.Range(0, 2) ? bytes[at] ^ (1 << random.Range(0, 8)) : random.Range(0, 256));
            }
            std::string error;
            // Many flips land in a number or a text and leave a valid stream, so acceptance is no
            // failure. What was read must then survive our writer and reader, compared as text
            // because a flipped Double may be NaN.
            if (auto d = ReadSaveData(bytes, error)) {
                auto again = ReadSaveData(WriteSaveData(*d), error);
                ASSERT_TRUE(again) << error;
                EXPECT_EQ(SaveDataToJson(*again).dump(), SaveDataToJson(*d).dump());
            } else {
                // Read() tells a refusal by its text, so an empty one would pass for success.
                EXPECT_FALSE(error.empty());
            }
        }
    }
}

// JSON has no NaN or infinity, and the library would write them as null, so they must travel as
// strings and turn back into the same numbers.
TEST(SaveDataJson, NonFiniteNumbersAreTexts) {
    SAVEDATA d;
    d.myInfo.chip = std::numeric_limits<double>::quiet_NaN();
    d.myInfo.highChip = std::numeric_limits<double>::infinity();
    d._statistics.highestHandWon = -std::numeric_limits<double>::infinity();
    d._statistics.currentLevel.Levels.push_back({0, "a", 0, 0, 0, 0.8f});
    const auto j = SaveDataToJson(d);
    EXPECT_EQ(j["myInfo"]["chip"], "NaN");
    EXPECT_EQ(j["myInfo"]["highChip"], "Infinity");
    EXPECT_EQ(j["_statistics"]["highestHandWon"], "-Infinity");
    // The factor is printed as the shortest text for a float. Widened to a double first, 0.8f
    // would read 0.800000011920929.
    EXPECT_EQ(j["_statistics"]["currentLevel"]["Levels"][0]["_targetFactor"].dump(), "0.8");
    std::string error;
    // Goes through the dumped text and not the object in memory, so that the number's printing and
    // parsing are part of the test.
    auto back = SaveDataFromJson(nlohmann::json::parse(j.dump()), error);
    ASSERT_TRUE(back) << error;
    EXPECT_TRUE(std::isnan(back->myInfo.chip));
    EXPECT_EQ(back->_statistics.currentLevel.Levels[0]._targetFactor, 0.8f);
    // Compares the bytes, since the NaN in chip would make a comparison of values fail.
    EXPECT_EQ(WriteSaveData(*back), WriteSaveData(d));
}

TEST(SaveDataJson, WhatTheRecordCannotHoldIsAnError) {
    struct Case {
        const char* json;
        const char* reason;
    };
    // The whole numbers lie one past either end of the 32-bit range, and 1e39 is above the largest
    // float, about 3.4e38. An unknown field such as chips is an error too, so a misspelt name
    // cannot silently leave chip at its default.
    for (Case c :
         {Case{R"({"myInfo":{"chips":1}})", "myInfo.chips is not a field"},
          Case{R"({"myInfo":{"id":2147483648}})", "myInfo.id does not fit in 32 bits"},
          Case{R"({"myInfo":{"id":-2147483649}})", "does not fit in 32 bits"},
          Case{R"({"myInfo":{"id":1.5}})", "myInfo.id is not a whole number"},
          Case{R"({"myInfo":{"chip":"lots"}})", "myInfo.chip is not a number"},
          Case{R"({"myInfo":{"username":5}})", "myInfo.username is not a string"},
          Case{R"({"_statistics":{"currentLevel":{"Levels":{}}}})", "Levels is not an array"},
          Case{R"({"_statistics":{"currentLevel":{"Levels":[{"_targetFactor":1e39}]}}})", "single-precision"},
          Case{R"([1])", "the record is not an object"}, Case{R"({"other":1})", "the record.other"}}) {
        std::string error;
        // All the texts are valid JSON, so parse does not throw and the refusal comes from
        // SaveDataFromJson.
        EXPECT_FALSE(SaveDataFromJson(nlohmann::json::parse(c.json), error)) << c.json;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.json << ": " << error;
    }
    std::string error;
    auto partial = SaveDataFromJson(nlohmann::json::parse(R"({"myInfo":{"username":"Kim"}})"), error);
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->myInfo.chip, 50000);  // an absent field keeps its default
}

}  // namespace fh::test
