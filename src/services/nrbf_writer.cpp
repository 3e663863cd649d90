// The writer of the cloud save's MS-NRBF stream. The layout follows the .NET BinaryFormatter's
// own: objects numbered in the order it meets them (the root, the library, then each object when
// the first reference to it is written, a string when it is written), objects after the root in
// the order they were referred to, one class layout per type (later objects of it as ClassWithId),
// a string written once and referred to after, runs of nulls in an array in one record.
#include <bit>
#include <cstdint>
#include <map>

#include "services/nrbf_format.h"
#include "services/save_data.h"

namespace fh {

namespace {

using namespace nrbf;

class Out {
public:
    void U8(std::uint8_t v) { bytes_.push_back(char(v)); }
    void I32(std::int32_t v) {
        auto u = std::uint32_t(v);
        for (int i = 0; i < 4; ++i) U8(std::uint8_t(u >> (8 * i)));
    }
    void F64(double v) {
        auto u = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i) U8(std::uint8_t(u >> (8 * i)));
    }
    void F32(float v) { I32(std::bit_cast<std::int32_t>(v)); }
    // A length-prefixed string: its UTF-8 byte count seven bits at a time, then the bytes.
    void Text(const std::string& s) {
        auto n = std::uint32_t(s.size());
        do {
            std::uint8_t b = n & 0x7F;
            n >>= 7;
            U8(n ? b | 0x80 : b);
        } while (n);
        bytes_ += s;
    }
    std::string Take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

struct Member {
    const char* name;
    BinaryType type;
    Primitive primitive = Primitive::None;
    std::string typeName = {};  // for classes
};

constexpr std::int32_t kRootId = 1, kLibraryId = 2;

class Writer {
public:
    explicit Writer(const std::string& library) : library_(library) {}

