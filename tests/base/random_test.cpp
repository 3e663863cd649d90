#include "base/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace fh {

TEST(Random, IntegerDrawsStayInHalfOpenRangeAndCoverIt) {
    Random r(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = r.Range(3, 7);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 7);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(r.Range(5, 5), 5);
}

TEST(Random, RealDrawsStayInClosedRangeAndSameSeedRepeats) {
    Random a(42), b(42);
    for (int i = 0; i < 1000; ++i) {
        float v = a.Range(0.5f, 1.0f);
        ASSERT_GE(v, 0.5f);
        ASSERT_LE(v, 1.0f);
        ASSERT_EQ(v, b.Range(0.5f, 1.0f));
    }
}

// Seeded deals in tests and saved games were made by std::mt19937_64: the game's engine must keep
// giving exactly its numbers.
TEST(Random, TheEngineGivesTheStandardSequence) {
    Mt19937_64 standardSeed;
    for (int i = 1; i < 10000; ++i) standardSeed();
    EXPECT_EQ(standardSeed(), 9981545732273789042ull);  // the standard's check value
    for (std::uint64_t seed : {0ull, 1ull, 42ull, 0xFFFFFFFFFFFFFFFFull}) {
        Mt19937_64 ours(seed);
        std::mt19937_64 theirs(seed);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(ours(), theirs()) << "seed " << seed << ", draw " << i;
    }
}

// The draws a seed gives, worked out by hand from the engine's outputs for seed 7
// (floor(output * n / 2^64), redrawn below 2^64 mod n): the same on every standard library.
TEST(Random, RangeDrawsArePinnedForASeed) {
    Random deck(7);
    std::vector<int> draws;
    for (int i = 0; i < 8; ++i) draws.push_back(deck.Range(0, 43));
    EXPECT_EQ(draws, (std::vector<int>{32, 40, 5, 38, 6, 2, 35, 38}));

    Random mixed(7);
    EXPECT_EQ(mixed.Range(0, 43), 32);
    EXPECT_EQ(mixed.Range(5, 15), 14);
    EXPECT_EQ(mixed.Range(-3, 3), -3);
    EXPECT_EQ(mixed.Range(0, 2), 1);
    EXPECT_EQ(mixed.Range(INT32_MIN, INT32_MAX), -1540726905);  // the widest range an int allows
    EXPECT_EQ(mixed.Range(0, 1000000007), 55093158);
}

}  // namespace fh
