/*
 * Decides what accompanies a lobby opening and turns the configured table list and a slider
 * position into usable values. Randomness and the list's text come in as arguments, and nothing is
 * stored apart from the built-in table list.
 */
#include "lobby/lobby_rules.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/json_record.h"
#include "platform/log.h"

namespace fh {

OpeningShow DrawOpening(bool firstAfterStart, bool pendingLevel, const std::function<int()>& draw100) {
    if (firstAfterStart) return OpeningShow::SignInPrompt;
    int r = draw100();
    if (pendingLevel) return OpeningShow::LevelUp;
    // With an even draw, 0..29 is 30 in 100, and the second draw splits that into 22.2 %
    // Interstitial and 7.8 % FreeChipsOffer; 30..60 gives 31 % and Nothing keeps 39 %.
    if (r <= 29) return draw100() >= 26 ? OpeningShow::Interstitial : OpeningShow::FreeChipsOffer;
    if (r <= 60) return OpeningShow::InterstitialOnly;
    return OpeningShow::Nothing;
}

const std::vector<TableOffer>& DefaultTableList() {
    static const std::vector<TableOffer> tables = {
        {"Rookie", 500},  {"Parlour", 1000}, {"Club", 5000},       {"Society", 10000},  {"Master", 20000},
        {"Grand", 50000}, {"Royal", 100000}, {"Imperial", 250000}, {"Diamond", 500000}, {"Legend", 1000000},
    };
    return tables;
}

std::vector<TableOffer> ParseTableList(const std::optional<std::string>& text) {
    if (!text) return DefaultTableList();
    nlohmann::json j = ParseOutsideJson(*text);
    if (!j.is_array()) {
        LogWarning("table list is not a JSON array; using the built-in tables");
        return DefaultTableList();
    }
    std::vector<TableOffer> tables;
    for (const auto& e : j) {
        // Read as long long so that an oversized number is rejected before the narrowing to int in
        // t.boot.
        if (!e.is_object() || !e.contains("boot") || !e["boot"].is_number_integer() ||
            e["boot"].get<long long>() <= 0 || e["boot"].get<long long>() > 2'000'000'000) {
            LogWarning("table list entry skipped: " + e.dump());
            continue;
        }
        TableOffer t;
        t.boot = e["boot"].get<int>();
        t.name = e.contains("name") && e["name"].is_string() ? e["name"].get<std::string>() : "Table";
        tables.push_back(std::move(t));
    }
    if (tables.empty()) return DefaultTableList();
    return tables;
}

int LadderIndex(float sliderValue, std::size_t count) {
    if (count == 0) return 0;
    // 3.9 gives 3, and with ten entries 12 gives 9.
    int i = sliderValue > 0 ? int(sliderValue) : 0;
    return std::min(i, int(count) - 1);
}

}  // namespace fh
