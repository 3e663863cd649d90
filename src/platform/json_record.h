#pragma once
#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

// Records are plain structs stored as JSON objects by field name, in declaration order; a key
// that is absent reads as the field's default. Declare a record's fields once, inside the struct:
//
//     struct PlayerDetail {
//         std::string id;
//         double chips = 0;
//         FH_RECORD(PlayerDetail, id, chips)
//     };
// (Written for any JSON type, so that ordered_json keeps the declaration order.)
//
// Numbers are written only as values that read back (finite, within the field's type), and read
// only when they fit the field: a float given 1e39 or an int given 1e10 is a field that cannot be
// read, never a silent wrap.
#define FH_RECORD(Type, ...)                                                              \
    template <class BasicJsonType>                                                        \
    friend void to_json(BasicJsonType& nlohmann_json_j, const Type& nlohmann_json_t) {    \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(FH_RECORD_TO, __VA_ARGS__))              \
    }                                                                                     \
    template <class BasicJsonType>                                                        \
    friend void FhReadRecord(const BasicJsonType& nlohmann_json_j, Type& nlohmann_json_t, \
                             ::fh::json_detail::Reader& fh_reader) {                      \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(FH_RECORD_READ, __VA_ARGS__))            \
    }                                                                                     \
    template <class BasicJsonType>                                                        \
    friend void from_json(const BasicJsonType& nlohmann_json_j, Type& nlohmann_json_t) {  \
        ::fh::json_detail::Reader fh_reader(nullptr);                                     \
        fh_reader.Value(nlohmann_json_j, nlohmann_json_t);                                \
    }

#define FH_RECORD_TO(field) nlohmann_json_j[#field] = ::fh::json_detail::Writable(nlohmann_json_t.field);
#define FH_RECORD_READ(field) fh_reader.Field(nlohmann_json_j, #field, nlohmann_json_t.field);

namespace fh {

// The fields a lenient read could not take, one line each ("myInfo.chip: not a number").
using ReadProblems = std::vector<std::string>;

namespace json_detail {

// A number the JSON text can hold and read back into the same type: NaN as 0, the infinities as
// the type's largest values.
template <class T>
auto Writable(const T& value) -> const T& {
    return value;
}
inline double Writable(double value) {
    if (std::isnan(value)) return 0;
    if (std::isinf(value))
        return value > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
    return value;
}
inline float Writable(float value) {
    if (std::isnan(value)) return 0;
    if (std::isinf(value))
        return value > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    return value;
}

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};

// Reads JSON into records field by field. Strict (no problem list): the first field that cannot be
// read throws. Lenient: that field keeps its default, the problem is listed, and reading goes on.
class Reader {
public:
    explicit Reader(ReadProblems* problems) : problems_(problems) {}

    template <class J, class T>
    void Field(const J& object, const char* key, T& field) {
        auto found = object.find(key);
        if (found == object.end()) return;
        const std::size_t mark = Enter(path_.empty() ? "" : ".", key);
        Value(*found, field);
        Leave(mark);
    }

    // True when `out` took the value; otherwise `out` is unchanged and the problem reported.
    template <class J, class T>
    bool Value(const J& j, T& out) {
        if constexpr (std::is_same_v<T, bool>) {
            if (!j.is_boolean()) return Problem("not true or false");
            out = j.template get<bool>();
        } else if constexpr (std::is_integral_v<T>) {
            return Whole(j, out);
        } else if constexpr (std::is_enum_v<T>) {
            // Stored as its number: a whole number that fits, nothing else (not true, not 1.5).
            std::underlying_type_t<T> raw{};
            if (!Whole(j, raw)) return false;
            out = T(raw);
        } else if constexpr (std::is_floating_point_v<T>) {
            if (!j.is_number()) return Problem("not a number");
            const double v = j.template get<double>();
            if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<T>::max()))
                return Problem("out of range");
            out = T(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!j.is_string()) return Problem("not a text");
            out = j.template get<std::string>();
        } else if constexpr (IsShared<T>::value) {
            // Shared records are stored by value; the game never writes a null one.
            if (j.is_null()) return Problem("null");
            auto fresh = std::make_shared<typename T::element_type>();
            if (!Value(j, *fresh)) return false;
            out = std::move(fresh);
        } else if constexpr (IsVector<T>::value) {
            if (!j.is_array()) return Problem("not a list");
            T items;
            for (std::size_t i = 0; i < j.size(); ++i) {
                const std::size_t mark = Enter("[", std::to_string(i) + "]");
                typename T::value_type item{};
                if (Value(j[i], item)) items.push_back(std::move(item));  // an unreadable item is left out
                Leave(mark);
            }
            out = std::move(items);
        } else if constexpr (requires(Reader & r) { FhReadRecord(j, out, r); }) {
            if (!j.is_object()) return Problem("not an object");
            FhReadRecord(j, out, *this);
        } else {
            try {
                out = j.template get<T>();
            } catch (const std::exception& e) {
                return Problem(e.what());
            }
        }
        return true;
    }

