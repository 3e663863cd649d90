#pragma once
#include <array>

#include "engine/bid.h"

namespace fh {

// Seats 0 and 2 are side US, seats 1 and 3 side THEM.
inline bool IsUsSeat(int seat) {
    return seat == 0 || seat == 2;
}
inline int PartnerOf(int seat) {
    return (seat + 2) % 4;
}

struct ScorePair {
    int us = 0;
    int them = 0;
    bool operator==(const ScorePair&) const = default;
};

// One hand's score for both sides: the contractors win or lose the contract's value; the
// defenders take ten a trick, nothing against a misère.
ScorePair ScoreHand(int HighestBid, int HighestBidderId, int contractBid, bool misere,
                    const std::array<int, 4>& handCount, const ContractPoints& points = kDefaultPoints);

inline constexpr int kGameTarget = 500;

struct GameEnd {
    bool isGameOver = false;
    int winner = -1;  // 0 US, 1 THEM
};
// A side at 500 or more, or at -500 or less, ends the game; THEM's test comes second and
// decides when both sides qualify.
GameEnd CheckGameEnd(ScorePair totals);

}  // namespace fh
