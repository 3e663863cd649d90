// Shrinking a player's photo to the profile's size.
#include <gtest/gtest.h>

#include "platform/image_codec.h"

namespace fh::test {

namespace {
PixelData Filled(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    PixelData p{w, h, {}};
    for (int i = 0; i < w * h; ++i) p.rgba.insert(p.rgba.end(), {r, g, b, a});
    return p;
}
}  // namespace

TEST(ScaleDownToFit, TheLongerSideBecomesTheLimitAndTheShapeIsKept) {
    struct Case {
        int w, h, max, outW, outH;
    };
    for (Case c : {Case{300, 200, 128, 128, 85}, Case{200, 300, 128, 85, 128},
                   Case{4096, 4096, 128, 128, 128}, Case{1000, 1, 128, 128, 1}, Case{1, 1000, 128, 1, 128},
                   Case{129, 128, 128, 128, 127}, Case{128, 128, 128, 128, 128}, Case{64, 32, 128, 64, 32}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        PixelData out = ScaleDownToFit(Filled(c.w, c.h, 10, 20, 30), c.max);
        EXPECT_EQ(out.width, c.outW);
        EXPECT_EQ(out.height, c.outH);
        ASSERT_EQ(out.rgba.size(), std::size_t(c.outW) * c.outH * 4);
        EXPECT_EQ(out.rgba[0], 10);  // a plain picture stays that colour
        EXPECT_EQ(out.rgba[out.rgba.size() - 2], 30);
    }
}

// Each pixel averages what it covers; clear pixels lend it no colour, only their clearness.
TEST(ScaleDownToFit, PixelsAverageTheirBoxWeightedByAlpha) {
    PixelData p = Filled(4, 2, 0, 0, 0, 0);
    // Left half: red and clear; right half: white and blue, opaque.
    auto set = [&](int x, int y, std::array<std::uint8_t, 4> c) {
        std::copy(c.begin(), c.end(), p.rgba.begin() + (y * 4 + x) * 4);
    };
    set(0, 0, {255, 0, 0, 255});
    set(1, 0, {255, 0, 0, 255});
    set(2, 0, {255, 255, 255, 255});
    set(3, 0, {0, 0, 255, 255});
    set(2, 1, {255, 255, 255, 255});
    set(3, 1, {0, 0, 255, 255});
    PixelData out = ScaleDownToFit(p, 2);
    ASSERT_EQ(out.width, 2);
    ASSERT_EQ(out.height, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(out.rgba.begin(), out.rgba.begin() + 4),
              (std::vector<std::uint8_t>{255, 0, 0, 128}));
    EXPECT_EQ(std::vector<std::uint8_t>(out.rgba.begin() + 4, out.rgba.end()),
              (std::vector<std::uint8_t>{128, 128, 255, 255}));
}

}  // namespace fh::test
