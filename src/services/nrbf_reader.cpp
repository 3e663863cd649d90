// The reader of the cloud save's MS-NRBF stream. The bytes come from outside: every count and
// length is checked against the stream's bounds before anything is allocated, the records are
// read in one pass into a table by id (no recursion), and the record graph is then taken from that
// table along the fixed shape of the save, so no reference can lead anywhere but one level down.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "base/utf8.h"
#include "services/nrbf_format.h"
#include "services/save_data.h"

namespace fh {

namespace {

using namespace nrbf;
namespace limits = nrbf_limits;

// Thrown for whatever rule the stream breaks. ReadSaveData catches it and hands its text to the
// caller, so refusals do not leave this file as exceptions.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Refuse(const std::string& why) {
    throw Refused(why);
}

// A cursor over the caller's bytes, which it does not copy, so they must outlive it. The position
// stays within the view, because Take is the one place that moves it and checks first.
class In {
public:
    explicit In(std::string_view bytes) : b_(bytes) {}
    std::size_t At() const { return at_; }
    bool Done() const { return at_ == b_.size(); }

    const char* Take(std::size_t n, const char* what) {
        // Compared by subtraction: at_ is at most the size, so this cannot wrap, while at_ + n
        // could for a huge n.
        if (b_.size() - at_ < n) Refuse(std::string("the stream ends inside ") + what);
        const char* p = b_.data() + at_;
        at_ += n;
        return p;
    }
    std::uint8_t U8(const char* what) { return std::uint8_t(*Take(1, what)); }
    std::int32_t I32(const char* what) {
        const char* p = Take(4, what);
        std::uint32_t u = 0;
        // The stream is little-endian, so the last byte is shifted in first: 2A 01 00 00 gives
        // 0x12A, or 298. Working on an unsigned value keeps the result independent of the host's
        // byte order and keeps the shifts clear of the sign bit.
        for (int i = 3; i >= 0; --i) u = (u << 8) | std::uint8_t(p[i]);
        return std::int32_t(u);
    }
    std::uint64_t U64(const char* what) {
        const char* p = Take(8, what);
        std::uint64_t u = 0;
        for (int i = 7; i >= 0; --i) u = (u << 8) | std::uint8_t(p[i]);
        return u;
    }
    double F64(const char* what) { return std::bit_cast<double>(U64(what)); }
    float F32(const char* what) { return std::bit_cast<float>(I32(what)); }
    // A length-prefixed string, its length checked before its bytes are taken.
    std::string Text(const char* what) {
        // The length comes in groups of 7 bits, lowest first, with the high bit set while more
        // follow: C8 01 is 72 + (1 << 7) = 200.
        std::uint32_t n = 0;
        for (int shift = 0;; shift += 7) {
            // Five bytes, at shifts 0 to 28, cover 32 bits; a sixth would shift past the width of
            // the integer.
            if (shift > 28) Refuse(std::string("a malformed length of ") + what);
            const std::uint8_t b = U8(what);
            n |= std::uint32_t(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        if (n > limits::kStringBytes)
            Refuse(std::string(what) + " is longer than " + std::to_string(limits::kStringBytes) + " bytes");
        std::string s(Take(n, what), n);
        if (!IsUtf8(s)) Refuse(std::string(what) + " is not valid UTF-8");
        return s;
    }

private:
    std::string_view b_;
    std::size_t at_ = 0;
};

// One member value as read: a primitive's number, or a reference to an object (a string written
// in place is an object of its own, referred to by its id), or null.
struct Value {
    enum class Kind { Number, Reference, Null } kind = Kind::Null;
    // Primitives of other types are read past and leave 0 here.
    double number = 0;  // Int32, Double and Single values are exact in a double
    std::int32_t id = 0;
};

// Which fields are filled depends on the type: the primitive code for primitives and arrays of
// them, the type name for both kinds of class, and the core-library flag for a class that names
// its library.
struct MemberType {
    BinaryType type = BinaryType::Primitive;
    Primitive primitive = Primitive::None;
    std::string typeName;
    bool coreLibrary = false;  // for a class: its library is a core library of the runtime
};

// A class description that several objects can share. The names and types run in parallel: the
// entry at i in both describes member i.
struct Layout {
    std::string name;
    bool system = false;       // a system class (of the runtime's core library)
    bool coreLibrary = false;  // a class whose library is a core library
    std::vector<std::string> names;
    std::vector<MemberType> types;
};

// The values follow the order of the layout's members. The layout is owned by Reader::layouts_, so
// an object must not outlive its Reader.
struct ClassObject {
    const Layout* layout;
    std::vector<Value> values;
};
struct StringObject {
    std::string text;
};
// Nulls are not stored; they show as gaps in the indexes, which ascend. Memory thus follows the
// references really present in the stream and not the declared length.
struct ArrayObject {
    std::int32_t length = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> items;  // index and id of each non-null item
};
using Object = std::variant<ClassObject, StringObject, ArrayObject>;

bool IsCoreLibrary(const std::string& name) {
    for (const char* core :
         {"mscorlib", "System.Private.CoreLib", "netstandard", "System.Runtime", "System.Collections"}) {
        const std::size_t n = std::strlen(core);
        if (name.compare(0, n, core) == 0 && (name.size() == n || name[n] == ',')) return true;
    }
    return false;
}

// "System.Collections.Generic.List`1[[Level, any library]]", the argument bound by its name only.
bool IsLevelListName(const std::string& name) {
    static const std::string prefix = "System.Collections.Generic.List`1[[Level";
    // The two extra characters leave room for the closing brackets, so the length of the remainder
    // below cannot wrap.
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + 2) return false;
    if (name.compare(name.size() - 2, 2, "]]") != 0) return false;
    const std::string_view rest(name.data() + prefix.size(), name.size() - prefix.size() - 2);
    if (rest.empty()) return true;
    // What follows "Level" has to be a library part. ", Game" passes; "Data, Game" fails because
    // the type would be LevelData, and a bracket fails because it would open a second argument or
    // a nested one.
    return rest[0] == ',' && rest.find_first_of("[]") == std::string_view::npos;
}

// The classes the save holds, by type name.
bool KnownClass(const std::string& name) {
    for (const char* known : {"SAVEDATA", "PlayerDetail", "UserStatistics", "LevelData", "Level"})
        if (name == known) return true;
    return IsLevelListName(name);
}

// The number of bytes to step over for a primitive whose value the save does not need; on 0
// ReadPrimitive refuses.
std::size_t PrimitiveSize(Primitive p) {
    switch (p) {
        case Primitive::Boolean:
        case Primitive::Byte:
        case Primitive::SByte:
            return 1;
        case Primitive::Int16:
        case Primitive::UInt16:
            return 2;
        case Primitive::Int32:
        case Primitive::UInt32:
        case Primitive::Single:
            return 4;
        case Primitive::Double:
        case Primitive::Int64:
        case Primitive::UInt64:
        case Primitive::TimeSpan:
        case Primitive::DateTime:
            return 8;
        default:
            return 0;  // Char and Decimal have their own forms; the rest are not member types
    }
}

// Works in two phases: ReadRecords fills the tables, then Save walks them from the root. Read is
// meant for one call per object, as the position and the tables are not reset.
class Reader {
public:
    explicit Reader(std::string_view bytes) : in_(bytes) {}

