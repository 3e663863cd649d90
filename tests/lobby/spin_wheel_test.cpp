// The wheel's rules: the segment under the pointer, the curve, and a stop on the drawn segment.
#include "lobby/spin_wheel.h"

#include <gtest/gtest.h>

namespace fh::test {

TEST(SpinWheelRules, TheSegmentUnderThePointerRunsFromMinus22To23DegreesOfItsCentre) {
    // Segments are 45 degrees wide and change at 23 + 45k: 22.9 is still 0, 23 is 1, 68 is 2.
    // Segment 0 wraps past the full circle, so it begins again at 338, which is 23 + 7 * 45.
    const std::pair<double, int> cases[] = {{0, 0},  {22.9, 0}, {23, 1},    {44.9, 1}, {67.9, 1},
                                            {68, 2}, {315, 7},  {337.9, 7}, {338, 0},  {359.9, 0}};
    for (auto [z, k] : cases) EXPECT_EQ(SegmentAt(z), k) << z;
}

TEST(SpinWheelRules, TheCurveStartsAtZeroAndEndsExactlyAtOne) {
    EXPECT_EQ(SpinCurve(0), 0);
    EXPECT_EQ(SpinCurve(1), 1);
    // 0.0625 is 0.5 to the fourth power, so half the time covers 15/16 of the way.
    EXPECT_DOUBLE_EQ(SpinCurve(0.5), 1 - 0.0625);
    EXPECT_EQ(NormalAngle(-45), 315);
    EXPECT_EQ(NormalAngle(720 + 90), 90);
}

TEST(SpinWheelRules, EverySpinStopsOnTheSegmentItDrewWhateverTheFrames) {
    for (double frame : {1.0 / 60, 0.25})
        for (int turns = 30; turns <= 34; ++turns)
            for (int segment = 0; segment < 8; ++segment)
                EXPECT_EQ(SegmentAt(SpinStopAngle(turns, segment, frame)), segment)
                    << turns << " turns, segment " << segment << ", frames of " << frame;
}

TEST(SpinWheelRules, ARunLastsItsLengthOverTheSpeedAndTurnsTheWholeAngleOnlyAtItsEnd) {
    // Thirty turns plus three segments of 45 degrees make 10800 + 135 = 10935 degrees. The length
    // used for the time counts 4 per turn: 120 / 20 = 6 seconds, and 136 / 20 = 6.8 for 34 turns
    // below.
    SpinRun run(30, 3, 45);
    EXPECT_DOUBLE_EQ(run.Seconds(20), 6.0);
    // Below zero, so that the first angle passes the strict comparison even when it is 0.
    double last = -1;
    int frames = 0;
    while (run.Running()) {
        EXPECT_GT(run.Angle(), last);  // always turning forwards
        EXPECT_LE(run.Angle(), 360.0 * 30 + 135);
        last = run.Angle();
        run.Advance(1.0 / 60, 20);
        ++frames;
    }
    EXPECT_NEAR(frames, 360, 1);  // six seconds of frames, give or take the sum's rounding
    // The whole turns are dropped here: 3 * 45.
    EXPECT_EQ(run.StopAngle(), 135);
    EXPECT_DOUBLE_EQ(SpinRun(34, 0, 45).Seconds(20), 6.8);
}

TEST(SpinWheelRules, ThePrizeListsAreTheWheelsEightAmounts) {
    EXPECT_EQ(kDailyPrize, (std::array<int, 8>{1000, 2000, 500, 5000, 1500, 10000, 750, 3000}));
    EXPECT_EQ(kWeelPrize, (std::array<int, 8>{250, 500, 100, 1000, 300, 2000, 200, 750}));
}

}  // namespace fh::test
