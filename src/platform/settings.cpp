/*
 * Holds the settings as one JSON object that starts from a defaults file and is then overlaid.
 * Files enter through ReadJsonObject, and Overlay passes each known key to Merge, which descends
 * into nested objects and lets the type already held decide what is accepted. Because keys outside
 * the defaults are refused, the defaults have to be in place before an overlay is applied. The
 * getters check the type again and fall back instead of converting strings or truncating numbers.
 */
#include "platform/settings.h"

#include <cmath>
#include <limits>

#include "platform/files.h"
#include "platform/json_record.h"
#include "platform/log.h"

namespace fh {

namespace {

using nlohmann::json;

// An empty array passes too, so Merge tests the default for emptiness separately.
bool AllStrings(const json& array) {
    for (const json& e : array) {
        if (!e.is_string()) return false;
    }
    return true;
}

// Accepts 3 and 3.0 but not 3.5. The 9.0e15 bound stays below 2^53, where a double still holds
// whole numbers exactly, so the cast to int64 in Merge loses nothing.
bool IsWholeNumber(const json& v) {
    if (v.is_number_integer()) return true;
    if (!v.is_number_float()) return false;
    double d = v.get<double>();
    return std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15;
}

// Overlays `value` onto `target` (a default), by the rules of Settings::Overlay.
void Merge(json& target, const json& value, const std::string& name, std::string_view origin) {
    auto wrongType = [&] {
        LogWarning(std::string(origin) + ": setting \"" + name +
                   "\" has the wrong type; the default is kept");
    };
    // A null default has no type to protect, so it takes a value of any type.
    if (target.is_null()) {
        target = value;
    } else if (target.is_object()) {
        if (!value.is_object()) return wrongType();
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string child = name + "." + it.key();
            // The check has to precede target[...]: operator[] would insert a null under a missing
            // key, and Merge would then accept anything for it.
            if (!target.contains(it.key())) {
                LogWarning(std::string(origin) + ": unknown setting \"" + child + "\" ignored");
                continue;
            }
            Merge(target[it.key()], it.value(), child, origin);
        }
    } else if (target.is_array()) {
        if (!value.is_array()) return wrongType();
        // A list of strings stays one: ["a", 1] is refused as a whole, while an empty array is
        // accepted and clears the list.
        if (!target.empty() && AllStrings(target) && !AllStrings(value)) return wrongType();
        target = value;
    } else if (target.is_number_float()) {
        if (!value.is_number()) return wrongType();
        // Stored as a double even when the overlay says 2, so the entry stays a float and a later
        // overlay may still set 2.5.
        target = value.get<double>();
    } else if (target.is_number()) {
        if (!IsWholeNumber(value)) return wrongType();
        // An overlay value of 30.0 is stored as the integer 30, because GetInt refuses floats.
        target = value.is_number_float() ? json(std::int64_t(value.get<double>())) : value;
    } else if (target.type() == value.type()) {
        target = value;  // string or boolean
    } else {
        wrongType();
    }
}

std::optional<json> ReadJsonObject(const std::string& path) {
    std::optional<std::string> text = ReadFile(path);
    if (!text) {
        LogWarning("settings: cannot read " + path);
        return std::nullopt;
    }
    json parsed = ParseOutsideJson(*text);
    if (!parsed.is_object()) {
        LogWarning("settings: " + path + " is not a JSON object");
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

Settings::Settings(nlohmann::json defaults) {
    if (defaults.is_object()) values_ = std::move(defaults);
}

Settings Settings::Load(const std::string& defaultsPath, const std::string& overlayPath) {
    Settings settings;
    // When the defaults cannot be read the object stays empty, so the overlay's keys are then all
    // unknown and ignored.
    if (std::optional<json> defaults = ReadJsonObject(defaultsPath)) settings.values_ = std::move(*defaults);
    if (!overlayPath.empty()) settings.OverlayFile(overlayPath);
    return settings;
}

std::string Settings::ShippedDefaultsPath() {
    return AssetFolder() + "/config.json";
}

void Settings::Overlay(const nlohmann::json& overlay, std::string_view origin) {
    if (!overlay.is_object()) {
        LogWarning(std::string(origin) + ": settings must be a JSON object; ignored");
        return;
    }
    for (auto it = overlay.begin(); it != overlay.end(); ++it) {
        if (!values_.contains(it.key())) {
            LogWarning(std::string(origin) + ": unknown setting \"" + it.key() + "\" ignored");
            continue;
        }
        // Entries are merged one by one, so a refused value does not undo the others.
        Merge(values_[it.key()], it.value(), it.key(), origin);
    }
}

bool Settings::OverlayFile(const std::string& path) {
    std::optional<json> overlay = ReadJsonObject(path);
    if (!overlay) return false;
    Overlay(*overlay, path);
    return true;
}

std::string Settings::GetString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    return it != values_.end() && it->is_string() ? it->get<std::string>() : fallback;
}

int Settings::GetInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->is_number_integer()) return fallback;
    // Read as signed, a huge unsigned value could wrap into the int range, 18446744073709551615
    // becoming -1, so it is compared unsigned first.
    if (it->is_number_unsigned()) {
        std::uint64_t u = it->get<std::uint64_t>();
        return u > std::uint64_t(std::numeric_limits<int>::max()) ? fallback : int(u);
    }
    std::int64_t v = it->get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return fallback;
    return int(v);
}

double Settings::GetDouble(const std::string& key, double fallback) const {
    auto it = values_.find(key);
    // Integers are accepted here as well, so an entry of 2 reads as 2.0.
    return it != values_.end() && it->is_number() ? it->get<double>() : fallback;
}

bool Settings::GetBool(const std::string& key, bool fallback) const {
    auto it = values_.find(key);
    return it != values_.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::vector<std::string> Settings::GetStringList(const std::string& key) const {
    std::vector<std::string> out;
    auto it = values_.find(key);
    if (it == values_.end() || !it->is_array()) return out;
    for (const json& e : *it) {
        if (e.is_string()) out.push_back(e.get<std::string>());
    }
    return out;
}

bool Settings::IsApplicationInstalled(const std::string& packageId) const {
    if (packageId.empty()) return false;
    for (const std::string& id : GetStringList("installed_apps")) {
        if (id == packageId) return true;
    }
    return false;
}

}  // namespace fh
