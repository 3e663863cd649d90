/*
 * Pins down the exact output of the number formatter, the colour parser, the curve sampler and the
 * rotation effect. The first three are plain functions checked by value, down to the fallback for
 * bad input. The rotation test instead needs the runtime fixture, because the turn only happens as
 * simulated time is advanced.
 */
#include "core/helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fh {

TEST(FormatNumber, TableAndBoundaries) {
    // Positive amounts switch to lac (100,000) at 1,000,000 and to cr (10,000,000) at 10,000,000.
    // Rounding comes after the unit is chosen, so 9,999,999 prints as 100.00 lac, not 1 cr.
    // Negative amounts keep plain comma groups.
    const std::pair<double, const char*> cases[] = {
        {500, "500"},
        {50000, "50,000"},
        {999999, "999,999"},
        {1000000, "10 lac"},
        {1500000, "15.00 lac"},
        {2345678, "23.46 lac"},
        {2000000, "20 lac"},
        {9999999, "100.00 lac"},
        {10000000, "1 cr"},
        {12500000, "1.25 cr"},
        {15000000, "1.50 cr"},
        {20000000, "2 cr"},
        {-500, "-500"},
        {0, "0"},
        {1234567.0, "12.35 lac"},
        {-1234567, "-1,234,567"},
    };
    for (auto [amount, text] : cases) EXPECT_EQ(FormatNumber(amount), text) << amount;
}

// Values no balance should reach still print in the game's own forms, held at the largest amount.
TEST(FormatNumber, OddValuesAreHeldAtTheLargestAmount) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, const char*> cases[] = {
        {std::nan(""), "0"},
        {inf, "900719925.47 cr"},
        {1e19, "900719925.47 cr"},
        {kMaxChipAmount, "900719925.47 cr"},
        {-inf, "-9,007,199,254,740,991"},
        {-9223372036854775808.0, "-9,007,199,254,740,991"},
        {-1e300, "-9,007,199,254,740,991"},
        {1e15, "100000000 cr"},
    };
    for (auto [amount, text] : cases) EXPECT_EQ(FormatNumber(amount), text) << amount;
    EXPECT_EQ(PlainNumber(inf), "9007199254740991");
    EXPECT_EQ(PlainNumber(std::nan("")), "0");
}

TEST(HexToColor, ReadsFourBytesOrFallsBackToWhite) {
    EXPECT_EQ(HexToColor("FF0000FF"), (Color{1, 0, 0, 1}));
    Color tint = HexToColor("8fe6ffff");
    EXPECT_NEAR(tint.r, 0x8F / 255.f, 1e-6);
    EXPECT_NEAR(tint.g, 0xE6 / 255.f, 1e-6);
    // The last two strings have eight characters, so a length check alone would let them through.
    for (const char* bad : {"FF0000", "", "GG0000FF", "FF00 0FF"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(HexToColor(bad), (Color{1, 1, 1, 1})) << bad;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Something Wrong with parse string to Hex !!"),
                  std::string::npos);
    }
}

TEST(AddCurve, RunsFromFirstToLastPointAndRefusesTooFewPoints) {
    std::vector<Vec3> p{{0, 0, 0}, {0, 100, 0}, {100, 100, 0}, {100, 0, 0}};
    auto curve = AddCurve(p, 20);
    ASSERT_EQ(curve.size(), 20u);
    EXPECT_EQ(curve.front(), p[0]);
    EXPECT_EQ(curve.back(), p[3]);
    // A cubic Bezier gives x = 100 * (3(1-t)t² + t³), about 53.94 here. The divisor is 19 because
    // 20 samples include both ends.
    EXPECT_NEAR(curve[10].x, 53.94f, 0.05f);  // t = 10 / 19
    EXPECT_TRUE(AddCurve(p, 1).empty());
    EXPECT_TRUE(AddCurve({p[0], p[1], p[2]}, 20).empty());
}

}  // namespace fh

#include "../platform/runtime_fixture.h"
#include "core/rotate.h"

namespace fh::test {

using RotateTest = RuntimeTest;

TEST_F(RotateTest, TurnsAHundredDegreesASecondAndStaysWithinOneTurn) {
    Node* ray = scene->AddChild("ray");
    Rotate(*ray, false, false, true);
    Advance(1);
    EXPECT_NEAR(ray->rotation.z, -100, 2);
    Advance(100);
    // After 101 seconds the raw angle is about -10,100 degrees; adding 28 full turns leaves about
    // -20.
    EXPECT_GT(ray->rotation.z, -360);
    EXPECT_LE(ray->rotation.z, 0);
    EXPECT_LT(runtime->Frame(), 400);  // decorative motion does not hold a headless run to every frame
}

}  // namespace fh::test
