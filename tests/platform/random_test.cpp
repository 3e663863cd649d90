/*
 * Draws from seeded Random generators and checks the bounds, the coverage and the repeatability of
 * the integer and real draws.
 */
#include "platform/random.h"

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
    // A range of no width gives back its lower bound.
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

}  // namespace fh
