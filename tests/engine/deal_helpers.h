#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "engine/card.h"
#include "engine/card_list.h"

namespace fh::testing {

inline CARD C(std::string_view name) {
    CARD card;
    EXPECT_TRUE(card.setCardDetail(name)) << name;
    return card;
}

inline std::vector<CARD> Cards(std::initializer_list<std::string_view> names) {
    std::vector<CARD> cards;
    for (std::string_view n : names) cards.push_back(C(n));
    return cards;
}

// A hand record holding the named cards in this order.
inline CardList HandOf(std::initializer_list<std::string_view> names) {
    CardList hand;
    for (std::string_view n : names) hand.push_back(C(n));
    return hand;
}

// A card already played by a seat, as it sits in a trick.
inline CARD Played(std::string_view name, int seat) {
    CARD card = C(name);
    card._deckindex = std::int8_t(seat);
    return card;
}

// A deck whose deal gives each seat the named cards (seat s takes positions 10s..10s+9) and the
// named kitty cards at positions 40, 41, 42; every slot not named is filled from the cards left,
// in the order of DeckCardNames().
inline Deck DeckWith(const std::array<std::vector<std::string_view>, 4>& seats,
                     const std::vector<std::string_view>& kitty = {}) {
    std::array<std::string_view, kDeckSize> slots{};
    std::vector<std::string_view> used;
    for (int s = 0; s < 4; ++s) {
        EXPECT_LE(seats[s].size(), 10u);
        for (std::size_t i = 0; i < seats[s].size(); ++i) slots[10 * s + i] = seats[s][i];
        used.insert(used.end(), seats[s].begin(), seats[s].end());
    }
    for (std::size_t i = 0; i < kitty.size(); ++i) slots[kDealtCards + i] = kitty[i];
    used.insert(used.end(), kitty.begin(), kitty.end());
    std::vector<std::string_view> left;
    for (std::string_view n : DeckCardNames())
        if (std::find(used.begin(), used.end(), n) == used.end()) left.push_back(n);
    EXPECT_EQ(used.size() + left.size(), std::size_t(kDeckSize)) << "a card named twice or unknown";
    std::size_t next = 0;
    for (auto& slot : slots)
        if (slot.empty() && next < left.size()) slot = left[next++];
    Deck deck;
    for (int i = 0; i < kDeckSize; ++i) deck[i] = C(slots[i]);
    return deck;
}

// Rotates a four-seat layout so that what seat 0 holds goes to seat `offset`, and so on.
inline std::array<std::vector<std::string_view>, 4> Rotated(
    const std::array<std::vector<std::string_view>, 4>& seats, int offset) {
    std::array<std::vector<std::string_view>, 4> out;
    for (int s = 0; s < 4; ++s) out[(s + offset) % 4] = seats[s];
    return out;
}

}  // namespace fh::testing
