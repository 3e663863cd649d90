#pragma once
#include "base/random.h"
#include "engine/hand.h"

namespace fh {

// The robot rules' move for the seat the hand awaits (any seat: the user's too, on autoplay).
// Only a hand that is over has no move; the returned move then is refused as HandOver.
Move ChooseRobotMove(const Hand& hand, Random& random);

}  // namespace fh
