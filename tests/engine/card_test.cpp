/*
 * Checks cards from the name up to the deal: reading a name, the make-up of the deck, sorting, the
 * CardList that holds a hand, shuffling and dealing. Names such as "K_13" are the common currency:
 * tests build cards from them and turn cards back into them to compare. The CardList tests keep a
 * plain list of names beside the real list and work its masks out afresh after each change. The
 * random tests use fixed seeds, so a failure repeats.
 */
#include "engine/card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "engine/card_list.h"
#include "engine/deal_helpers.h"
#include "engine/game.h"
#include "engine/hand.h"

namespace fh {
namespace {

using testing::C;

// The value is read from the third character on, whatever the second is: "KF13" gives 13 and
// "LS10" gives 10. The letters are searched for in a fixed order, which decides the suit when a
// name holds two of them.
TEST(Card, SetCardDetailReadsSuitByLetterOrderAndValueFromThirdCharacter) {
    struct Case {
        const char* name;
        CardType type;
        int value;
    };
    const Case cases[] = {
        {"K_13", CardType::K, 13}, {"S_4", CardType::S, 4},   {"L_14", CardType::L, 14},
        {"F_11", CardType::F, 11}, {"J_15", CardType::N, 15},  // the joker has none of the letters
        {"KF13", CardType::F, 13},                             // F is looked for before K
        {"LS10", CardType::S, 10},                             // S before L
    };
    for (const Case& c : cases) {
        CARD card;
        EXPECT_TRUE(card.setCardDetail(c.name)) << c.name;
        EXPECT_EQ(card.card_type, c.type) << c.name;
        EXPECT_EQ(card.card_value, c.value) << c.name;
    }
}

TEST(Card, UnreadableNameIsReportedAndNewCardHasItsDefaults) {
    // The default suit F is a real suit, so an unset card is told by its value 0, which no deck
    // card has.
    const CARD fresh;
    EXPECT_EQ(fresh.card_type, CardType::F);
    EXPECT_EQ(fresh.card_value, 0);
    EXPECT_EQ(fresh._deckindex, -1);
    EXPECT_FALSE(fresh.isHigh);
    // No digits, a letter for digits, a letter after a digit, and a name too short to have a third
    // character: setCardDetail returns false for all four.
    for (const char* bad : {"K_", "K_x", "K_1x", "K"}) {
        CARD card;
        EXPECT_FALSE(card.setCardDetail(bad)) << bad;
    }
}

TEST(Card, DeckHoldsFortyThreeDistinctReadableCardsWithOneJoker) {
    const Deck deck = MakeDeck();
    std::set<std::string> names;
    std::array<int, 4> perSuit{};
    int jokers = 0;
    for (int i = 0; i < kDeckSize; ++i) {
        EXPECT_EQ(CardName(deck[i]), DeckCardNames()[i]);
        names.insert(CardName(deck[i]));
        // The joker is counted apart because perSuit has places for the four suits alone; its type
        // N must not be used as an index there.
        if (deck[i].card_type == CardType::N) {
            ++jokers;
            EXPECT_EQ(deck[i].card_value, kJokerValue);
        } else {
            ++perSuit[int(deck[i].card_type)];
            EXPECT_GE(deck[i].card_value, 4);
            EXPECT_LE(deck[i].card_value, kAceValue);
        }
    }
    // A set drops repeats, so 43 names in it mean that no card occurs twice.
    EXPECT_EQ(names.size(), std::size_t(kDeckSize));
    EXPECT_EQ(jokers, 1);
    // S and L run from 4 to 14, eleven cards, while F and K have one fewer. With the joker that
    // makes 11 + 10 + 11 + 10 + 1 = 43.
    EXPECT_EQ(perSuit, (std::array<int, 4>{11, 10, 11, 10}));  // S, F, L, K
}

TEST(Card, SortPutsJokerFirstThenSuitsByCodeEachRising) {
    // The suit counts before the value: S_14 has to come before F_10, although it is higher.
    std::vector<CARD> hand = testing::Cards({"K_11", "S_14", "J_15", "F_10", "S_5"});
    SortCardList1(hand);
    std::vector<std::string> names;
    for (const CARD& c : hand) names.push_back(CardName(c));
    EXPECT_EQ(names, (std::vector<std::string>{"J_15", "S_5", "S_14", "F_10", "K_11"}));
}

// A card struck from a CardList leaves a gap and the others keep their positions. An index counts
// held cards, while a position is a fixed place, so the two part after the first strike.
TEST(CardList, HeldCardsKeepTheirPositionsAndOrderThroughStrikesAndSort) {
    // Rebuilds the list's masks from held() and at() alone and compares them with those the list
    // keeps, so a mask that was not updated by a push, strike or sort shows up at once.
    const auto check = [](const CardList& list, const std::vector<std::string>& expected) {
        std::vector<std::string> names;
        for (const CARD& c : list) names.push_back(CardName(c));
        EXPECT_EQ(names, expected);
        ASSERT_EQ(list.size(), int(expected.size()));
        // operator[] takes the index among the held cards, unlike at(), which takes a position.
        for (int i = 0; i < list.size(); ++i) EXPECT_EQ(CardName(list[i]), expected[i]);
        for (CardType suit : {CardType::N, CardType::S, CardType::F, CardType::L, CardType::K}) {
            std::uint32_t mask = 0;
            for (int p = 0; p < CardList::kCapacity; ++p)
                if ((list.held() >> p) & 1u) mask |= std::uint32_t(list.at(p).card_type == suit) << p;
            // Bit p is set when position p is held and its card has this suit; a struck card must
            // leave no bit behind.
            EXPECT_EQ(list.suitMask(suit), mask) << int(suit);
        }
        // Deck cards: the keys and the positions by value describe the held cards, and each is
        // found where it is.
        ASSERT_TRUE(list.keyed());
        // One bit for each held card, numbered by DeckKey; the 43 cards of the deck fit in 64
        // bits.
        std::uint64_t keys = 0;
        // Sixteen places cover the values up to the joker's 15.
        std::array<std::uint32_t, 16> byValue{};
        for (int p = 0; p < CardList::kCapacity; ++p) {
            if (((list.held() >> p) & 1u) == 0) continue;
            keys |= std::uint64_t(1) << DeckKey(list.at(p).card_type, list.at(p).card_value);
            byValue[list.at(p).card_value] |= 1u << p;
            EXPECT_EQ(list.find(list.at(p)), p);
        }
        EXPECT_EQ(list.keys(), keys);
        for (int v = 0; v < 16; ++v) EXPECT_EQ(list.valueAt(v), byValue[v]) << v;
    };
    Random random(2);
    Deck deck = MakeDeck();
    for (int round = 0; round < 200; ++round) {
        // The deck is not put back in order between rounds, so each round shuffles the result of
        // the one before.
        ShuffleList(std::span<CARD>(deck), random);
        CardList list;
        std::vector<std::string> expected;
        for (int i = 0; i < CardList::kCapacity; ++i) {
            list.push_back(deck[i]);
            expected.push_back(CardName(deck[i]));
        }
        check(list, expected);
        list.sort();
        // The names are turned back into cards to be compared, since as text "S_14" would come
        // before "S_5".
        std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
            return SortsBefore(testing::C(a), testing::C(b));
        });
        check(list, expected);
        bool pushedAgain = false;
        while (!list.empty()) {
            const int i = random.Range(0, list.size());
            // erase takes a position, not an index. With positions 0, 1 and 2 filled and 1 struck,
            // index 1 stands for position 2.
            const int position = list.PositionOf(i);
            // A copy, not a reference: the card is looked up and perhaps pushed again after its
            // place has been struck.
            const CARD gone = list[i];
            list.erase(position);
            expected.erase(expected.begin() + i);
            EXPECT_EQ(list.find(gone), -1);
            check(list, expected);
            // The flag lets this happen once per round. Without it the push would take the list
            // from 5 to 6, the next strike back to 5, and the loop would not end.
            if (list.size() == 5 &&
                !pushedAgain) {  // a card added after strikes goes after the last one held
                pushedAgain = true;
                list.push_back(gone);
                expected.push_back(CardName(gone));
                check(list, expected);
            }
        }
    }
}

