#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace fh {

// What ships with the game (assets/config.json) overlaid by `--config FILE`: server addresses,
// identifiers, store pages, limits. A setting is known only if the defaults name it; an overlay may
// change its value but not its type.
class Settings {
public:
    // No entries: every getter answers its fallback.
    Settings() = default;
    // These defaults; anything but a JSON object gives no entries.
    explicit Settings(nlohmann::json defaults);

    // Reads the defaults file and then the overlay file (none when empty). Nothing here fails:
    // an unreadable or malformed file is a warning and leaves what was there before.
    static Settings Load(const std::string& defaultsPath, const std::string& overlayPath = "");
    // config.json of the asset folder in use.
    static std::string ShippedDefaultsPath();

    // Lays the overlay's entries over the defaults. An unknown key is ignored with a warning; a value
    // of the wrong type keeps the default, with a warning. Objects are overlaid key by key, arrays
    // replaced whole. `origin` names the source in the warnings.
    void Overlay(const nlohmann::json& overlay, std::string_view origin = "overlay");
    // Overlay() from a file; false (with a warning, and no change) when unreadable or not an object.
    bool OverlayFile(const std::string& path);

    bool Has(const std::string& key) const { return values_.contains(key); }
    // Typed reads of top-level entries; a missing entry or one of another type reads as the fallback.
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    int GetInt(const std::string& key, int fallback = 0) const;
    double GetDouble(const std::string& key, double fallback = 0) const;
    bool GetBool(const std::string& key, bool fallback = false) const;
    // The strings of an array entry (other elements skipped); empty when missing.
    std::vector<std::string> GetStringList(const std::string& key) const;
    // The whole object, for nested entries (tables, prices).
    const nlohmann::json& Raw() const { return values_; }

    // Desktop stand-in for the package manager: the package ids listed in "installed_apps".
    bool IsApplicationInstalled(const std::string& packageId) const;

private:
    nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace fh
