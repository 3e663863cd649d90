#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>

#include "engine/card.h"

namespace fh {

// Set bits of a mask, without relying on a popcount instruction in the baseline target.
inline int CountBits(std::uint32_t x) {
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return int((x * 0x01010101u) >> 24);
}

// Every card of the deck (values 4 to 15 in each suit code) has its own key below 60, in hand
// order: suit code * 12 + value - 4, the suit code being CardType + 1.
inline constexpr int kKeysPerSuit = 12;
inline constexpr int kDeckKeys = 5 * kKeysPerSuit;
constexpr int DeckKey(CardType suit, int value) {
    return (int(suit) + 1) * kKeysPerSuit + value - 4;
}

// A card as the deck has it: its face is the one its key stands for, and it is not marked.
bool IsDeckCard(const CARD& card);

// A list of cards with a fixed capacity kept inline: a trick or a record never allocates.
template <int Capacity>
class CardArray {
public:
    CardArray() = default;
    CardArray(std::initializer_list<CARD> cards) {
        for (const CARD& c : cards) push_back(c);
    }

    int size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }

    CARD& operator[](int i) { return cards_[i]; }
    const CARD& operator[](int i) const { return cards_[i]; }
    CARD* begin() { return cards_.data(); }
    CARD* end() { return cards_.data() + size_; }
    const CARD* begin() const { return cards_.data(); }
    const CARD* end() const { return cards_.data() + size_; }

    operator std::span<const CARD>() const { return {cards_.data(), std::size_t(size_)}; }

    void push_back(const CARD& card) {
        assert(size_ < Capacity);
        CopyCard(cards_[size_++], card);
    }

private:
    std::array<CARD, Capacity> cards_{};
    std::int8_t size_ = 0;
};

// A seat's hand record: ten dealt cards, thirteen for the contractor while it holds the kitty.
//
// Every card keeps the position it was put at (the dealt cards 0-9 in hand order, the kitty after
// them); a card played or put away is struck off. So held order, which the robots read ("the last
// card of the suit"), is position order, and nothing moves when a card leaves. Where each suit
// sits is kept as bit masks of positions, so that the questions asked at every card played (does
// it hold the led suit, which cards may it play) cost nothing. The faces are kept too, as deck
// keys and positions by value: a hand's lowest or highest card of a suit takes no search, in
// whatever order the kitty's cards came.
class CardList {
public:
    static constexpr int kCapacity = 13;

    // Visits the held cards in held order.
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CARD;
        using difference_type = std::ptrdiff_t;
        using pointer = const CARD*;
        using reference = const CARD&;

        Iterator() = default;
        Iterator(const CARD* cards, std::uint32_t left) : cards_(cards), left_(left) {}
        const CARD& operator*() const { return cards_[std::countr_zero(left_) & 15]; }
        const CARD* operator->() const { return &**this; }
        Iterator& operator++() {
            left_ &= left_ - 1;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return left_ == other.left_; }

