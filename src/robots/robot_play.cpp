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

int LastIn(std::uint32_t mask) {
    return mask != 0 ? 31 - std::countl_zero(mask) : -1;
}

}  // namespace

bool isCardExist(const CardList& hand, CardType suit) {
    return hand.suitMask(suit) != kNone;
}

int HighCardOfSameSuit(const CardList& hand, CardType suit) {
    return LastIn(hand.suitMask(suit));
}

int LowCardOfSameSuit(const CardList& hand, CardType suit) {
    return LowestIn(hand, hand.suitMask(suit) & UpToAce(hand));
}

int getSameSuitCard(const CardList& hand, std::span<const CARD> trick, CardType Joker) {
    const CardType led = trick[0].card_type;
    const CARD* marked = getTableHighCard(trick);
    const int markedValue = marked ? marked->card_value : 0;

    int target = 0;
    for (std::uint32_t m = hand.suitMask(led); m != 0; m &= m - 1) {
        const int value = hand.at(std::countr_zero(m)).card_value;
        target = value > markedValue ? value : target;  // the last one above the marked card
    }
    if (trick.size() == 3) {
        // Playing last: let the partner's winning card stand, and do not chase a trump.
        if (trick[1].isHigh) {
            target = 0;
        } else if (led != Joker && marked && marked->card_type == Joker) {
            target = 0;
        }
    }
    if (target > markedValue) return HighCardOfSameSuit(hand, led);
    return LowCardOfSameSuit(hand, led);
}

int GetPlayerCardWhenFirstTurn(const CardList& hand, bool misere) {
    if (misere) {
        const int low = LowestIn(hand, UpToAce(hand));
        return low >= 0 ? low : (hand.empty() ? -1 : 0);
    }
    return HighestIn(hand, hand.held());
}

int GetPlayerCardWhenOtherTurn(const CardList& hand, std::span<const CARD> trick, CardType Joker, bool misere,
                               Random& random) {
    const CARD& ledCard = trick[0];
    const CardType led = ledCard.card_type;
    if (misere) {
        // Misère followers play high or low at random, when they can follow at all.
        const bool low = random.Range(0, 10) <= 4;
        const int pick = low ? LowCardOfSameSuit(hand, led) : HighestIn(hand, hand.suitMask(led));
        if (pick >= 0) return pick;
    }
    if (ledCard.isJoker() && Joker != CardType::N && isCardExist(hand, Joker)) {
        return LowCardOfSameSuit(hand, Joker);
    }
    if (isCardExist(hand, led)) return getSameSuitCard(hand, trick, Joker);
    if (led == Joker && isCardExist(hand, CardType::N)) {
        return HighCardOfSameSuit(hand, CardType::N);  // void in a led trump: the joker must go
    }
    return LowestIn(hand, hand.held());
}

CARD RobotChooseCard(const CardList& hand, std::span<const CARD> trick, CardType Joker, bool misere,
                     Random& random) {
    const int pick = trick.empty() ? GetPlayerCardWhenFirstTurn(hand, misere)
                                   : GetPlayerCardWhenOtherTurn(hand, trick, Joker, misere, random);
    return pick >= 0 ? hand.at(pick) : CARD{};
}

int RobotChooseCardPosition(const Hand& hand, int id, Random& random) {
    const CardList& cards = hand.player_cards(id);
    const std::span<const CARD> trick = hand.DeckCardlist();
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