    SAVEDATA Read() {
        ReadRecords();
        // A reference may point forward to a record that comes later, so it can be checked only
        // after the last one. From here on, looking up the id of a stored reference cannot miss.
        for (std::int32_t id : references_)
            if (!objects_.contains(id))
                Refuse("a reference to object " + std::to_string(id) + ", which is not there");
        return Save(root_);
    }

private:
    // --- the records

    void ReadRecords() {
        if (in_.U8("the header") != std::uint8_t(Record::Header))
            Refuse("the stream does not start with a header");
        root_ = in_.I32("the header");
        // Read to move past it; the value plays no part afterwards.
        in_.I32("the header");
        const std::int32_t major = in_.I32("the header"), minor = in_.I32("the header");
        if (major != 1 || minor != 0)
            Refuse("a header of version " + std::to_string(major) + "." + std::to_string(minor));
        for (;;) {
            // Taken before the kind byte is read, so that the message gives the record's own
            // start.
            const std::size_t at = in_.At();
            const auto kind = Record(in_.U8("a record"));
            switch (kind) {
                case Record::Library: {
                    const std::int32_t id = in_.I32("a library");
                    const std::string name = in_.Text("a library name");
                    // Libraries and objects draw on one set of ids, so a library cannot share its
                    // number with an object.
                    NewId(id);
                    libraries_[id] = IsCoreLibrary(name);
                    break;
                }
                case Record::Class:
                case Record::SystemClass:
                    ReadClass(kind == Record::SystemClass);
                    break;
                case Record::ClassWithId: {
                    const std::int32_t id = in_.I32("a class");
                    const std::int32_t metadata = in_.I32("a class");
                    // The id names an earlier object whose class was written in full. One that
                    // itself borrowed its layout is not registered, nor is an array.
                    auto it = layoutOf_.find(metadata);
                    if (it == layoutOf_.end())
                        Refuse("a class that takes its layout from object " + std::to_string(metadata) +
                               ", which has none");
                    ReadValues(id, *it->second);
                    break;
                }
                case Record::Array:
                    ReadArray();
                    break;
                // This is the loop's one regular way out. A stream that lacks the record runs out
                // in the next U8 and is refused there.
                case Record::End:
                    if (!in_.Done()) Refuse("bytes after the end of the stream");
                    return;
                // Strings land here too when they stand as records of their own, because they are
                // accepted only in place, inside an object.
                default:
                    Refuse("a record of kind " + std::to_string(int(kind)) + " at byte " +
                           std::to_string(at) + ", which this save does not use");
            }
        }
    }

