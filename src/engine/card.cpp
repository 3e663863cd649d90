/*
 * Converts cards to and from their picture names, builds the deck from those names and sorts
 * hands. MakeDeck feeds the name table through setCardDetail, so names and parser must agree.
 * Sorting takes a bit-per-card route for ordinary hands and falls back to an insertion sort that
 * gives the same hand order.
 */
#include "engine/card.h"

#include <bit>
#include <charconv>

namespace fh {

bool CARD::setCardDetail(std::string_view pictureName) {
    // The first letter found in this order decides; the joker's name has none of them.
    if (pictureName.find('F') != std::string_view::npos) {
        card_type = CardType::F;
    } else if (pictureName.find('K') != std::string_view::npos) {
        card_type = CardType::K;
    } else if (pictureName.find('S') != std::string_view::npos) {
        card_type = CardType::S;
    } else if (pictureName.find('L') != std::string_view::npos) {
        card_type = CardType::L;
    } else {
        card_type = CardType::N;
    }
    // Reset before the early returns, so a refused name leaves value 0, though the suit is already
    // set.
    card_value = 0;
    if (pictureName.size() <= 2) return false;
    const std::string_view digits = pictureName.substr(2);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The digits must run to the end of the name, and 127 is the most card_value can hold: "K_13"
    // gives 13, "K_13x" is refused.
    if (error != std::errc{} || end != digits.data() + digits.size() || value < 0 || value > 127)
        return false;
    card_value = std::int8_t(value);
    return true;
}

CARD MakeCard(CardType type, int value) {
    CARD card;
    card.card_type = type;
    // The cast does not check the range: `value` must fit a signed byte.
    card.card_value = std::int8_t(value);
    return card;
}

char SuitLetter(CardType type) {
    switch (type) {
        case CardType::S:
            return 'S';
        case CardType::F:
            return 'F';
        case CardType::L:
            return 'L';
        case CardType::K:
            return 'K';
        case CardType::N:
            break;
    }
    return 'J';
}

std::string CardName(const CARD& card) {
    // The joker is tested by value before the suit is used, since a led joker may carry the trump
    // suit.
    if (card.isJoker()) return "J_15";
    std::string name(1, SuitLetter(card.card_type));
    name += '_';
    name += std::to_string(card.card_value);
    return name;
}

const std::array<std::string_view, kDeckSize>& DeckCardNames() {
    static const std::array<std::string_view, kDeckSize> names = {
        "S_4", "S_5", "S_6", "S_7", "S_8",  "S_9",  "S_10", "S_11", "S_12", "S_13", "S_14",
        "F_5", "F_6", "F_7", "F_8", "F_9",  "F_10", "F_11", "F_12", "F_13", "F_14", "L_4",
        "L_5", "L_6", "L_7", "L_8", "L_9",  "L_10", "L_11", "L_12", "L_13", "L_14", "K_5",
        "K_6", "K_7", "K_8", "K_9", "K_10", "K_11", "K_12", "K_13", "K_14", "J_15",
    };
    return names;
}

Deck MakeDeck() {
    Deck deck;
    const auto& names = DeckCardNames();
    // The result of setCardDetail is dropped, so a malformed entry in the name table would quietly
    // become a card of value 0.
    for (int i = 0; i < kDeckSize; ++i) deck[i].setCardDetail(names[i]);
    return deck;
}

namespace {

void InsertionSort(std::span<CARD> list) {
    for (std::size_t i = 1; i < list.size(); ++i) {
        // Copied first, because the shifting below overwrites this place. Equal cards keep their
        // order, as SortsBefore is strict.
        const CARD card = list[i];
        std::size_t j = i;
        for (; j > 0 && SortsBefore(card, list[j - 1]); --j) list[j] = list[j - 1];
        list[j] = card;
    }
}

}  // namespace

std::span<CARD> SortCardList1(std::span<CARD> list) {
    // Distinct cards have distinct keys (suit code, value) below 80: sorting a hand is setting
    // one bit per card and reading the bits back in order. Anything unusual takes the plain sort.
    constexpr std::size_t kMaxFast = 16;
    if (list.size() > kMaxFast) {
        InsertionSort(list);
        return list;
    }
    std::uint64_t low = 0, high = 0, clash = 0;
    std::array<CARD, kMaxFast> copy;
    std::array<std::uint8_t, 80> slot;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int value = list[i].card_value;
        const bool plain = value >= 0 && value <= 15;
        // The key is (suit code + 1) * 16 + value: S_14 gives 30, in the low word, and K_13 gives
        // 77, bit 13 of the high word. An odd value takes key 0 just to keep `slot` in bounds; its
        // clash bit discards the result.
        const int key = plain ? (int(list[i].card_type) + 1) * 16 + value : 0;
        const std::uint64_t bit = std::uint64_t(1) << (key & 63);
        const std::uint64_t lowBit = key < 64 ? bit : 0, highBit = key < 64 ? 0 : bit;
        // Gathers repeated keys and odd values without branching; one bit set here is enough for
        // the fallback.
        clash |= (low & lowBit) | (high & highBit) | std::uint64_t(!plain);
        low |= lowBit;
        high |= highBit;
        slot[key] = std::uint8_t(i);
        copy[i] = list[i];
    }
    // The list has not been written to yet, so the plain sort starts from the original cards.
    if (clash != 0) {
        InsertionSort(list);
        return list;
    }
    std::size_t out = 0;
    // Takes the lowest set bit, then clears it with b & (b - 1), so keys come out rising. Reading
    // from `copy` matters because `list` is being overwritten.
    for (std::uint64_t b = low; b != 0; b &= b - 1) list[out++] = copy[slot[std::countr_zero(b)]];
    for (std::uint64_t b = high; b != 0; b &= b - 1) list[out++] = copy[slot[64 + std::countr_zero(b)]];
    return list;
}

// `Joker` is the trump suit here. With S as trumps the jack of L counts and the jack of F does
// not; with N no jack counts, as N belongs to neither colour pair.
bool IsTrumpColoured(const CARD& card, CardType Joker) {
    if (card.isJoker() || card.card_type == Joker) return true;
    if (card.card_value != kJackValue) return false;
    return (IsRedSuit(Joker) && IsRedSuit(card.card_type)) ||
           (IsBlackSuit(Joker) && IsBlackSuit(card.card_type));
}

}  // namespace fh
