#include "engine/card_list.h"

#include <array>
#include <bit>

namespace fh {

namespace {

// The card of each deck key (suit code * 12 + value - 4), in hand order, as one word. The four
// keys past the last suit get a card whose own key is elsewhere, so that no card reads as one.
constexpr std::array<std::uint32_t, 64> MakeCardsOfKeys() {
    std::array<std::uint32_t, 64> words{};
    for (int key = 0; key < kDeckKeys; ++key) {
        CARD card;
        card.card_type = CardType(key / kKeysPerSuit - 1);
        card.card_value = std::int8_t(key % kKeysPerSuit + 4);
        card._deckindex = 0;
        words[key] = std::bit_cast<std::uint32_t>(card);
    }
    return words;
}
constexpr std::array<std::uint32_t, 64> kCardOfKey = MakeCardsOfKeys();

// The bits of a card word that are the seat holding it; the rest is the face and the mark.
constexpr std::uint32_t SeatBits(int deckindex) {
    CARD seatOnly{0, CardType(0), false, std::int8_t(deckindex)};
    return std::bit_cast<std::uint32_t>(seatOnly);
}
constexpr std::uint32_t kFaceBits = ~SeatBits(-1);

// One count per suit code, a byte each, to add up a hand's suits as its keys are read.
constexpr std::array<std::uint64_t, 64> MakeSuitUnits() {
    std::array<std::uint64_t, 64> units{};
    for (int key = 0; key < kDeckKeys; ++key) units[key] = std::uint64_t(1) << (8 * (key / kKeysPerSuit));
    return units;
}
constexpr std::array<std::uint64_t, 64> kSuitUnit = MakeSuitUnits();

// The keys of the 43 cards: 4 to ace in S and L, 5 to ace in F and K, and the joker.
constexpr std::uint64_t MakeDeckKeys() {
    std::uint64_t keys = std::uint64_t(1) << DeckKey(CardType::N, kJokerValue);
    for (CardType suit : {CardType::S, CardType::F, CardType::L, CardType::K}) {
        const int lowest = suit == CardType::F || suit == CardType::K ? 5 : 4;
        for (int value = lowest; value <= kAceValue; ++value)
            keys |= std::uint64_t(1) << DeckKey(suit, value);
    }
    return keys;
}
constexpr std::uint64_t kDeckKeyMask = MakeDeckKeys();

}  // namespace

bool IsDeckCard(const CARD& card) {
    const int key = DeckKey(card.card_type, card.card_value) & 63;
    return ((std::bit_cast<std::uint32_t>(card) ^ kCardOfKey[key]) & kFaceBits) == 0 &&
           ((kDeckKeyMask >> key) & 1u) != 0;
}

void CardList::assignInHandOrder(std::span<const CARD> cards, int deckindex) {
    const int n = int(cards.size());
    // A card is a deck card when the card of its key is itself and the deck has that key (a
    // marked card or a face off the deck is not); a card named twice sets its bit twice. Either
    // takes the plain way below.
    std::uint32_t stray = n > kCapacity ? 1u : 0u;
    std::uint64_t keys = 0, twice = 0;
    for (const CARD& c : cards) {
        const int key = DeckKey(c.card_type, c.card_value) & 63;
        stray |= (std::bit_cast<std::uint32_t>(c) ^ kCardOfKey[key]) & kFaceBits;
        const std::uint64_t bit = std::uint64_t(1) << key;
        twice |= keys & bit;
        keys |= bit;
    }
    if ((stray | twice | (keys & ~kDeckKeyMask)) != 0) {
        assign(cards);
        sort();
        setOwner(deckindex);
        return;
    }
    // Every suit code owns a run of twelve keys, so reading the bits back gives hand order, and
    // each suit's positions are one run as long as its count of keys.
    const std::uint32_t seat = SeatBits(deckindex);
    std::uint64_t perSuit = 0;
    byValue_ = {};
    int i = 0;
    for (std::uint64_t m = keys; m != 0; m &= m - 1, ++i) {
        const int key = std::countr_zero(m);
        const CARD card = std::bit_cast<CARD>(kCardOfKey[key] | seat);
        CopyCard(cards_[i], card);
        perSuit += kSuitUnit[key];
        byValue_[card.card_value & 15] |= std::uint16_t(1u << i);
    }
    int start = 0;
    for (int code = 0; code < 5; ++code) {
        const int count = int((perSuit >> (8 * code)) & 0xFF);
        masks_[code] = std::uint16_t(((1u << count) - 1) << start);
        start += count;
    }
    size_ = next_ = std::int8_t(n);
    held_ = std::uint16_t((1u << n) - 1);
    ordered_ = true;
    dealtKeys_ = keys_ = keys;
    stray_ = false;
}

}  // namespace fh