private:
    template <class J, class T>
    bool Whole(const J& j, T& out) {
        constexpr auto lo = std::numeric_limits<T>::min();
        constexpr auto hi = std::numeric_limits<T>::max();
        if (j.is_number_unsigned()) {
            const auto v = j.template get<std::uint64_t>();
            if (v > std::uint64_t(hi)) return Problem("out of range");
            out = T(v);
        } else if (j.is_number_integer()) {
            const auto v = j.template get<std::int64_t>();
            if (v < std::int64_t(lo) || (v > 0 && std::uint64_t(v) > std::uint64_t(hi)))
                return Problem("out of range");
            out = T(v);
        } else if (j.is_number_float()) {
            const double v = j.template get<double>();
            if (!std::isfinite(v) || v != std::trunc(v)) return Problem("not a whole number");
            if (v < double(lo) || v >= double(hi) + 1.0) return Problem("out of range");
            out = T(v);
        } else {
            return Problem("not a number");
        }
        return true;
    }

    // Out of line: g++ 12 warns falsely on the inlined string arithmetic of deep records.
    [[gnu::noinline]] std::size_t Enter(const char* separator, const std::string& name) {
        const std::size_t mark = path_.size();
        path_.append(separator).append(name);
        return mark;
    }
    [[gnu::noinline]] void Leave(std::size_t mark) { path_.resize(mark); }

    [[gnu::noinline]] bool Problem(const std::string& why) {
        std::string line = (path_.empty() ? std::string("the record") : path_) + ": " + why;
        if (!problems_) throw std::runtime_error(line);
        problems_->push_back(std::move(line));
        return false;
    }

    ReadProblems* problems_;
    std::string path_;
};

}  // namespace json_detail

// The compact text of a JSON value whose strings may hold bytes that are not UTF-8 (a player's
// name, outside text): such bytes become U+FFFD instead of a throw.
template <class BasicJsonType>
std::string JsonText(const BasicJsonType& j) {
    return j.dump(-1, ' ', false, BasicJsonType::error_handler_t::replace);
}

template <class T>
std::string ToJsonText(const T& record) {
    return JsonText(nlohmann::ordered_json(record));
}

// Outside text (stored records, files, server answers) read as JSON, nested at most `maxDepth`
// deep: deeper, or not JSON at all, gives a discarded value (`is_discarded()`), never a throw.
inline constexpr int kMaxJsonDepth = 64;
template <class BasicJsonType = nlohmann::json>
BasicJsonType ParseOutsideJson(const std::string& text, int maxDepth = kMaxJsonDepth) {
    bool tooDeep = false;
    auto within = [&](int depth, typename BasicJsonType::parse_event_t, BasicJsonType&) {
        tooDeep = tooDeep || depth > maxDepth;
        return !tooDeep;
    };
    BasicJsonType j = BasicJsonType::parse(text, within, /*allow_exceptions=*/false);
    return tooDeep ? BasicJsonType(BasicJsonType::value_t::discarded) : j;
}

// Nullopt (with the reason in `error`) when the text is not JSON or a field has the wrong type.
template <class T>
std::optional<T> FromJsonText(const std::string& text, std::string* error = nullptr) {
    try {
        auto j = ParseOutsideJson<nlohmann::ordered_json>(text);
        if (j.is_discarded()) throw std::runtime_error("not JSON, or nested too deep");
        if (!j.is_object()) throw std::runtime_error("not a JSON object");
        return j.template get<T>();
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

// Nullopt (with the reason in `error`) only when the text is not a JSON object at all; a field
// that cannot be read keeps its default and is listed in `problems`, every other field is kept.
template <class T>
std::optional<T> ReadJsonText(const std::string& text, ReadProblems& problems, std::string* error = nullptr) {
    auto j = ParseOutsideJson<nlohmann::ordered_json>(text);
    if (j.is_discarded() || !j.is_object()) {
        if (error) *error = j.is_discarded() ? "not JSON" : "not a JSON object";
        return std::nullopt;
    }
    T record{};
    json_detail::Reader reader(&problems);
    reader.Value(j, record);
    return record;
}

}  // namespace fh
