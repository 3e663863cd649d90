/*
 * Holds the table of level bands and answers which band a count of games won has cleared, which
 * comes next and how far along it is. The manager loads the table once, from the store or from the
 * built-in copy, and the free functions do the searching on whatever table they are passed. No
 * current level is kept: each question reads the win count from GS again. The searches rely on a
 * table that is not empty and has rising targets, which LevelTableFault checks for stored data.
 */
#include "progression/level_manager.h"

#include <algorithm>

#include "core/gs.h"
#include "platform/json_record.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/store.h"

namespace fh {

LevelManager* LevelManager::Inst = nullptr;

namespace {
constexpr std::size_t kBands = 10;
}

// Searches from the top for the highest target already met: 12 wins clear band 1, whose target is
// 10. Below the first target it still gives band 0, so 0 and 5 wins look alike. The reference
// points into the caller's table.
const Level& ClearLevel(const std::vector<Level>& levels, int totalGameWon) {
    for (auto it = levels.rbegin(); it != levels.rend(); ++it)
        if (it->_targetGameWon <= totalGameWon) return *it;
    return levels.front();
}

// A target that is met exactly counts as passed, so 10 wins give band 2. Once all targets are met
// it falls back to the first band.
const Level& UpcomingLevel(const std::vector<Level>& levels, int totalGameWon) {
    for (const Level& band : levels)
        if (band._targetGameWon > totalGameWon) return band;
    return levels.front();
}

// With 12 wins the band is 10 to 20 and the result 0.2. At 1000 wins the fallback to band 0 gives
// 1000 / 5 = 200, which a clamped bar shows as full.
float LevelProgress(const std::vector<Level>& levels, int totalGameWon) {
    const Level& band = UpcomingLevel(levels, totalGameWon);
    // Each difference in whole numbers (in 64 bits: a stored count may be anything), the division
    // in single precision.
    const long long done = (long long)totalGameWon - band._winFrom;
    // Above zero for a checked table, since each band starts below its target.
    const long long span = (long long)band._targetGameWon - band._winFrom;
    return float(done) / float(span);
}

std::string LevelTableFault(const std::vector<Level>& levels) {
    if (levels.size() != kBands)
        return std::to_string(levels.size()) + " bands, not " + std::to_string(kBands);
    // Stops at the first fault, so the text names one band only.
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const Level& band = levels[i];
        const std::string name = "band " + std::to_string(i);
        if (band._level != int(i)) return name + " has _level " + std::to_string(band._level);
        if (band._winFrom < 0 || band._winFrom >= band._targetGameWon)
            return name + " starts at " + std::to_string(band._winFrom) + " and ends at " +
                   std::to_string(band._targetGameWon);
        if (i > 0 && band._targetGameWon <= levels[i - 1]._targetGameWon)
            return name + "'s target does not rise above the band before";
    }
    return "";
}

LevelManager::LevelManager() : Node("LevelManager") {
    Inst = this;
    Levels.clear();
    KeyValueStore& store = *Runtime::Get().GetServices().store;
    if (!store.HasKey("Achivements")) {
        createLevelData();
        return;
    }
    std::string error;
    auto stored = FromJsonText<LevelData>(store.GetString("Achivements"), &error);
    // The fault's text replaces `error`, so a table that parses but breaks the rules takes the
    // same path and log line as unreadable text.
    if (stored && !(error = LevelTableFault(stored->Levels)).empty()) stored.reset();
    if (!stored) {
        LogWarning("the stored level table is not used (" + error + "); the built one is");
        createLevelData();
        return;
    }
    Levels = std::move(stored->Levels);
}

LevelManager::~LevelManager() {
    // A newer manager may have taken over Inst; it must stay registered.
    if (Inst == this) Inst = nullptr;
}

Level LevelManager::getLevel(int level, const std::string& levelName, double bonusChips, int winFrom,
                             int targetGameWon, float targetFactor) {
    Level l;
    l._level = level;
    l._levelName = levelName;
    l._bonusChips = bonusChips;
    l._winFrom = winFrom;
    l._targetGameWon = targetGameWon;
    l._targetFactor = targetFactor;
    return l;
}

// Each band starts at the target of the one before. The factor is what one win adds to the
// achievements slider: band 0 adds 5 * 20 = 100 over its wins, band 9 550 * 0.2 = 110.
std::vector<Level> LevelManager::BuiltTable() {
    return {
        getLevel(0, "1-5", 500, 0, 5, 20),
        getLevel(1, "5-10", 1000, 5, 10, 5),
        getLevel(2, "10-20", 1500, 10, 20, 1),
        getLevel(3, "20-50", 2000, 20, 50, 0.8f),
        getLevel(4, "50-80", 2500, 50, 80, 0.4f),
        getLevel(5, "80-120", 3000, 80, 120, 0.4f),
        getLevel(6, "120-150", 3500, 120, 150, 0.4f),
        getLevel(7, "150-200", 4000, 150, 200, 0.4f),
        getLevel(8, "200-450", 4500, 200, 450, 0.4f),
        getLevel(9, "450+", 5000, 450, 1000, 0.2f),
    };
}

void LevelManager::createLevelData() {
    Levels = BuiltTable();
}

std::vector<int> LevelManager::Targets() const {
    std::vector<int> targets;
    for (const Level& band : Levels) targets.push_back(band._targetGameWon);
    return targets;
}

void LevelManager::SaveData() {
    Services& services = Runtime::Get().GetServices();
    KeyValueStore& store = *services.store;
    store.SetString("version", services.settings->GetString("app_version", FH_VERSION_TEXT));
    LevelData data;
    data.Levels = Levels;
    // The same key and JSON form that the constructor reads back.
    store.SetString("Achivements", ToJsonText(data));
    store.Flush();
}

int LevelManager::Wins() {
    return GS::Inst ? GS::Inst->_profileInfo.userStatistic.totalGameWon : 0;
}

// The progress needs its clamp here because LevelProgress can leave 0..1. A pending level-up is
// told by the key's presence alone; LevelUpPopup deletes that key when it pays.
nlohmann::ordered_json LevelSnapshot() {
    LevelManager* levels = LevelManager::Inst;
    if (!levels) return nullptr;
    return {{"index", levels->getClearLevel()._level},
            {"progress", std::clamp(levels->clampLevelVal(), 0.f, 1.f)},
            {"pending", Runtime::Get().GetServices().store->HasKey("pendingLevel")}};
}

}  // namespace fh
