#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"
#include "platform/node.h"

namespace fh {

// The three answers of the levels, on a band table and a count of games won. Every table they are
// given has passed `ValidLevelTable`.
const Level& ClearLevel(const std::vector<Level>& levels, int totalGameWon);
const Level& UpcomingLevel(const std::vector<Level>& levels, int totalGameWon);
// Progress towards the upcoming band, in single precision and not limited: every user shows it as
// a bar's fill, which is.
float LevelProgress(const std::vector<Level>& levels, int totalGameWon);

// A band table the answers can work on: ten bands, `_level` 0..9 in order, 0 <= `_winFrom` <
// `_targetGameWon`, targets rising. Empty when it is, else what is wrong with it.
std::string LevelTableFault(const std::vector<Level>& levels);
inline bool ValidLevelTable(const std::vector<Level>& levels) {
    return LevelTableFault(levels).empty();
}

// The ten level bands and the questions about them; the level itself is recomputed from the
// games won whenever it is asked for. Lives for the whole run in the persistent root.
class LevelManager : public Node {
public:
    static LevelManager* Inst;
    // Takes the stored table ("Achivements") when it is a sound one, else builds its own.
    LevelManager();
    ~LevelManager() override;

    std::vector<Level> Levels;

    static Level getLevel(int level, const std::string& levelName, double bonusChips, int winFrom,
                          int targetGameWon, float targetFactor);
    void createLevelData();
    // The bands as shipped.
    static std::vector<Level> BuiltTable();

    int targetlevel() const { return Levels.back()._targetGameWon; }
    const Level& getClearLevel() const { return ClearLevel(Levels, Wins()); }
    const Level& upcomingLevel() const { return UpcomingLevel(Levels, Wins()); }
    float clampLevelVal() const { return LevelProgress(Levels, Wins()); }
    // The win counts at which the bands are reached.
    std::vector<int> Targets() const;
    // Writes the table and the version, then flushes. Nothing in the game calls it.
    void SaveData();

private:
    static int Wins();
};

// The snapshot's "level": the cleared band, the progress bar's value and whether a level-up waits;
// null without levels.
nlohmann::ordered_json LevelSnapshot();

}  // namespace fh
