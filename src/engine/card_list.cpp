#include "engine/card_list.h"

#include <array>

namespace fh {

namespace {

constexpr int kValues = 12;  // 4 .. 15 per suit code

// The card of each deck key (suit code * 12 + value - 4), in hand order.
constexpr std::array<CARD, 64> MakeCardsOfKeys() {
    std::array<CARD, 64> cards{};
    for (int key = 0; key < 64; ++key) {
        cards[key].card_type = CardType(key / kValues - 1);
        cards[key].card_value = std::int8_t(key % kValues + 4);
    }
    return cards;
}
constexpr std::array<CARD, 64> kCardOfKey = MakeCardsOfKeys();

}  // namespace

void CardList::assignInHandOrder(std::span<const CARD> cards, int deckindex) {
    const int n = int(cards.size());
    int odd = n > kCapacity ? 1 : 0;
    std::uint64_t keys = 0;
    for (const CARD& c : cards) {
        const int v = c.card_value;
        odd |= int(unsigned(v - 4) > 11u) | int(unsigned(int(c.card_type) + 1) > 4u) | int(c.isHigh);
        const int key = (int(c.card_type) + 1) * kValues + (v - 4);
        keys |= std::uint64_t(1) << (key & 63);
    }
    // A card named twice sets its bit once, and the bits run out before the cards.
    std::uint64_t perSuit = 0;  // cards of each suit code, one byte each
    int i = 0;
    for (; keys != 0 && i < kCapacity; keys &= keys - 1, ++i) {
        CARD card = kCardOfKey[std::countr_zero(keys)];
        card._deckindex = std::int8_t(deckindex);
        cards_[i] = card;
        perSuit += std::uint64_t(1) << (8 * (int(card.card_type) + 1));
    }
    if (odd != 0 || i != n) {  // not a hand of distinct deck cards: the plain way
        assign(cards);
        sort();
        setOwner(deckindex);
        return;
    }
    // In hand order each suit is one run of positions, as long as its count.
    int start = 0;
    for (int code = 0; code < 5; ++code) {
        const int count = int((perSuit >> (8 * code)) & 0xFF);
        masks_[code] = std::uint16_t(((1u << count) - 1) << start);
        start += count;
    }
    size_ = next_ = std::int8_t(n);
    held_ = std::uint16_t((1u << n) - 1);
    ordered_ = true;
}

}  // namespace fh
