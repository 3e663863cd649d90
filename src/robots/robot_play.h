#pragma once
#include <array>
#include <span>

#include "base/random.h"
#include "engine/card_list.h"
#include "engine/trick.h"

namespace fh {

class Hand;

// The helpers return a position in the hand (CardList::at), or -1 when nothing fits. "Last" means last in the
// hand's held order: the dealt cards sorted, then any kitty cards kept, as they were added.

bool isCardExist(const CardList& hand, CardType suit);
// The last card of the suit in held order (the highest of a dealt suit).
int HighCardOfSameSuit(const CardList& hand, CardType suit);
// The lowest-valued card of the suit among values up to the ace, ties to the last.
int LowCardOfSameSuit(const CardList& hand, CardType suit);
// Following suit: win if the marked card can be beaten, else go low; the last to play never
// beats its partner's winning card nor tries to over-follow a trump on a side suit.
int getSameSuitCard(const CardList& hand, const TrickCards& trick, CardType Joker);
// Leading: the highest card, or in misère the lowest (the joker only when nothing else is left).
int GetPlayerCardWhenFirstTurn(const CardList& hand, bool misere);
int GetPlayerCardWhenOtherTurn(const CardList& hand, const TrickCards& trick, CardType Joker, bool misere,
                               Random& random);

// The card the robot plays: a card of its hand.
CARD RobotChooseCard(const CardList& hand, const TrickCards& trick, CardType Joker, bool misere,
                     Random& random);
CARD RobotChooseCard(const Hand& hand, int id, Random& random);
// The same choice as its position in the robot's hand.
int RobotChooseCardPosition(const Hand& hand, int id, Random& random);

// The robot contractor's three discards: each drawn uniformly from the cards it still holds.
std::array<CARD, 3> RobotDiscards(const CardList& hand, Random& random);

}  // namespace fh