    void NewId(std::int32_t id) {
        if (id <= 0) Refuse("an object id of " + std::to_string(id));
        if (!ids_.insert(id).second) Refuse("object id " + std::to_string(id) + " is given twice");
    }

    // Checks that the library was declared earlier in the stream, so the callers' lookups with []
    // find an entry and do not add one.
    std::int32_t Library(const char* what) {
        const std::int32_t id = in_.I32(what);
        if (!libraries_.contains(id))
            Refuse(std::string(what) + " names library " + std::to_string(id) + ", which is not there");
        return id;
    }

    // Reads a class written in full: its id, name, member names, member types, the library if it
    // is not a system class, and then the first object's values.
    void ReadClass(bool system) {
        const std::int32_t id = in_.I32("a class");
        auto layout = std::make_unique<Layout>();
        layout->system = system;
        layout->name = in_.Text("a class name");
        // Tested before the member count is read, so an unknown class costs nothing beyond its
        // name.
        if (!KnownClass(layout->name)) Refuse("a class this save does not have: " + layout->name);
        const std::int32_t count = in_.I32("a class");
        if (count < 0 || count > limits::kMembers)
            Refuse(layout->name + " has " + std::to_string(count) + " members, more than " +
                   std::to_string(limits::kMembers));
        layout->names.reserve(std::size_t(count));
        layout->types.resize(std::size_t(count));
        for (std::int32_t i = 0; i < count; ++i) {
            std::string name = in_.Text("a member name");
            // A repeated name would leave Members with two candidates. The scan is quadratic, but
            // the count is already held to kMembers.
            for (const std::string& seen : layout->names)
                if (seen == name) Refuse(layout->name + " names member " + name + " twice");
            layout->names.push_back(std::move(name));
        }
        // Two passes, because the type codes come first as a block and the details follow for
        // those that have some. For an Int32, a string and a class the stream holds 0, 1, 4, then
        // 8 for the Int32, nothing for the string, and a name and library id for the class.
        for (MemberType& t : layout->types) {
            const std::uint8_t type = in_.U8("a member type");
            if (type > std::uint8_t(BinaryType::PrimitiveArray))
                Refuse("a member type of " + std::to_string(type));
            t.type = BinaryType(type);
        }
        for (MemberType& t : layout->types) {
            switch (t.type) {
                case BinaryType::Primitive:
                case BinaryType::PrimitiveArray:
                    // A code outside the enum is kept as it is here; ReadPrimitive refuses it when
                    // the value is due.
                    t.primitive = Primitive(in_.U8("a member type"));
                    break;
                case BinaryType::SystemClass:
                    t.typeName = in_.Text("a member's type name");
                    break;
                case BinaryType::Class:
                    t.typeName = in_.Text("a member's type name");
                    t.coreLibrary = libraries_[Library("a member's type")];
                    break;
                default:
                    break;
            }
        }
        // A system class has no library id in the stream, so reading one would eat into its
        // values.
        if (!system) layout->coreLibrary = libraries_[Library("a class")];
        // Objects and layoutOf_ keep plain pointers to the layout; held through unique_ptr, it
        // stays in place when the vector grows.
        const Layout& kept = *layouts_.emplace_back(std::move(layout));
        ReadValues(id, kept);
        layoutOf_[id] = &kept;
    }

