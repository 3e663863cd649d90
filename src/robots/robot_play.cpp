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

// The lowest (highest) card among the positions of one suit. A hand in order answers at once.
int LowestOfSuit(const CardList& hand, std::uint32_t suitPositions) {
    return hand.ordered() ? FirstIn(suitPositions) : LowestIn(hand, suitPositions);
}

int HighestOfSuit(const CardList& hand, std::uint32_t suitPositions) {
    return hand.ordered() ? LastIn(suitPositions) : HighestIn(hand, suitPositions);
}

constexpr CardType kAllSuits[] = {CardType::N, CardType::S, CardType::F, CardType::L, CardType::K};

// Value and position in one key, so that the choice is a plain minimum or maximum: any card value
// lifted to 0..255, then the position. Keys stay below kNoKey, the key of a suit not held; the
// suit's mask turns into that bit by arithmetic, since which suits are held is anybody's guess.
constexpr int kNoKey = 1 << 12;
int SortKey(int value, int low4) {
    return (value + 128) * 16 + low4;
}
int NoKeyIfNone(std::uint32_t positions) {
    return int(positions == 0) << 12;
}

// The lowest card of the hand (the joker counting 15, or left out), ties to the later card. In
// a hand in order only the first card of each suit can be it.
int LowestOfHand(const CardList& hand, bool withJoker) {
    if (!hand.ordered()) return LowestIn(hand, withJoker ? hand.held() : UpToAce(hand));
    int best = kNoKey;
    for (CardType suit : kAllSuits) {
        const std::uint32_t positions = hand.suitMask(suit) & (withJoker || suit != CardType::N ? ~0u : 0u);
        const int p = std::countr_zero(positions | 0x8000u) & 15;
        best = std::min(best, SortKey(hand.at(p).card_value, 15 - p) | NoKeyIfNone(positions));
    }
    return best == kNoKey ? -1 : 15 - (best & 15);
}

// The highest card of the hand, ties to the later card: in a hand in order, a suit's last card.
int HighestOfHand(const CardList& hand) {
    if (!hand.ordered()) return HighestIn(hand, hand.held());
    int best = -1;
    for (CardType suit : kAllSuits) {
        const std::uint32_t positions = hand.suitMask(suit);
        const int p = 31 - std::countl_zero(positions | 1u);
        // A suit not held keys below every card: kNoKey's bit taken away leaves a negative key.
        best = std::max(best, SortKey(hand.at(p & 15).card_value, p) - NoKeyIfNone(positions));
    }
    return best < 0 ? -1 : best & 15;
}

// The marked card is known to the hand in play, so the helpers below take where it is.

bool CanBeat(const CardList& hand, std::uint32_t suitPositions, int value) {
    for (std::uint32_t m = suitPositions; m != 0; m &= m - 1)
        if (hand.at(std::countr_zero(m)).card_value > value) return true;
    return false;
}

int FollowSuit(const CardList& hand, const TrickCards& trick, int markedAt, CardType Joker) {
    const CardType led = trick[0].card_type;
    const CARD& marked = trick[markedAt & 3];
    // Playing last: let the partner's winning card stand, and do not chase a trump.
    const bool yields =
        (trick.size() == 3) & (trick[1].isHigh | ((led != Joker) & (marked.card_type == Joker)));
    const std::uint32_t ledCards = hand.suitMask(led);
    if (hand.ordered()) {
        // Whether the suit's top card wins is a coin toss to the branch predictor: both answers
        // are a bit scan away, so both are worked out and one is picked.
        const int top = LastIn(ledCards);
        const bool beats = !yields & (ledCards != 0) & (hand.at(top & 15).card_value > marked.card_value);
        const int low = FirstIn(ledCards & UpToAce(hand));
        return beats ? top : low;
    }
    if (!yields && CanBeat(hand, ledCards, marked.card_value)) return LastIn(ledCards);
    return LowestIn(hand, ledCards & UpToAce(hand));
}

int FollowTrick(const CardList& hand, const TrickCards& trick, int markedAt, CardType Joker, bool misere,
                Random& random) {
    const CARD& ledCard = trick[0];
    const CardType led = ledCard.card_type;
    const std::uint32_t ledCards = hand.suitMask(led);
    if (misere) {
        // Misère followers play high or low at random, when they can follow at all.
        const bool low = random.Range(0, 10) <= 4;
        const int pick = low ? LowestOfSuit(hand, ledCards & UpToAce(hand)) : HighestOfSuit(hand, ledCards);
        if (pick >= 0) return pick;
    }
    if (ledCard.isJoker() && Joker != CardType::N && hand.suitMask(Joker) != 0)
        return LowestOfSuit(hand, hand.suitMask(Joker) & UpToAce(hand));
    if (ledCards != 0) return FollowSuit(hand, trick, markedAt, Joker);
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
    return LowestOfSuit(hand, hand.suitMask(suit) & UpToAce(hand));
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
