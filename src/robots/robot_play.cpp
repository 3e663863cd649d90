#include "robots/robot_play.h"

#include <bit>
#include <cstdint>

#include "engine/hand.h"
#include "engine/trick.h"

namespace fh {

namespace {

constexpr std::uint32_t kNone = 0;

// Among the cards in the mask: the position of the lowest (or highest) value; ties go to the
// later card. -1 for an empty mask.
int LowestIn(const CardList& hand, std::uint32_t mask) {
    int best = -1, bestValue = 1 << 10;
    for (; mask != 0; mask &= mask - 1) {
        const int i = std::countr_zero(mask);
        const bool better = hand.at(i).card_value <= bestValue;
        best = better ? i : best;
        bestValue = better ? hand.at(i).card_value : bestValue;
    }
    return best;
}

int HighestIn(const CardList& hand, std::uint32_t mask) {
    int best = -1, bestValue = -1;
    for (; mask != 0; mask &= mask - 1) {
        const int i = std::countr_zero(mask);
        const bool better = hand.at(i).card_value >= bestValue;
        best = better ? i : best;
        bestValue = better ? hand.at(i).card_value : bestValue;
    }
    return best;
}

// The cards of value up to the ace: everything but the joker.
std::uint32_t UpToAce(const CardList& hand) {
    return hand.held() & ~hand.suitMask(CardType::N);
}

// The first and last position in a mask, -1 for none. Which suits a hand holds is anybody's
// guess, so no branch may ask whether the mask is empty: the bit scans run on the mask with a
// sentinel bit (above any position, or at 0), which the compiler knows is never empty.
int FirstIn(std::uint32_t mask) {
    return std::countr_zero(mask | 0x10000u) | -int(mask == 0);
}

int LastIn(std::uint32_t mask) {
    const int last = 31 - std::countl_zero(mask | 1u);
    return mask != 0 ? last : -1;
}

// One of two answers already worked out, by arithmetic: the choice is the deal's, and a branch on
// it would be a coin toss to the predictor.
int Pick(bool first, int a, int b) {
    return b ^ (-int(first) & (a ^ b));
}

// A hand of deck cards, every hand of a deal, answers from its keys whatever order its cards
// came in: a suit's values are a run of key bits, and a value's positions pick the card. No card
// of value 0 is held there, so a value read off an empty set finds no position. Other hands, with
// cards off the deck or a card twice, are searched.

// The values held in a suit, bit value - 4; the joker is bit 11 of suit N.
std::uint32_t ValuesIn(const CardList& hand, CardType suit) {
    return std::uint32_t(hand.keys() >> (kKeysPerSuit * (int(suit) + 1))) & 0xFFFu;
}

// The values held in any suit.
std::uint32_t ValuesHeld(const CardList& hand) {
    const std::uint64_t k = hand.keys();
    return std::uint32_t(k | k >> 12 | k >> 24 | k >> 36 | k >> 48) & 0xFFFu;
}

constexpr std::uint32_t kUpToAceValues = 0x7FFu;

// The lowest and the highest value of a set (0 and 3 for none, values no deck card has).
int LowestValue(std::uint32_t values) {
    return (std::countr_zero(values | 0x1000u) + 4) & 15;
}

int HighestValue(std::uint32_t values) {
    return 35 - std::countl_zero(values);
}

// The lowest card of a suit among values up to the ace, the highest card of a suit (the joker
// counting 15), the lowest card held (the joker counting 15, or left out) and the highest; of
// equal values the later card. First for a hand of deck cards:
int LowestOfSuitByKeys(const CardList& hand, CardType suit) {
    return FirstIn(hand.valueAt(LowestValue(ValuesIn(hand, suit) & kUpToAceValues)) & hand.suitMask(suit));
}

int HighestOfSuitByKeys(const CardList& hand, CardType suit) {
    return LastIn(hand.valueAt(HighestValue(ValuesIn(hand, suit))) & hand.suitMask(suit));
}

int LowestOfHandByKeys(const CardList& hand, bool withJoker) {
    return LastIn(hand.valueAt(LowestValue(ValuesHeld(hand) & (withJoker ? 0xFFFu : kUpToAceValues))));
}

int HighestOfHandByKeys(const CardList& hand) {
    return LastIn(hand.valueAt(HighestValue(ValuesHeld(hand))));
}

// ... then for any hand.
int LowestOfSuit(const CardList& hand, CardType suit) {
    return hand.keyed() ? LowestOfSuitByKeys(hand, suit)
                        : LowestIn(hand, hand.suitMask(suit) & UpToAce(hand));
}

int HighestOfSuit(const CardList& hand, CardType suit) {
    return hand.keyed() ? HighestOfSuitByKeys(hand, suit) : HighestIn(hand, hand.suitMask(suit));
}

int LowestOfHand(const CardList& hand, bool withJoker) {
    return hand.keyed() ? LowestOfHandByKeys(hand, withJoker)
                        : LowestIn(hand, withJoker ? hand.held() : UpToAce(hand));
}

int HighestOfHand(const CardList& hand) {
    return hand.keyed() ? HighestOfHandByKeys(hand) : HighestIn(hand, hand.held());
}

// The marked card is known to the hand in play, so the helpers below take where it is.

bool CanBeat(const CardList& hand, std::uint32_t suitPositions, int value) {
    for (std::uint32_t m = suitPositions; m != 0; m &= m - 1)
        if (hand.at(std::countr_zero(m)).card_value > value) return true;
    return false;
}

// Playing last, the robot lets its partner's winning card stand and does not chase a trump.
bool Yields(const TrickCards& trick, const CARD& marked, CardType Joker) {
    const CardType led = trick[0].card_type;
    const bool last = trick.size() == 3;
    const bool partnerWins = trick[1].isHigh;
    const bool trumped = (led != Joker) & (marked.card_type == Joker);
    return last & (partnerWins | trumped);
}

// The suit's last card when it takes the trick, else its lowest. Whether its top card wins is
// the deal's: both answers are worked out and one is picked.
int FollowSuit(const CardList& hand, const TrickCards& trick, int markedAt, CardType Joker) {
    const CardType led = trick[0].card_type;
    const CARD& marked = trick[markedAt & 3];
    const std::uint32_t ledCards = hand.suitMask(led);
    const bool canBeat = hand.keyed() ? HighestValue(ValuesIn(hand, led)) > marked.card_value
                                      : CanBeat(hand, ledCards, marked.card_value);
    const bool beats = !Yields(trick, marked, Joker) & canBeat;
    return Pick(beats, LastIn(ledCards), LowestOfSuit(hand, led));
}

int FollowTrick(const CardList& hand, const TrickCards& trick, int markedAt, CardType Joker, bool misere,
                Random& random) {
    const CARD& ledCard = trick[0];
    const CardType led = ledCard.card_type;
    if (misere) {
        // Misère followers play high or low at random, when they can follow at all.
        const bool low = random.Range(0, 10) <= 4;
        const int pick = low ? LowestOfSuit(hand, led) : HighestOfSuit(hand, led);
        if (pick >= 0) return pick;
    }
    if (ledCard.isJoker() && Joker != CardType::N && hand.suitMask(Joker) != 0)
        return LowestOfSuit(hand, Joker);
    if (hand.suitMask(led) != 0) return FollowSuit(hand, trick, markedAt, Joker);
    const std::uint32_t joker = hand.suitMask(CardType::N);
    if (led == Joker && joker != 0) return LastIn(joker);  // void in a led trump: the joker must go
    return LowestOfHand(hand, true);
}

}  // namespace

bool isCardExist(const CardList& hand, CardType suit) {
    return hand.suitMask(suit) != kNone;
}

int HighCardOfSameSuit(const CardList& hand, CardType suit) {
    return LastIn(hand.suitMask(suit));
}

int LowCardOfSameSuit(const CardList& hand, CardType suit) {
    return LowestOfSuit(hand, suit);
}

int getSameSuitCard(const CardList& hand, const TrickCards& trick, CardType Joker) {
    return FollowSuit(hand, trick, HighCardPosition(trick), Joker);
}

int GetPlayerCardWhenFirstTurn(const CardList& hand, bool misere) {
    if (misere) {
        const int low = LowestOfHand(hand, false);
        return low >= 0 ? low : FirstIn(hand.held());  // only the joker left
    }
    return HighestOfHand(hand);
}

int GetPlayerCardWhenOtherTurn(const CardList& hand, const TrickCards& trick, CardType Joker, bool misere,
                               Random& random) {
    return FollowTrick(hand, trick, HighCardPosition(trick), Joker, misere, random);
}

CARD RobotChooseCard(const CardList& hand, const TrickCards& trick, CardType Joker, bool misere,
                     Random& random) {
    const int pick = trick.empty() ? GetPlayerCardWhenFirstTurn(hand, misere)
                                   : GetPlayerCardWhenOtherTurn(hand, trick, Joker, misere, random);
    return pick >= 0 ? hand.at(pick) : CARD{};
}

int RobotChooseCardPosition(const Hand& hand, int id, Random& random) {
    const CardList& cards = hand.player_cards(id);
    const Trick& trick = hand.trick();
    return trick.empty()
               ? GetPlayerCardWhenFirstTurn(cards, hand.misere())
               : FollowTrick(cards, trick.DeckCardlist, trick.highAt, hand.Joker(), hand.misere(), random);
}

CARD RobotChooseCard(const Hand& hand, int id, Random& random) {
    const int pick = RobotChooseCardPosition(hand, id, random);
    return pick >= 0 ? hand.player_cards(id).at(pick) : CARD{};
}

std::array<CARD, 3> RobotDiscards(const CardList& hand, Random& random) {
    // Each draw is uniform over the cards still held, as the held cards shrink after each discard.
    std::array<CARD, 3> out{};
    std::uint32_t left = hand.held();
    for (int d = 0; d < 3 && left != 0; ++d) {
        std::uint32_t m = left;
        for (int k = random.Range(0, CountBits(left)); k > 0; --k) m &= m - 1;
        const int position = std::countr_zero(m);
        out[d] = hand.at(position);
        left &= ~(1u << position);
    }
    return out;
}

}  // namespace fh
