#include "core/settlement.h"

#include <algorithm>

namespace fh {

double PotOf(double boot) {
    return boot * 4;
}

double WinnersShare(double boot) {
    return PotOf(boot) * 0.5;
}

std::array<SeatChips, 4> TakeEntryFees(std::array<SeatChips, 4> seats, double boot) {
    for (SeatChips& seat : seats) seat.chip -= boot;
    return seats;
}

Settlement SettleGame(const SettlementInput& in) {
    Settlement out;
    out.seats = in.seats;
    out.stats = in.stats;
    out.usWon = in.winner != 1;
    // A finished game may be shown again from the table's header: it is paid and counted once.
    if (in.alreadySettled) return out;
    out.settled = true;
    if (out.usWon) {
        out.payout[0] = WinnersShare(in.boot);
        out.seats[0].chip += out.payout[0];
        ++out.stats.totalGameWon;
        out.writePendingLevel = std::find(in.levelTargets.begin(), in.levelTargets.end(),
                                          out.stats.totalGameWon) != in.levelTargets.end();
        if (out.seats[0].chip > out.stats.highestChipsLevel) out.stats.highestChipsLevel = out.seats[0].chip;
        out.quests.push_back({QuestType::_Won5Game, 1});
        out.quests.push_back({QuestType::_Won10Game, 1});
    } else {
        ++out.stats.totalGameLoss;
    }
    out.kept = PotOf(in.boot) - out.payout[0];
    out.quests.push_back({QuestType::_Play5Game, 1});
    out.quests.push_back({QuestType::_Play10Game, 1});
    if (in.boot == kMasterBoot) out.quests.push_back({QuestType::_Play20Master, 1});
    return out;
}

bool UserMadeOpenMisere(int HighestBid, int HighestBidderId, ScorePair handScore) {
    // A made misère scores its value for the contractors; a failed one loses it.
    return HighestBid == kOpenMisere && HighestBidderId == 0 && handScore.us > 0;
}

}  // namespace fh
