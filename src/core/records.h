#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/json_record.h"
#include "platform/picture.h"

namespace fh {

// One player, the user (id 0) or a robot (its id in the roster file).
struct PlayerDetail {
    int id = 0;
    std::string username = "guest";
    double chip = 50000;
    double highChip = 0;
    std::string profileUrl;
    FH_RECORD(PlayerDetail, id, username, chip, highChip, profileUrl)
};

// Records are shared: a seat holds the very roster entry or user record it shows.
using PlayerRef = std::shared_ptr<PlayerDetail>;

// One level band; the stored form of the band table is a LevelData.
struct Level {
    int _level = 0;
    std::string _levelName;
    double _bonusChips = 0;
    int _targetGameWon = 0;
    int _winFrom = 0;
    float _targetFactor = 0;
    FH_RECORD(Level, _level, _levelName, _bonusChips, _targetGameWon, _winFrom, _targetFactor)
};

struct LevelData {
    std::vector<Level> Levels;
    FH_RECORD(LevelData, Levels)
};

// The kinds of event a quest counts, stored as their numbers.
enum class QuestType : int {
    None = 0,
    _Play5Game = 1,
    _Play10Game = 2,
    _Won5Game = 3,
    _Won10Game = 4,
    _CollectTimerBonus = 5,
    _EarnRewardByWheel = 6,
    _Play20Master = 7,
    _ShareGame = 8,
    _InviteFriends = 9,   // a won Open Misère of the user's
    _PurchaseCoins = 10,  // a theme or card back bought
};

// One quest; the stored form of the list is a QuestData.
struct Quest {
    int id = 0;
    std::string Name;
    QuestType questType = QuestType::None;
    double Bonus = 0;
    double TargetValue = 0;
    double AchievedValue = 0;
    bool isCompleted = false;  // collected: it waits for the reset of all
    FH_RECORD(Quest, id, Name, questType, Bonus, TargetValue, AchievedValue, isCompleted)
};

struct QuestData {
    std::vector<Quest> Quests;
    FH_RECORD(QuestData, Quests)
};

struct UserStatistics {
    int totalGamePlay = 0;
    int totalGameWon = 0;
    int totalGameLoss = 0;
    double highestChipsLevel = 0;
    double highestHandWon = 0;
    LevelData currentLevel;
    FH_RECORD(UserStatistics, totalGamePlay, totalGameWon, totalGameLoss, highestChipsLevel, highestHandWon,
              currentLevel)
};

// The stored profile: the user, the statistics and the robot roster.
struct ProfileData {
    PlayerRef myInfo = std::make_shared<PlayerDetail>();
    UserStatistics userStatistic;
    std::vector<PlayerRef> RoboPlayerDetails;
    FH_RECORD(ProfileData, myInfo, userStatistic, RoboPlayerDetails)
};

// One seat of the current table.
struct TablePlayerUIInfo {
    PlayerRef info = std::make_shared<PlayerDetail>();
    Picture pp;
};

// The value of each contract by bid index: 0..24 the trump and no-trump contracts, 25 Misère,
// 26 Open Misère.
inline constexpr std::array<int, 27> kContractPoints = {40,  80,  60,  100, 120, 140, 180, 160, 200,
                                                        220, 240, 280, 260, 300, 320, 340, 380, 360,
                                                        400, 420, 440, 480, 460, 500, 520, 250, 500};

struct TableInfo {
    int numOfPlayer = 0;
    double boot_amount = 0;
    std::array<int, 27> points = kContractPoints;
    bool _isbided = false;
    int extraThreeCardCount = 3;
    int higherBidderIndex = 0;
    bool _isThreeCardThrown = false;
};

// One line of the score sheet: the running totals of US and THEM after its hand.
struct PlayerScore {
    std::vector<int> score;
};

}  // namespace fh

// Shared records are stored by value (records read them through json_detail::Reader, which also
// refuses a null one; this serves plain nlohmann reads).
namespace nlohmann {
template <class T>
struct adl_serializer<std::shared_ptr<T>> {
    template <class BasicJsonType>
    static void to_json(BasicJsonType& j, const std::shared_ptr<T>& p) {
        if (p)
            j = *p;
        else
            j = T{};
    }
    template <class BasicJsonType>
    static void from_json(const BasicJsonType& j, std::shared_ptr<T>& p) {
        p = std::make_shared<T>(j.is_null() ? T{} : j.template get<T>());
    }
};
}  // namespace nlohmann