    void ReadValues(std::int32_t id, const Layout& layout) {
        // Claimed before the values are read, so a string written in place cannot take the id of
        // the object that holds it.
        NewId(id);
        ClassObject object{&layout, {}};
        object.values.resize(layout.types.size());
        for (std::size_t i = 0; i < layout.types.size(); ++i) {
            const MemberType& t = layout.types[i];
            Value& v = object.values[i];
            if (t.type == BinaryType::Primitive) {
                v.kind = Value::Kind::Number;
                v.number = ReadPrimitive(t.primitive, layout.name + "." + layout.names[i]);
            } else if (t.type == BinaryType::String || t.type == BinaryType::SystemClass ||
                       t.type == BinaryType::Class) {
                v = ReadObjectValue(layout.name + "." + layout.names[i]);
            } else {
                // Plain object members and arrays declared by these type codes end here, before a
                // byte of their value is read.
                Refuse(layout.name + "." + layout.names[i] + " is of a kind this save does not use");
            }
        }
        objects_.emplace(id, std::move(object));
    }

    // Gives a value for the three types the save uses. The others are consumed, so that the next
    // member starts at the right byte, and yield 0.
    double ReadPrimitive(Primitive p, const std::string& what) {
        switch (p) {
            case Primitive::Int32:
                return in_.I32(what.c_str());
            case Primitive::Double:
                return in_.F64(what.c_str());
            case Primitive::Single:
                return in_.F32(what.c_str());
            case Primitive::Char: {
                const std::uint8_t lead = in_.U8(what.c_str());
                // The lead byte tells how many bytes follow: E2 matches the third pattern and
                // takes 2 more. A continuation byte such as 80 matches none and is refused.
                const std::size_t extra = lead < 0x80             ? 0
                                          : (lead & 0xE0) == 0xC0 ? 1
                                          : (lead & 0xF0) == 0xE0 ? 2
                                          : (lead & 0xF8) == 0xF0 ? 3
                                                                  : 4;
                if (extra == 4) Refuse(what + " is not a character");
                std::string c(1, char(lead));
                c.append(in_.Take(extra, what.c_str()), extra);
                // The lead byte alone does not prove the rest well-formed, so the whole sequence
                // is checked.
                if (!IsUtf8(c)) Refuse(what + " is not a character");
                return 0;
            }
            case Primitive::Decimal:
                // A decimal is stored as length-prefixed text.
                in_.Text(what.c_str());
                return 0;
            default:
                if (std::size_t n = PrimitiveSize(p)) {
                    in_.Take(n, what.c_str());
                    return 0;
                }
                Refuse(what + " has a primitive type of " + std::to_string(int(p)));
        }
    }

    // A member that holds an object: a string written in place, a reference, or null.
    Value ReadObjectValue(const std::string& what) {
        const auto kind = Record(in_.U8(what.c_str()));
        Value v;
        if (kind == Record::String) {
            const std::int32_t id = in_.I32(what.c_str());
            std::string text = in_.Text(what.c_str());
            NewId(id);
            // Stored in the object table like the rest, so a later reference can reach the same
            // string by its id.
            objects_.emplace(id, StringObject{std::move(text)});
            v.kind = Value::Kind::Reference;
            v.id = id;
        } else if (kind == Record::Reference) {
            v.kind = Value::Kind::Reference;
            v.id = in_.I32(what.c_str());
            // Noted for the check in Read. A string written in place needs no note, as its object
            // is already stored.
            references_.push_back(v.id);
        } else if (kind == Record::Null) {
            v.kind = Value::Kind::Null;
        } else {
            Refuse(what + " holds a record of kind " + std::to_string(int(kind)) +
                   ", which this save does not use");
        }
        return v;
    }

