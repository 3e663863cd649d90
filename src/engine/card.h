#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/random.h"

namespace fh {

// Suit code; the value order (-1, 0, 1, 2, 3) is the order hands are sorted in.
// S with L and F with K are the two colour pairs.
enum class CardType : std::int8_t { N = -1, S = 0, F = 1, L = 2, K = 3 };

inline constexpr int kJackValue = 11;
inline constexpr int kAceValue = 14;
inline constexpr int kJokerValue = 15;

// One card. A small value type: hands, tricks and records copy it freely.
struct CARD {
    std::int8_t card_value = 0;  // pip number, 11 jack .. 14 ace, 15 the joker
    CardType card_type = CardType::F;
    bool isHigh = false;          // currently winning the trick by the simple marker rule
    std::int8_t _deckindex = -1;  // 0 for the user's cards at the deal; the seat that played it

    // Reads suit and value from a face picture's name ("K_13", "J_15"). False when the
    // name does not carry a number from its third character on (the value is then 0).
    bool setCardDetail(std::string_view pictureName);

    bool isJoker() const { return card_value == kJokerValue; }
};

// The same physical card: a led joker may have been given the trump suit, so it is known by value.
inline bool SameCard(const CARD& a, const CARD& b) {
    return (a.card_value == b.card_value) & (a.isJoker() | (a.card_type == b.card_type));
}

CARD MakeCard(CardType type, int value);

// Copies a card in one move: a card just changed in registers is otherwise stored field by field.
inline void CopyCard(CARD& to, const CARD& from) {
    std::memcpy(&to, &from, sizeof(CARD));
}

// The face picture's name: suit letter, '_', value; the joker is "J_15".
std::string CardName(const CARD& card);
char SuitLetter(CardType type);

inline constexpr int kDeckSize = 43;
inline constexpr int kDealtCards = 40;  // deck positions 40..42 are the kitty
using Deck = std::array<CARD, kDeckSize>;

// The 43 face names: 4 to ace in S and L, 5 to ace in F and K, and the joker.
const std::array<std::string_view, kDeckSize>& DeckCardNames();
// The deck in the order of DeckCardNames(), every card read with setCardDetail.
Deck MakeDeck();

// Swaps two small plain values as whole words: std::swap moves a card field by field.
template <typename T>
void SwapWhole(T& a, T& b) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::array<std::byte, sizeof(T)> held;
    std::memcpy(held.data(), &a, sizeof(T));
    std::memcpy(&a, &b, sizeof(T));
    std::memcpy(&b, held.data(), sizeof(T));
}

// Fisher-Yates from the end, the draw including the entry itself, so every order is equally likely.
template <typename T>
void ShuffleList(std::span<T> list, Random& random) {
    const int n = int(list.size());
    for (int i = n - 1; i >= 0; --i) {
        const int k = random.Range(i, n);
        SwapWhole(list[i], list[k]);
    }
}

// Hand order: by suit code (joker first, then S, F, L, K), each suit in rising value.
inline bool SortsBefore(const CARD& a, const CARD& b) {
    if (a.card_type != b.card_type) return a.card_type < b.card_type;
    return a.card_value < b.card_value;
}
std::span<CARD> SortCardList1(std::span<CARD> list);

// Trumps and the colour pair: the jacks of both suits of the trump's colour rank as bowers.
inline bool IsRedSuit(CardType t) {
    return t == CardType::S || t == CardType::L;
}
inline bool IsBlackSuit(CardType t) {
    return t == CardType::F || t == CardType::K;
}

// For tinting only: a trump-suit card, the joker, or a jack of the trumps' colour pair.
bool IsTrumpColoured(const CARD& card, CardType Joker);

}  // namespace fh