    private:
        const CARD* cards_ = nullptr;
        std::uint32_t left_ = 0;
    };

    CardList() = default;
    CardList(std::initializer_list<CARD> cards) {
        assign(std::span<const CARD>(cards.begin(), cards.size()));
    }

    int size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Iterator begin() const { return {cards_.data(), held_}; }
    Iterator end() const { return {cards_.data(), 0}; }
    // The i-th held card (counting from 0 in held order).
    const CARD& operator[](int i) const { return cards_[PositionOf(i) & 15]; }
    const CARD& back() const { return cards_[(31 - std::countl_zero(held_)) & 15]; }

    // Each suit is held in rising value (true of every dealt hand; a kitty card kept out of its
    // place makes it false): the lowest and highest card of a suit are then its first and last.
    bool ordered() const { return ordered_; }

    // Positions: bit p set for each held card at position p; every one is below used().
    std::uint32_t held() const { return held_; }
    int used() const { return next_; }
    std::uint32_t suitMask(CardType suit) const { return masks_[int(suit) + 1]; }
    // The cards as deck keys (DeckKey), one bit each, while the list is exactly as
    // assignInHandOrder dealt it; 0 once a card has come or gone. The auction reads dealt hands.
    std::uint64_t dealtKeys() const { return dealtKeys_; }
    // Every held card is a card of the deck, none twice: keys() and valueAt() then describe
    // the hand whatever order its cards came in.
    bool keyed() const { return !stray_; }
    // The held cards as deck keys, one bit each (meaningful while keyed()).
    std::uint64_t keys() const { return keys_; }
    // Positions of the held cards of this value, 4 to 15 (meaningful while keyed()).
    std::uint32_t valueAt(int value) const { return byValue_[value & 15]; }
    const CARD& at(int position) const { return cards_[position]; }
    // The position of the i-th held card.
    int PositionOf(int i) const {
        std::uint32_t m = held_;
        for (; i > 0; --i) m &= m - 1;
        return std::countr_zero(m);
    }

    void clear() {
        dealtKeys_ = keys_ = 0;
        byValue_ = {};
        stray_ = false;
        held_ = 0;
        masks_ = {};
        size_ = next_ = 0;
        ordered_ = true;
    }

    // Replaces the list with these cards, in this order.
    void assign(std::span<const CARD> cards) {
        clear();
        for (std::size_t i = 0; i < cards.size() && i < std::size_t(kCapacity); ++i) push_back(cards[i]);
    }

    // Replaces the list with these cards in hand order (SortCardList1), all marked as seat
    // `deckindex`'s. Every card of the deck (values 4 to 15) has its own bit in one word, in hand
    // order: the sort is setting one bit per card and reading the bits back.
    void assignInHandOrder(std::span<const CARD> cards, int deckindex);

    // Marks every card as belonging to seat `deckindex` (the deal: 0 for the user, -1 for robots).
    void setOwner(int deckindex) {
        for (CARD& c : cards_) c._deckindex = std::int8_t(deckindex);
    }

    // Adds a card after the last one held.
    void push_back(const CARD& card) {
        if (next_ == kCapacity) Compact();
        assert(next_ < kCapacity);
        const std::uint32_t bit = 1u << next_;
        const std::uint32_t sameSuit = masks_[int(card.card_type) + 1];
        if (sameSuit != 0 && cards_[31 - std::countl_zero(sameSuit)].card_value > card.card_value)
            ordered_ = false;
        cards_[next_++] = card;
        dealtKeys_ = 0;
        held_ |= bit;
        masks_[int(card.card_type) + 1] |= std::uint16_t(bit);
        ++size_;
        const std::uint64_t key = std::uint64_t(1) << (DeckKey(card.card_type, card.card_value) & 63);
        stray_ = stray_ || !IsDeckCard(card) || (keys_ & key) != 0;
        keys_ |= key;
        byValue_[card.card_value & 15] |= std::uint16_t(bit);
    }

    // Strikes off the card at a position.
    void erase(int position) {
        const std::uint32_t keep = ~(1u << position);
        const CARD& card = cards_[position];
        dealtKeys_ = 0;
        held_ &= keep;
        masks_[int(card.card_type) + 1] &= std::uint16_t(keep);
        keys_ &= ~(std::uint64_t(1) << (DeckKey(card.card_type, card.card_value) & 63));
        byValue_[card.card_value & 15] &= std::uint16_t(keep);
        --size_;
    }

    // Position of the same physical card, or -1.
    int find(const CARD& card) const {
        const CardType suit = card.isJoker() ? CardType::N : card.card_type;
        // A list of deck cards holds one card of a face: its value's positions in its suit.
        if (keyed()) {
            const bool deckValue = (card.card_value & ~15) == 0;
            const std::uint32_t at = deckValue ? valueAt(card.card_value) & suitMask(suit) : 0u;
            return std::countr_zero(at | 0x10000u) | -int(at == 0);
        }
        // The whole suit is read, not left at the match: where the card sits is anybody's guess.
        std::uint32_t matches = 0;
        for (std::uint32_t m = suitMask(suit); m != 0; m &= m - 1) {
            const int position = std::countr_zero(m);
            matches |= std::uint32_t(cards_[position].card_value == card.card_value) << position;
        }
        return std::countr_zero(matches | 0x10000u) | -int(matches == 0);
    }

    // Into hand order (SortCardList1).
    void sort() {
        std::array<CARD, kCapacity> cards;
        int n = 0;
        for (const CARD& c : *this) cards[n++] = c;
        SortCardList1(std::span<CARD>(cards.data(), std::size_t(n)));
        assign(std::span<const CARD>(cards.data(), std::size_t(n)));
    }

private:
    // Closes the gaps left by struck-off cards, keeping held order.
    void Compact() {
        std::array<CARD, kCapacity> cards;
        int n = 0;
        for (const CARD& c : *this) cards[n++] = c;
        assign(std::span<const CARD>(cards.data(), std::size_t(n)));
    }

    std::array<CARD, 16> cards_{};  // a power of two, so that any bit index stays inside
    std::uint64_t dealtKeys_ = 0;
    std::uint64_t keys_ = 0;
    std::array<std::uint16_t, 16> byValue_{};  // positions by card value
    std::array<std::uint16_t, 5> masks_{};
    std::uint16_t held_ = 0;
    std::int8_t size_ = 0;
    std::int8_t next_ = 0;  // the position the next card added takes
    bool ordered_ = true;
    bool stray_ = false;  // a card off the deck, or one held twice
};

inline CardList& SortCardList1(CardList& hand) {
    hand.sort();
    return hand;
}

}  // namespace fh
