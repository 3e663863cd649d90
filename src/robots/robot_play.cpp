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

// The first and last position in a mask, -1 for none; written to compile without branches.
int FirstIn(std::uint32_t mask) {
    return std::countr_zero(mask) | -int(mask == 0);
}

int LastIn(std::uint32_t mask) {
    return 31 - std::countl_zero(mask);  // 32 leading zeros make -1
}

// The lowest (highest) card among the positions of one suit. A hand in order answers at once.
int LowestOfSuit(const CardList& hand, std::uint32_t suitPositions) {
    return hand.ordered() ? FirstIn(suitPositions) : LowestIn(hand, suitPositions);
}

int HighestOfSuit(const CardList& hand, std::uint32_t suitPositions) {
    return hand.ordered() ? LastIn(suitPositions) : HighestIn(hand, suitPositions);
}

constexpr CardType kAllSuits[] = {CardType::N, CardType::S, CardType::F, CardType::L, CardType::K};
constexpr int kNoKey = 1 << 20;

// The lowest card of the hand (the joker counting 15, or left out), ties to the later card. In
// a hand in order only the first card of each suit can be it. Value and position go in one key,
// (value, later first), so that the choice is a plain minimum.
int LowestOfHand(const CardList& hand, bool withJoker) {
    if (!hand.ordered()) return LowestIn(hand, withJoker ? hand.held() : UpToAce(hand));
    int best = kNoKey;
    for (CardType suit : kAllSuits) {
        const std::uint32_t positions = hand.suitMask(suit) & (withJoker || suit != CardType::N ? ~0u : 0u);
        const int p = std::countr_zero(positions) & 15;
        const int key = hand.at(p).card_value * 16 + (15 - p);
        best = std::min(best, positions != 0 ? key : kNoKey);
    }
    return best == kNoKey ? -1 : 15 - (best & 15);
}

// The highest card of the hand, ties to the later card: in a hand in order, a suit's last card.
int HighestOfHand(const CardList& hand) {
    if (!hand.ordered()) return HighestIn(hand, hand.held());
    int best = -1;
    for (CardType suit : kAllSuits) {
        const std::uint32_t positions = hand.suitMask(suit);
        const int p = LastIn(positions) & 15;
        const int key = hand.at(p).card_value * 16 + p;
        best = std::max(best, positions != 0 ? key : -1);
    }
    return best < 0 ? -1 : best & 15;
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
    const CardType led = trick[0].card_type;
    const CARD& marked = trick[HighCardPosition(trick) & 3];
    const int markedValue = marked.card_value;
    const std::uint32_t ledCards = hand.suitMask(led);

    // The value of the last card of the led suit above the marked card (in a hand in order, the
    // last card of the suit or none).
    int target = 0;
    if (hand.ordered()) {
        const int last = hand.at(LastIn(ledCards) & 15).card_value;
        target = last > markedValue ? last : 0;
    } else {
        for (std::uint32_t m = ledCards; m != 0; m &= m - 1) {
            const int value = hand.at(std::countr_zero(m)).card_value;
            target = value > markedValue ? value : target;
        }
    }
    // Playing last: let the partner's winning card stand, and do not chase a trump.
    const bool yields =
        (trick.size() == 3) & (trick[1].isHigh | ((led != Joker) & (marked.card_type == Joker)));
    target = yields ? 0 : target;
    const int high = HighCardOfSameSuit(hand, led);
    const int low = LowCardOfSameSuit(hand, led);
    return target > markedValue ? high : low;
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
    const CARD& ledCard = trick[0];
    const CardType led = ledCard.card_type;
    if (misere) {
        // Misère followers play high or low at random, when they can follow at all.
        const bool low = random.Range(0, 10) <= 4;
        const int pick = low ? LowCardOfSameSuit(hand, led) : HighestOfSuit(hand, hand.suitMask(led));
        if (pick >= 0) return pick;
    }
    if (ledCard.isJoker() & (Joker != CardType::N) & isCardExist(hand, Joker)) {
        return LowCardOfSameSuit(hand, Joker);
    }
    if (isCardExist(hand, led)) return getSameSuitCard(hand, trick, Joker);
    if (led == Joker && isCardExist(hand, CardType::N)) {
        return HighCardOfSameSuit(hand, CardType::N);  // void in a led trump: the joker must go
    }
    return LowestOfHand(hand, true);
}

CARD RobotChooseCard(const CardList& hand, const TrickCards& trick, CardType Joker, bool misere,
                     Random& random) {
    const int pick = trick.empty() ? GetPlayerCardWhenFirstTurn(hand, misere)
                                   : GetPlayerCardWhenOtherTurn(hand, trick, Joker, misere, random);
    return pick >= 0 ? hand.at(pick) : CARD{};
}

int RobotChooseCardPosition(const Hand& hand, int id, Random& random) {
    const CardList& cards = hand.player_cards(id);
    const TrickCards& trick = hand.DeckCardlist();
    return trick.empty() ? GetPlayerCardWhenFirstTurn(cards, hand.misere())
                         : GetPlayerCardWhenOtherTurn(cards, trick, hand.Joker(), hand.misere(), random);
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
