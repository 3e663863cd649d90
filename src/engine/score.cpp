/*
 * Works out what one hand is worth to each side and whether the running totals end the game. Both
 * functions depend on their arguments alone.
 */
#include "engine/score.h"

namespace fh {

ScorePair ScoreHand(int HighestBid, int HighestBidderId, int contractBid, bool misere,
                    const std::array<int, 4>& handCount, const ContractPoints& points) {
    const int usTricks = handCount[0] + handCount[2];
    const int themTricks = handCount[1] + handCount[3];
    const bool usContract = IsUsSeat(HighestBidderId);
    const int own = usContract ? usTricks : themTricks;
    const int other = usContract ? themTricks : usTricks;
    // A bid outside the table is worth 0, so making or failing it costs nothing.
    const int value = HighestBid >= 0 && HighestBid < kBidCount ? points[HighestBid] : 0;

    int contractors = 0, defenders = 0;
    if (misere) {
        // Here contractBid is a ceiling: with 0, a single trick costs the value.
        contractors = own <= contractBid ? value : -value;
    } else {
        // With a value of 120 and contractBid 7, eight tricks against two score 120 and 20; six
        // against four score -120 and 40.
        contractors = own >= contractBid ? value : -value;
        defenders = 10 * other;
    }
    return usContract ? ScorePair{contractors, defenders} : ScorePair{defenders, contractors};
}

GameEnd CheckGameEnd(ScorePair totals) {
    GameEnd end;
    if (totals.us >= kGameTarget || totals.us <= -kGameTarget) {
        end.isGameOver = true;
        end.winner = totals.us >= kGameTarget ? 0 : 1;
    }
    if (totals.them >= kGameTarget || totals.them <= -kGameTarget) {
        end.isGameOver = true;
        end.winner = totals.them >= kGameTarget ? 1 : 0;
    }
    return end;
}

}  // namespace fh
