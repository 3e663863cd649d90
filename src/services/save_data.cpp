/*
 * Turns a save record into JSON and back, strictly on the way in. Writing builds an ordered object
 * keyed by the record's field names. Reading wraps each JSON object in a From, which checks types
 * and ranges, remembers the keys asked for and rejects any others when Finish runs. A failed check
 * throws Problem, which SaveDataFromJson turns into an error text and an empty result.
 */
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <stdexcept>

#include "services/save_data.h"

namespace fh {

namespace {

using ojson = nlohmann::ordered_json;

// JSON has no literal for NaN or the infinities, so they travel as strings; From::Real accepts the
// same three spellings.
ojson Number(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    return v;
}

// A float as its shortest decimal form, which reads back as the same float.
ojson Number(float v) {
    if (!std::isfinite(v)) return Number(double(v));
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    *end = 0;
    return std::strtod(text, nullptr);
}

// Carries the text of the first failed check out of the nested readers; SaveDataFromJson catches
// only this type.
struct Problem : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads one JSON object, held by reference, so the JSON must outlive the reader. Ask for every
// known key first, then call Finish; the path serves only the error texts.
class From {
public:
    From(const nlohmann::json& object, std::string path) : j_(object), path_(std::move(path)) {
        if (!j_.is_object()) throw Problem(path_ + " is not an object");
    }
    // Every key of the object is a field of the record.
    void Finish() const {
        for (auto it = j_.begin(); it != j_.end(); ++it)
            if (!taken_.contains(it.key()))
                throw Problem(path_ + "." + it.key() + " is not a field of the record");
    }
    // Notes the key even when it is absent. A nullptr means the key is missing; a JSON null comes
    // back as a value and fails the caller's type check.
    const nlohmann::json* Get(const std::string& key) {
        taken_.insert(key);
        auto it = j_.find(key);
        return it == j_.end() ? nullptr : &*it;
    }
    void Field(const std::string& key, int& out) {
        if (auto* v = Get(key)) {
            if (!v->is_number_integer()) throw Problem(Where(key) + " is not a whole number");
            // The parser keeps non-negative integers as unsigned 64-bit, so those are compared
            // unsigned: 18446744073709551615 read as signed would turn into -1 and pass.
            // 2147483647 fits, 2147483648 does not.
            const bool fits = v->is_number_unsigned()
                                  ? v->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max())
                                  : v->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                        v->get<std::int64_t>() <= std::numeric_limits<int>::max();
            if (!fits) throw Problem(Where(key) + " does not fit in 32 bits");
            const auto n = v->get<std::int64_t>();
            out = int(n);
        }
    }
    void Field(const std::string& key, double& out) {
        if (auto* v = Get(key)) out = Real(*v, key);
    }
    void Field(const std::string& key, float& out) {
        if (auto* v = Get(key)) {
            const double d = Real(*v, key);
            // Checked before the cast, since converting a finite double beyond float's range is
            // undefined: 1e39 is refused, while an infinity or NaN passes through.
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
                throw Problem(Where(key) + " does not fit in a single-precision number");
            out = float(d);
        }
    }
    void Field(const std::string& key, std::string& out) {
        if (auto* v = Get(key)) {
            if (!v->is_string()) throw Problem(Where(key) + " is not a string");
            out = v->get<std::string>();
        }
    }
    std::string Where(const std::string& key) const { return path_ + "." + key; }

private:
    // Whole numbers count too, so 1000 reads as 1000.0; a string must match one of the three
    // spellings exactly.
    double Real(const nlohmann::json& v, const std::string& key) const {
        if (v.is_number()) return v.get<double>();
        if (v.is_string()) {
            const std::string s = v.get<std::string>();
            if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
            if (s == "Infinity") return std::numeric_limits<double>::infinity();
            if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
        }
        throw Problem(Where(key) + " is not a number");
    }

    const nlohmann::json& j_;
    std::string path_;
    std::set<std::string> taken_;
};

}  // namespace

nlohmann::ordered_json SaveDataToJson(const SAVEDATA& d) {
    const PlayerDetail& p = d.myInfo;
    const UserStatistics& s = d._statistics;
    // Started as an array so that a save without levels gives [] and not null.
    ojson levels = ojson::array();
    for (const Level& l : s.currentLevel.Levels)
        levels.push_back({{"_level", l._level},
                          {"_levelName", l._levelName},
                          {"_bonusChips", Number(l._bonusChips)},
                          {"_targetGameWon", l._targetGameWon},
                          {"_winFrom", l._winFrom},
                          {"_targetFactor", Number(l._targetFactor)}});
    return {{"myInfo",
             {{"id", p.id},
              {"username", p.username},
              {"chip", Number(p.chip)},
              {"highChip", Number(p.highChip)},
              {"profileUrl", p.profileUrl}}},
            {"_statistics",
             {{"totalGamePlay", s.totalGamePlay},
              {"totalGameWon", s.totalGameWon},
              {"totalGameLoss", s.totalGameLoss},
              {"highestChipsLevel", Number(s.highestChipsLevel)},
              {"highestHandWon", Number(s.highestHandWon)},
              {"currentLevel", {{"Levels", levels}}}}}};
}

// A missing key leaves its field as SAVEDATA initialises it, so {} is accepted, while one unknown
// key or wrong type fails the whole record. The error text is written only on failure.
std::optional<SAVEDATA> SaveDataFromJson(const nlohmann::json& json, std::string& error) {
    try {
        SAVEDATA d;
        From root(json, "the record");
        if (auto* p = root.Get("myInfo")) {
            From f(*p, "myInfo");
            f.Field("id", d.myInfo.id);
            f.Field("username", d.myInfo.username);
            f.Field("chip", d.myInfo.chip);
            f.Field("highChip", d.myInfo.highChip);
            f.Field("profileUrl", d.myInfo.profileUrl);
            f.Finish();
        }
        if (auto* s = root.Get("_statistics")) {
            From f(*s, "_statistics");
            UserStatistics& st = d._statistics;
            f.Field("totalGamePlay", st.totalGamePlay);
            f.Field("totalGameWon", st.totalGameWon);
            f.Field("totalGameLoss", st.totalGameLoss);
            f.Field("highestChipsLevel", st.highestChipsLevel);
            f.Field("highestHandWon", st.highestHandWon);
            if (auto* c = f.Get("currentLevel")) {
                From level(*c, "_statistics.currentLevel");
                if (auto* list = level.Get("Levels")) {
                    if (!list->is_array()) throw Problem("_statistics.currentLevel.Levels is not an array");
                    for (std::size_t i = 0; i < list->size(); ++i) {
                        // The index goes into the path, so a text in the second entry's _level is
                        // reported as _statistics.currentLevel.Levels[1]._level is not a whole
                        // number.
                        From e((*list)[i], "_statistics.currentLevel.Levels[" + std::to_string(i) + "]");
                        Level& l = st.currentLevel.Levels.emplace_back();
                        e.Field("_level", l._level);
                        e.Field("_levelName", l._levelName);
                        e.Field("_bonusChips", l._bonusChips);
                        e.Field("_targetGameWon", l._targetGameWon);
                        e.Field("_winFrom", l._winFrom);
                        e.Field("_targetFactor", l._targetFactor);
                        e.Finish();
                    }
                }
                level.Finish();
            }
            f.Finish();
        }
        // Has to follow both Get calls on root, or the two sections would themselves be rejected
        // as unknown.
        root.Finish();
        return d;
    } catch (const Problem& p) {
        error = p.what();
        return std::nullopt;
    }
}

}  // namespace fh
