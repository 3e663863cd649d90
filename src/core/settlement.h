#pragma once
#include <array>
#include <vector>

#include "core/records.h"
#include "engine/score.h"

namespace fh {

// The master table's entry fee: playing there advances a quest of its own.
inline constexpr double kMasterBoot = 20000;

// One seat's player at the table's end: seat 0 is the user, the others are robots.
struct SeatChips {
    int id = -1;
    double chip = 0;
};

// What a game's end counts in the user's statistics.
struct GameStatistics {
    int totalGameWon = 0;
    int totalGameLoss = 0;
    double highestChipsLevel = 0;
};

struct QuestReport {
    QuestType questType = QuestType::None;
    int value = 0;
    bool operator==(const QuestReport&) const = default;
};

struct SettlementInput {
    std::array<SeatChips, 4> seats{};  // after the entry fee was taken
    double boot = 0;                   // the entry fee every seat paid
    int winner = -1;                   // 1: THEM (seats 1 and 3); anything else counts as US
    GameStatistics stats;
    std::vector<int> levelTargets;  // the win counts at which a level band is reached
    bool alreadySettled = false;    // this game's result was paid and counted before
};

struct Settlement {
    bool settled = false;  // false: an earlier showing settled this game, nothing changes
    bool usWon = false;
    std::array<SeatChips, 4> seats{};  // every seat's chips after the payout
    std::array<double, 4> payout{};    // what each seat was paid
    double kept = 0;                   // the part of the pot nobody is paid: robots never are
    GameStatistics stats;
    bool writePendingLevel = false;   // a win reached a level band's target exactly
    std::vector<QuestReport> quests;  // in the order they are reported
};

// The four entry fees that make the pot, and the user's share of it when US wins.
double PotOf(double boot);
double WinnersShare(double boot);
// Every seat pays the entry fee; what it paid is in the pot.
std::array<SeatChips, 4> TakeEntryFees(std::array<SeatChips, 4> seats, double boot);

// The game's end: the user is paid half the pot when US won, the statistics count the result,
// a win that lands on a level target raises the level flag, and the play and win quests advance.
Settlement SettleGame(const SettlementInput& in);

// A hand the user contracted as Open Misère and made, by the rules engine's score: what the
// quest `_InviteFriends` counts. Seat 2's Open Misère, or a failed one, is not the user's win.
bool UserMadeOpenMisere(int HighestBid, int HighestBidderId, ScorePair handScore);

}  // namespace fh
