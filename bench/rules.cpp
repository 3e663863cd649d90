// Speed of the pure rules: whole robot hands, single robot decisions, and the reference loop
// (the cheapest full hand one can write) to read the hands-per-second figure against.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "engine/hand.h"
#include "robots/robot_bid.h"
#include "robots/robot_move.h"
#include "robots/robot_play.h"
#include "robots/simulate.h"

namespace fh {
namespace {

// Deal to score, robots in all four seats; redeals count as hands, as in `simulate`.
void BM_HandsDealToScore(benchmark::State& state) {
    Random random(1);
    Deck deck = MakeDeck();
    int bidder = -1;
    for (auto _ : state) {
        ShuffleList(std::span<CARD>(deck), random);
        bidder = NextBidder(bidder);
        Hand hand(deck, bidder);
        PlayOutWithRobots(hand, random);
        benchmark::DoNotOptimize(hand.score());
    }
    state.SetItemsProcessed(state.iterations());
}
// The median of five: a burst of load on the shared host weighs on one of them, not on the figure.
BENCHMARK(BM_HandsDealToScore)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

// Positions to decide from, gathered by playing seeded hands: auction turns and card turns. Few
// enough to stay in cache, as the hand in play does at the table.
constexpr std::size_t kPositions = 64;
struct Positions {
    std::vector<Hand> bids;
    std::vector<Hand> cards;
};

const Positions& Gathered() {
    static const Positions positions = [] {
        Positions p;
        Random random(2);
        Deck deck = MakeDeck();
        int bidder = -1;
        while (p.bids.size() < kPositions || p.cards.size() < kPositions) {
            ShuffleList(std::span<CARD>(deck), random);
            bidder = NextBidder(bidder);
            Hand hand(deck, bidder);
            while (!hand.over()) {
                if (hand.phase() == Phase::Auction && p.bids.size() < kPositions) p.bids.push_back(hand);
                if (hand.phase() == Phase::Play && p.cards.size() < kPositions) p.cards.push_back(hand);
                hand.Apply(ChooseRobotMove(hand, random));
            }
        }
        return p;
    }();
    return positions;
}

void BM_RobotBidDecision(benchmark::State& state) {
    const auto& hands = Gathered().bids;
    std::size_t i = 0;
    for (auto _ : state) {
        const Hand& hand = hands[i++ % kPositions];
        benchmark::DoNotOptimize(RoboSelectBid(hand, hand.SeatToAct()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RobotBidDecision)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RobotCardDecision(benchmark::State& state) {
    const auto& hands = Gathered().cards;
    Random random(3);
    std::size_t i = 0;
    for (auto _ : state) {
        const Hand& hand = hands[i++ % kPositions];
        benchmark::DoNotOptimize(RobotChooseCard(hand, hand.SeatToAct(), random));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RobotCardDecision)->Repetitions(5)->ReportAggregatesOnly(true);

// ---------------------------------------------------------------------------------------------
// The reference: the cheapest full hand. Deal from the shuffled deck, a fixed contract (seat 0,
// six of K), the kitty to the contractor, its first three cards away, ten tricks with the joker
// and both bowers on top of the trumps, every seat playing its lowest legal card, the score.

struct RefCard {
    std::uint8_t suit;  // 0 S, 1 F, 2 L, 3 K, 4 joker
    std::uint8_t rank;
};

constexpr std::uint8_t kTrump = 3;      // K
constexpr std::uint8_t kLeftBower = 1;  // F, the same colour

// Trick strength: joker, right bower, left bower, trumps, then the led suit; 0 cannot win.
int Strength(RefCard c, std::uint8_t led) {
    if (c.suit == 4) return 100;
    if (c.rank == 11 && c.suit == kTrump) return 99;
    if (c.rank == 11 && c.suit == kLeftBower) return 98;
    if (c.suit == kTrump) return 50 + c.rank;
    return c.suit == led ? c.rank : 0;
}

class ReferenceTable {
public:
    ReferenceTable() {
        const Deck cards = MakeDeck();
        for (int i = 0; i < kDeckSize; ++i)
            deck_[i] = {cards[i].isJoker() ? std::uint8_t(4) : std::uint8_t(cards[i].card_type),
                        std::uint8_t(cards[i].card_value)};
    }

    // One hand; returns US's score so that nothing is optimised away.
    int PlayHand(Random& random) {
        ShuffleList(std::span<RefCard>(deck_), random);
        std::array<std::array<RefCard, 13>, 4> hands;
        std::array<int, 4> counts{10, 10, 10, 10};
        for (int p = 0; p < kDealtCards; ++p) hands[p / 10][p % 10] = deck_[p];
        for (int k = 0; k < 3; ++k) hands[0][10 + k] = deck_[kDealtCards + k];
        for (int k = 0; k < 10; ++k) hands[0][k] = hands[0][k + 3];  // three discards
        int leader = 0, usTricks = 0;
        for (int trick = 0; trick < 10; ++trick) {
            std::uint8_t led = 0;
            int bestSeat = -1, best = -1;
            for (int k = 0; k < 4; ++k) {
                const int seat = (leader + k) & 3;
                auto& h = hands[seat];
                int pick = -1;
                bool follows = false;
                for (int i = 0; i < counts[seat]; ++i) {
                    const bool same = k > 0 && h[i].suit == led;
                    if (same && !follows) {
                        follows = true;
                        pick = i;
                    } else if (same == follows && (pick < 0 || h[i].rank < h[pick].rank)) {
                        pick = i;
                    }
                }
                const RefCard card = h[pick];
                h[pick] = h[--counts[seat]];
                if (k == 0) led = card.suit;
                const int s = Strength(card, led);
                if (s > best) {
                    best = s;
                    bestSeat = seat;
                }
            }
            leader = bestSeat;
            usTricks += (bestSeat & 1) == 0 ? 1 : 0;
        }
        return usTricks >= 6 ? 40 : -40;
    }

private:
    std::array<RefCard, kDeckSize> deck_{};
};

void BM_ReferenceHand(benchmark::State& state) {
    Random random(1);
    ReferenceTable table;
    for (auto _ : state) benchmark::DoNotOptimize(table.PlayHand(random));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferenceHand)->MinTime(2.0);

// The budget's ratio, read in one run: blocks of engine hands and reference hands alternate, so
// that the load of a shared machine weighs on both alike.
void BM_RatioToReference(benchmark::State& state) {
    constexpr int kBlock = 256;
    Random engineRandom(1), referenceRandom(1);
    Deck deck = MakeDeck();
    int bidder = -1;
    ReferenceTable reference;
    double engineSeconds = 0, referenceSeconds = 0;
    std::int64_t hands = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBlock; ++i) {
            ShuffleList(std::span<CARD>(deck), engineRandom);
            bidder = NextBidder(bidder);
            Hand hand(deck, bidder);
            PlayOutWithRobots(hand, engineRandom);
            benchmark::DoNotOptimize(hand.score());
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < kBlock; ++i) benchmark::DoNotOptimize(reference.PlayHand(referenceRandom));
        const auto t2 = Clock::now();
        engineSeconds += std::chrono::duration<double>(t1 - t0).count();
        referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
        hands += kBlock;
    }
    state.counters["engine_hands_per_s"] = double(hands) / engineSeconds;
    state.counters["reference_hands_per_s"] = double(hands) / referenceSeconds;
    state.counters["ratio"] = referenceSeconds / engineSeconds;
}
BENCHMARK(BM_RatioToReference)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace fh