// A list is keyed while its cards are distinct and all belong to the deck. One repeat or one
// foreign card ends that for the whole list, but find still has to work.
TEST(CardList, OnlyDistinctDeckCardsAreKeyedAndAnyListFindsItsCards) {
    struct Case {
        const char* why;
        std::vector<std::string> cards;
        bool keyed;
    };
    const Case cases[] = {
        {"a dealt hand", {"J_15", "S_4", "F_5", "K_14"}, true},
        {"a kitty card out of order", {"S_9", "S_12", "F_6", "S_5"}, true},
        {"a card twice", {"S_9", "F_6", "S_9"}, false},
        {"a value off the deck", {"S_9", "S_3"}, false},
        {"a face the deck lacks", {"F_4", "S_9"}, false},
        {"a value past the joker's", {"S_9", "K_16"}, false},
    };
    for (const Case& c : cases) {
        std::vector<CARD> cards;
        for (const std::string& name : c.cards) cards.push_back(C(name));
        // The same cards are put in by both ways of filling a list, one at a time and all at once,
        // and both must agree on keyed().
        CardList added, dealt;
        for (const CARD& card : cards) added.push_back(card);
        dealt.assignInHandOrder(cards, 0);
        for (const CardList* list : {&added, &dealt}) {
            EXPECT_EQ(list->keyed(), c.keyed) << c.why;
            // Compares the card found and not its position, since a card held twice may be found
            // at either place.
            for (const CARD& card : cards) EXPECT_TRUE(SameCard(list->at(list->find(card)), card)) << c.why;
            EXPECT_EQ(list->find(C("L_13")), -1) << c.why;
            // 20 is 16 more than 4, and the first case holds S_4: a lookup that kept just the low
            // four bits of the value would find that card.
            EXPECT_EQ(list->find(C("S_20")), -1) << c.why;  // no value off the deck stands for another
        }
    }
}