    std::string Write(const SAVEDATA& d) {
        out_.U8(std::uint8_t(Record::Header));
        out_.I32(kRootId);
        out_.I32(-1);
        out_.I32(1);
        out_.I32(0);
        out_.U8(std::uint8_t(Record::Library));
        out_.I32(kLibraryId);
        out_.Text(library_);

        const std::int32_t myInfo = next_++, stats = next_++;
        Class(kRootId, "SAVEDATA",
              {{"myInfo", BinaryType::Class, Primitive::None, "PlayerDetail"},
               {"_statistics", BinaryType::Class, Primitive::None, "UserStatistics"}});
        Reference(myInfo);
        Reference(stats);

        const PlayerDetail& p = d.myInfo;
        Class(myInfo, "PlayerDetail",
              {{"id", BinaryType::Primitive, Primitive::Int32},
               {"username", BinaryType::String},
               {"chip", BinaryType::Primitive, Primitive::Double},
               {"highChip", BinaryType::Primitive, Primitive::Double},
               {"profileUrl", BinaryType::String}});
        out_.I32(p.id);
        String(p.username);
        out_.F64(p.chip);
        out_.F64(p.highChip);
        String(p.profileUrl);

        const UserStatistics& s = d._statistics;
        const std::int32_t levelData = next_++;
        Class(stats, "UserStatistics",
              {{"totalGamePlay", BinaryType::Primitive, Primitive::Int32},
               {"totalGameWon", BinaryType::Primitive, Primitive::Int32},
               {"totalGameLoss", BinaryType::Primitive, Primitive::Int32},
               {"highestChipsLevel", BinaryType::Primitive, Primitive::Double},
               {"highestHandWon", BinaryType::Primitive, Primitive::Double},
               {"currentLevel", BinaryType::Class, Primitive::None, "LevelData"}});
        out_.I32(s.totalGamePlay);
        out_.I32(s.totalGameWon);
        out_.I32(s.totalGameLoss);
        out_.F64(s.highestChipsLevel);
        out_.F64(s.highestHandWon);
        Reference(levelData);

        const std::string listName = ListTypeName(library_);
        const std::int32_t list = next_++;
        Class(levelData, "LevelData", {{"Levels", BinaryType::SystemClass, Primitive::None, listName}});
        Reference(list);

        const std::vector<Level>& levels = s.currentLevel.Levels;
        const auto count = std::int32_t(levels.size());
        const std::int32_t items = next_++;
        Class(list, listName,
              {{"_items", BinaryType::Class, Primitive::None, "Level[]"},
               {"_size", BinaryType::Primitive, Primitive::Int32},
               {"_version", BinaryType::Primitive, Primitive::Int32}},
              /*system=*/true);
        Reference(items);
        out_.I32(count);
        out_.I32(count);  // a list built by adding its items one at a time

        const std::int32_t capacity = ListCapacity(count);
        out_.U8(std::uint8_t(Record::Array));
        out_.I32(items);
        out_.U8(0);  // single
        out_.I32(1);
        out_.I32(capacity);
        out_.U8(std::uint8_t(BinaryType::Class));
        out_.Text("Level");
        out_.I32(kLibraryId);
        std::vector<std::int32_t> ids;
        for (std::int32_t i = 0; i < count; ++i) ids.push_back(next_++), Reference(ids.back());
        Nulls(capacity - count);

        for (std::size_t i = 0; i < levels.size(); ++i) {
            const Level& l = levels[i];
            Class(ids[i], "Level",
                  {{"_level", BinaryType::Primitive, Primitive::Int32},
                   {"_levelName", BinaryType::String},
                   {"_bonusChips", BinaryType::Primitive, Primitive::Double},
                   {"_targetGameWon", BinaryType::Primitive, Primitive::Int32},
                   {"_winFrom", BinaryType::Primitive, Primitive::Int32},
                   {"_targetFactor", BinaryType::Primitive, Primitive::Single}});
            out_.I32(l._level);
            String(l._levelName);
            out_.F64(l._bonusChips);
            out_.I32(l._targetGameWon);
            out_.I32(l._winFrom);
            out_.F32(l._targetFactor);
        }
        out_.U8(std::uint8_t(Record::End));
        return out_.Take();
    }

private:
    // The class record of object `id`: the whole layout the first time its type is written, a
    // reference to that first object's layout after.
    void Class(std::int32_t id, const std::string& name, const std::vector<Member>& members,
               bool system = false) {
        if (auto it = layouts_.find(name); it != layouts_.end()) {
            out_.U8(std::uint8_t(Record::ClassWithId));
            out_.I32(id);
            out_.I32(it->second);
            return;
        }
        layouts_[name] = id;
        out_.U8(std::uint8_t(system ? Record::SystemClass : Record::Class));
        out_.I32(id);
        out_.Text(name);
        out_.I32(std::int32_t(members.size()));
        for (const Member& m : members) out_.Text(m.name);
        for (const Member& m : members) out_.U8(std::uint8_t(m.type));
        for (const Member& m : members) {
            if (m.type == BinaryType::Primitive) {
                out_.U8(std::uint8_t(m.primitive));
            } else if (m.type == BinaryType::SystemClass) {
                out_.Text(m.typeName);
            } else if (m.type == BinaryType::Class) {
                out_.Text(m.typeName);
                out_.I32(kLibraryId);
            }
        }
        if (!system) out_.I32(kLibraryId);
    }
    void Reference(std::int32_t id) {
        out_.U8(std::uint8_t(Record::Reference));
        out_.I32(id);
    }
    void String(const std::string& s) {
        if (auto it = strings_.find(s); it != strings_.end()) return Reference(it->second);
        const std::int32_t id = next_++;
        strings_[s] = id;
        out_.U8(std::uint8_t(Record::String));
        out_.I32(id);
        out_.Text(s);
    }
    void Nulls(std::int32_t n) {
        if (n <= 0) return;
        if (n == 1) {
            out_.U8(std::uint8_t(Record::Null));
        } else if (n < 256) {
            out_.U8(std::uint8_t(Record::NullMultiple256));
            out_.U8(std::uint8_t(n));
        } else {
            out_.U8(std::uint8_t(Record::NullMultiple));
            out_.I32(n);
        }
    }

    const std::string& library_;
    Out out_;
    std::int32_t next_ = kLibraryId + 1;
    std::map<std::string, std::int32_t> layouts_, strings_;
};

}  // namespace

std::string nrbf::ListTypeName(const std::string& library) {
    return "System.Collections.Generic.List`1[[Level, " + library + "]]";
}

std::int32_t nrbf::ListCapacity(std::int32_t count) {
    // The capacity a list reaches when its items are added one at a time: none, then 4, doubling.
    if (count <= 0) return 0;
    std::int64_t capacity = 4;
    while (capacity < count) capacity *= 2;
    return std::int32_t(std::min<std::int64_t>(capacity, INT32_MAX));
}

std::string WriteSaveData(const SAVEDATA& data, const std::string& library) {
    return Writer(library).Write(data);
}

}  // namespace fh
