#pragma once
#include <functional>
#include <vector>

#include "core/records.h"  // QuestType

namespace fh {

class Node;

// The table's ways into systems that live elsewhere (settings, rate-us, quests, levels,
// advertising). Each is empty until its system binds it; the table tests for presence and
// carries on without it.
struct TableLinks {
    static TableLinks& Get();
    void Clear() { *this = TableLinks{}; }

    // The settings screen for the table, created in the table's popup layer; and closing every
    // open one (the score card does when it opens).
    std::function<void(Node& layer)> openSettings;
    std::function<void()> closeSettings;
    // This application's page in the store app; unbound, the store page is opened directly.
    std::function<void()> rateApp;
    // Quest progress by quest kind.
    std::function<void(QuestType questType, int value)> updateQuest;
    // The level bands' win targets; unbound, the shipped band table.
    std::function<std::vector<int>()> levelTargets;
    // Advertising: the banner takes the bottom of the screen while this holds.
    std::function<bool()> adsEnabled;
};

// The win counts at which the ten level bands are reached.
std::vector<int> LevelWinTargets();

}  // namespace fh