    void ReadArray() {
        const std::int32_t id = in_.I32("an array");
        const std::uint8_t shape = in_.U8("an array");
        const std::int32_t rank = in_.I32("an array");
        if (shape != 0 || rank != 1) Refuse("an array that is not of rank 1");
        ArrayObject array;
        // Nothing is allocated for the length itself, which bounds the indexes and the runs of
        // nulls.
        array.length = in_.I32("an array");
        if (array.length < 0 || array.length > limits::kArrayItems)
            Refuse("an array of " + std::to_string(array.length) + " items, more than " +
                   std::to_string(limits::kArrayItems));
        if (BinaryType(in_.U8("an array")) != BinaryType::Class ||
            in_.Text("an array's item type") != "Level")
            Refuse("an array of something other than Level");
        Library("an array's item type");
        // The loop has no step of its own: a reference moves i by one, and a null or a run of them
        // by its count.
        for (std::int32_t i = 0; i < array.length;) {
            const auto kind = Record(in_.U8("an array item"));
            std::int64_t nulls = 0;
            if (kind == Record::Reference) {
                const std::int32_t item = in_.I32("an array item");
                references_.push_back(item);
                array.items.emplace_back(i++, item);
                continue;
            } else if (kind == Record::Null) {
                nulls = 1;
            } else if (kind == Record::NullMultiple256) {
                nulls = in_.U8("a run of nulls");
            } else if (kind == Record::NullMultiple) {
                nulls = in_.I32("a run of nulls");
            } else {
                Refuse("an array item of kind " + std::to_string(int(kind)) +
                       ", which this save does not use");
            }
            // A run of 0 would leave i where it is, and a longer one than remains would pass the
            // end. In an array of 4 with one item read, a run of 3 fits and 4 is refused. The
            // wider type and the subtraction avoid overflow.
            if (nulls < 1 || nulls > array.length - i) Refuse("a run of nulls past the array's end");
            i += std::int32_t(nulls);
        }
        NewId(id);
        objects_.emplace(id, std::move(array));
    }

    // --- the graph, along the save's shape

    const ClassObject& ClassAt(std::int32_t id, bool (*fits)(const Layout&), const std::string& what) {
        // The caller must pass an id known to be in the table; Read has checked the references and
        // Save checks the root.
        const Object& o = objects_.at(id);
        const auto* c = std::get_if<ClassObject>(&o);
        if (!c || !fits(*c->layout)) Refuse(what + " holds an object of another class");
        return *c;
    }

    template <const char* Name>
    static bool Named(const Layout& l) {
        // Compares the text, not the pointer. Taking the name as a template argument makes one
        // plain function per class, which fits the function pointer ClassAt expects; that is why
        // the names below are static arrays and not literals.
        return l.name == Name;
    }
    // The name alone is not enough: the class must also be a system class or come from a core
    // library.
    static bool IsList(const Layout& l) { return IsLevelListName(l.name) && (l.system || l.coreLibrary); }

    // What the save's shape asks of one member. A null className means that no type name is
    // compared, and "List" stands for whatever IsLevelListName accepts.
    struct Expect {
        const char* name;
        BinaryType type;
        Primitive primitive = Primitive::None;
        const char* className = nullptr;
    };

    // The values of `object` in the order of `members`, each checked against its declared type;
    // extra primitive and string members are passed over.
    std::vector<const Value*> Members(const ClassObject& object, std::initializer_list<Expect> members) {
        // The stream may give members in another order. The result follows the caller's list, so
        // pm[2] in Save is the chip balance wherever it was written. The pointers lead into the
        // object's own values, which do not change while Save runs.
        const Layout& l = *object.layout;
        std::vector<const Value*> out;
        std::vector<bool> used(l.names.size(), false);
        for (const Expect& e : members) {
            std::size_t i = 0;
            while (i < l.names.size() && l.names[i] != e.name) ++i;
            const std::string what = l.name + "." + e.name;
            if (i == l.names.size()) Refuse(l.name + " has no member " + e.name);
            const MemberType& t = l.types[i];
            bool fits = t.type == e.type;
            if (fits && e.type == BinaryType::Primitive) fits = t.primitive == e.primitive;
            if (fits && e.className) fits = t.typeName == e.className;
            // The list's type name carries a library name that can vary, so it is matched by form.
            // It may be declared as a system class, or as a class from a core library.
            if (!fits && e.className && std::string_view(e.className) == "List") {
                fits = IsLevelListName(t.typeName) &&
                       (t.type == BinaryType::SystemClass || (t.type == BinaryType::Class && t.coreLibrary));
            }
            if (!fits) Refuse(what + " is declared of another type");
            used[i] = true;
            out.push_back(&object.values[i]);
        }
        // Members that were not asked for are let through if they are primitives or strings;
        // another kind would mean a different save.
        for (std::size_t i = 0; i < l.names.size(); ++i) {
            if (used[i]) continue;
            const BinaryType t = l.types[i].type;
            if (t != BinaryType::Primitive && t != BinaryType::String)
                Refuse(l.name + "." + l.names[i] + " is a member this save does not have");
            const Value& v = object.values[i];
            // Even a string that is passed over must refer to a string object or be null.
            if (t == BinaryType::String && v.kind == Value::Kind::Reference &&
                !std::holds_alternative<StringObject>(objects_.at(v.id)))
                Refuse(l.name + "." + l.names[i] + " holds an object that is not a string");
        }
        return out;
    }

