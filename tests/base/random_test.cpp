#include "base/random.h"

#include <gtest/gtest.h>

#include <set>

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
// giving exactly its numbers, and the draws built on them.
TEST(Random, TheEngineGivesTheStandardSequence) {
    Mt19937_64 standardSeed;
    for (int i = 1; i < 10000; ++i) standardSeed();
    EXPECT_EQ(standardSeed(), 9981545732273789042ull);  // the standard's check value
    for (std::uint64_t seed : {0ull, 1ull, 42ull, 0xFFFFFFFFFFFFFFFFull}) {
        Mt19937_64 ours(seed);
        std::mt19937_64 theirs(seed);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(ours(), theirs()) << "seed " << seed << ", draw " << i;
        Random random(seed);
        std::mt19937_64 reference(seed);
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(random.Range(0, 43 - i % 43),
                      std::uniform_int_distribution<int>(0, 42 - i % 43)(reference));
    }
}

}  // namespace fh