// The suits pair up by colour, K with F and S with L. With K as trumps the jack F_11 counts but
// F_12 does not, and L_11 has the wrong colour.
TEST(Card, TrumpColouredCardsAreTrumpsJokerAndSameColourJacks) {
    EXPECT_TRUE(IsTrumpColoured(C("J_15"), CardType::N));
    EXPECT_FALSE(IsTrumpColoured(C("S_11"), CardType::N));  // no trumps: jacks are plain
    EXPECT_TRUE(IsTrumpColoured(C("K_5"), CardType::K));
    EXPECT_TRUE(IsTrumpColoured(C("F_11"), CardType::K));
    EXPECT_FALSE(IsTrumpColoured(C("L_11"), CardType::K));
    EXPECT_TRUE(IsTrumpColoured(C("S_11"), CardType::L));
    EXPECT_FALSE(IsTrumpColoured(C("F_12"), CardType::K));
}

TEST(Shuffle, OneEntryStaysAndTwoEntriesComeOutEitherWayAboutHalfTheTime) {
    Random random(3);
    std::array<int, 1> one{7};
    ShuffleList(std::span<int>(one), random);
    EXPECT_EQ(one[0], 7);

    int swapped = 0;
    constexpr int kRuns = 4000;
    for (int i = 0; i < kRuns; ++i) {
        std::array<int, 2> two{0, 1};
        ShuffleList(std::span<int>(two), random);
        // Each run starts from {0, 1}, so a 1 in front means that the two changed places.
        swapped += two[0] == 1 ? 1 : 0;
    }
    // Over 4000 fair runs the share strays by about 0.008 as a standard deviation, so 0.05 is some
    // six times that.
    EXPECT_NEAR(double(swapped) / kRuns, 0.5, 0.05);
}

TEST(Shuffle, EveryEntryIncludingTheFirstCanEndAnywhereAndNoneIsLost) {
    Random random(11);
    Deck deck = MakeDeck();
    // A copy, because the shuffles overwrite deck[0].
    const CARD first = deck[0];
    std::set<int> positions;
    for (int i = 0; i < 5000; ++i) {
        ShuffleList(std::span<CARD>(deck), random);
        for (int p = 0; p < kDeckSize; ++p)
            if (SameCard(deck[p], first)) positions.insert(p);
    }
    // 5000 shuffles over 43 places give each about 116 visits, so a place not reached points to
    // the shuffle and not to chance.
    EXPECT_EQ(positions.size(), std::size_t(kDeckSize));
    std::set<std::string> names;
    for (const CARD& c : deck) names.insert(CardName(c));
    EXPECT_EQ(names.size(), std::size_t(kDeckSize));
}

// Seat s gets deck positions 10s to 10s + 9, for example 20 to 29 for seat 2, and positions 40 to
// 42 are the kitty.
TEST(Deal, SeatsTakeTenConsecutiveDeckPositionsAndOnlyTheUsersCardsAreMarkedAsTheirs) {
    const Deck deck = MakeDeck();
    const Hand hand(deck, 0);
    for (int seat = 0; seat < 4; ++seat) {
        ASSERT_EQ(hand.player_cards(seat).size(), 10);
        // Sets are compared because the hand is sorted after the deal and no longer in deck order.
        std::set<std::string> expected, got;
        for (int p = 10 * seat; p < 10 * seat + 10; ++p) expected.insert(CardName(deck[p]));
        for (const CARD& c : hand.player_cards(seat)) {
            got.insert(CardName(c));
            // Despite its name the field holds no place in the deck here: it is 0 on all of the
            // user's cards and -1 on the robots'.
            EXPECT_EQ(c._deckindex, seat == 0 ? 0 : -1);
        }
        EXPECT_EQ(got, expected);
        const auto& cards = hand.player_cards(seat);
        EXPECT_TRUE(std::is_sorted(cards.begin(), cards.end(), SortsBefore));
    }
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(SameCard(hand.kitty()[k], deck[40 + k]));
}

TEST(Deal, FirstBidderStartsAtSeatZeroAndGoesRoundTheTable) {
    // Starting from -1, the first deal moves the bidder on to seat 0; the fifth wraps from 3 back
    // to 0.
    Game game(MakeDeck(), -1);
    std::vector<int> bidders;
    for (int deal = 0; deal < 5; ++deal) {
        ASSERT_TRUE(game.DealUnshuffled());
        // The game picks the first bidder and the hand has to open its auction with that same
        // seat.
        EXPECT_EQ(game.hand().First_Turn(), game.Bidder_Turn());
        bidders.push_back(game.Bidder_Turn());
        // Everybody passes: the redeal moves the first bidder on as well.
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(game.Apply(Move::MakeBid(game.hand().SeatToAct(), kPass)).ok());
        // Confirms that the four passes ended the hand before the next deal is asked for.
        ASSERT_EQ(game.hand().phase(), Phase::Redeal);
    }
    EXPECT_EQ(bidders, (std::vector<int>{0, 1, 2, 3, 0}));
}

}  // namespace
}  // namespace fh
