/*
 * Turns the hand's phase into one move for the seat to act, leaving the hand unchanged; `random`
 * is drawn on only for discards and for following in a misère.
 */
#include "robots/robot_move.h"

#include "robots/robot_bid.h"
#include "robots/robot_play.h"

namespace fh {

Move ChooseRobotMove(const Hand& hand, Random& random) {
    const int seat = hand.SeatToAct();
    switch (hand.phase()) {
        case Phase::Auction:
            return Move::MakeBid(seat, RoboSelectBid(hand, seat));
        case Phase::Discard:
            return Move::MakeDiscard(seat, RobotDiscards(hand.player_cards(seat), random));
        case Phase::Play: {
            const int position = RobotChooseCardPosition(hand, seat, random);
            // With no card to play the position is -1, which must not index the list.
            return Move::MakePlay(seat, position >= 0 ? hand.player_cards(seat).at(position) : CARD{},
                                  position);
        }
        case Phase::Scored:
        case Phase::Redeal:
            break;
    }
    // Reached only from Scored and Redeal.
    return Move::MakeBid(seat, kPass);
}

}  // namespace fh