    // Null becomes an empty string, so the two cannot be told apart afterwards. The value must not
    // be a number; the type check in Members ensures that for the callers here.
    std::string Text(const Value& v, const std::string& what) {
        if (v.kind == Value::Kind::Null) return {};
        const auto* s = std::get_if<StringObject>(&objects_.at(v.id));
        if (!s) Refuse(what + " holds an object that is not a string");
        return s->text;
    }
    static double Number(const Value& v) { return v.number; }

    // For places where the save cannot do without the object: null is refused before the class is
    // checked.
    const ClassObject& Required(const Value& v, bool (*fits)(const Layout&), const std::string& what) {
        if (v.kind != Value::Kind::Reference) Refuse(what + " is null");
        return ClassAt(v.id, fits, what);
    }

    static constexpr char kSave[] = "SAVEDATA", kPlayer[] = "PlayerDetail", kStats[] = "UserStatistics",
                          kLevelData[] = "LevelData", kLevel[] = "Level";

    SAVEDATA Save(std::int32_t root) {
        // The root's id comes from the header and was not noted among the references, so it needs
        // a check of its own.
        if (!objects_.contains(root)) Refuse("the root object " + std::to_string(root) + " is not there");
        SAVEDATA d;
        const ClassObject& save = ClassAt(root, Named<kSave>, "the root");
        auto m = Members(save, {{"myInfo", BinaryType::Class, Primitive::None, kPlayer},
                                {"_statistics", BinaryType::Class, Primitive::None, kStats}});

        const ClassObject& p = Required(*m[0], Named<kPlayer>, "SAVEDATA.myInfo");
        auto pm = Members(p, {{"id", BinaryType::Primitive, Primitive::Int32},
                              {"username", BinaryType::String},
                              {"chip", BinaryType::Primitive, Primitive::Double},
                              {"highChip", BinaryType::Primitive, Primitive::Double},
                              {"profileUrl", BinaryType::String}});
        // Members has confirmed an Int32, so the conversion back from double is exact.
        d.myInfo.id = int(Number(*pm[0]));
        d.myInfo.username = Text(*pm[1], "PlayerDetail.username");
        d.myInfo.chip = Number(*pm[2]);
        d.myInfo.highChip = Number(*pm[3]);
        d.myInfo.profileUrl = Text(*pm[4], "PlayerDetail.profileUrl");

        const ClassObject& s = Required(*m[1], Named<kStats>, "SAVEDATA._statistics");
        auto sm = Members(s, {{"totalGamePlay", BinaryType::Primitive, Primitive::Int32},
                              {"totalGameWon", BinaryType::Primitive, Primitive::Int32},
                              {"totalGameLoss", BinaryType::Primitive, Primitive::Int32},
                              {"highestChipsLevel", BinaryType::Primitive, Primitive::Double},
                              {"highestHandWon", BinaryType::Primitive, Primitive::Double},
                              {"currentLevel", BinaryType::Class, Primitive::None, kLevelData}});
        UserStatistics& st = d._statistics;
        st.totalGamePlay = int(Number(*sm[0]));
        st.totalGameWon = int(Number(*sm[1]));
        st.totalGameLoss = int(Number(*sm[2]));
        st.highestChipsLevel = Number(*sm[3]);
        st.highestHandWon = Number(*sm[4]);
        if (sm[5]->kind == Value::Kind::Null) return d;  // no level data: an empty one

        const ClassObject& ld = Required(*sm[5], Named<kLevelData>, "UserStatistics.currentLevel");
        auto lm = Members(ld, {{"Levels", BinaryType::SystemClass, Primitive::None, "List"}});
        // A missing list is read as no levels, like missing level data.
        if (lm[0]->kind == Value::Kind::Null) return d;
        const ClassObject& list = Required(*lm[0], IsList, "LevelData.Levels");
        auto li = Members(list, {{"_items", BinaryType::Class, Primitive::None, "Level[]"},
                                 {"_size", BinaryType::Primitive, Primitive::Int32},
                                 {"_version", BinaryType::Primitive, Primitive::Int32}});
        // A list keeps spare room: five levels may sit in an array of eight, with _size 5 and the
        // last three slots null. The array's length is therefore only an upper bound for the size.
        const auto size = std::int32_t(Number(*li[1]));
        if (li[0]->kind == Value::Kind::Null) {
            if (size != 0) Refuse("a list of " + std::to_string(size) + " levels without its items");
            return d;
        }
        const auto* items = std::get_if<ArrayObject>(&objects_.at(li[0]->id));
        if (!items) Refuse("the list's items are not an array");
        if (size < 0 || size > items->length)
            Refuse("a list of " + std::to_string(size) + " levels in an array of " +
                   std::to_string(items->length));
        // Counts the levels taken and is also the index expected next, so a gap shows at once.
        // With a size of 3 and items at 0 and 2, the second item meets 1 and is refused.
        std::int32_t next = 0;
        for (auto [index, id] : items->items) {
            // Slots past the size are spare room and are ignored, even when they hold something.
            if (index >= size) break;
            if (index != next) Refuse("a null level in the list");
            ++next;
            const ClassObject& level = ClassAt(id, Named<kLevel>, "a level of the list");
            auto v = Members(level, {{"_level", BinaryType::Primitive, Primitive::Int32},
                                     {"_levelName", BinaryType::String},
                                     {"_bonusChips", BinaryType::Primitive, Primitive::Double},
                                     {"_targetGameWon", BinaryType::Primitive, Primitive::Int32},
                                     {"_winFrom", BinaryType::Primitive, Primitive::Int32},
                                     {"_targetFactor", BinaryType::Primitive, Primitive::Single}});
            Level& l = st.currentLevel.Levels.emplace_back();
            l._level = int(Number(*v[0]));
            l._levelName = Text(*v[1], "Level._levelName");
            l._bonusChips = Number(*v[2]);
            l._targetGameWon = int(Number(*v[3]));
            l._winFrom = int(Number(*v[4]));
            // The value was a Single widened to double, so narrowing it gives the same number
            // back.
            l._targetFactor = float(Number(*v[5]));
        }
        // Catches nulls at the end, which the loop cannot see: items at 0 and 1 with a size of 3
        // leave next at 2. An empty list passes with 0.
        if (next != size) Refuse("a null level in the list");
        return d;
    }

    In in_;
    std::int32_t root_ = 0;
    std::unordered_map<std::int32_t, bool> libraries_;  // id: a core library
    std::unordered_map<std::int32_t, Object> objects_;
    std::unordered_map<std::int32_t, const Layout*> layoutOf_;
    // Owns the layouts that layoutOf_ and the stored objects point to.
    std::vector<std::unique_ptr<Layout>> layouts_;
    std::vector<std::int32_t> references_;
    // Holds library ids as well as object ids, so a hit here does not mean that objects_ has an
    // entry.
    std::unordered_set<std::int32_t> ids_;
};

}  // namespace

// Gives the decoded save, or nullopt with the reason in `error`; on success `error` is left
// untouched. The two size tests come first, so an oversized or empty input is turned away before a
// Reader exists.
std::optional<SAVEDATA> ReadSaveData(std::string_view bytes, std::string& error) {
    if (bytes.size() > nrbf_limits::kStreamBytes) {
        error = "the save is " + std::to_string(bytes.size()) + " bytes, more than " +
                std::to_string(nrbf_limits::kStreamBytes);
        return std::nullopt;
    }
    if (bytes.empty()) {
        error = "the save is empty";
        return std::nullopt;
    }
    try {
        return Reader(bytes).Read();
    } catch (const Refused& refused) {
        error = refused.what();
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    }
    return std::nullopt;
}

}  // namespace fh
