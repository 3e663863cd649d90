// Our bilinear stretch stands in for SDL's own on the software renderer: the same picture, to
// within rounding, at the 2:1 of the felt and at sizes that do not divide.
#include "platform/sdl/stretch.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace fh {

TEST(Stretch, MatchesSdlsLinearStretchToWithinRounding) {
    std::mt19937 random(7);
    const struct {
        int sw, sh, dw, dh;
    } cases[] = {{64, 36, 128, 72}, {640, 360, 1280, 720}, {90, 126, 57, 80},
                 {33, 17, 100, 61}, {1, 1, 5, 3},          {5, 3, 1, 1}};
    for (const auto& c : cases) {
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, c.sw, c.sh, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* want = SDL_CreateRGBSurfaceWithFormat(0, c.dw, c.dh, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_TRUE(src && want);
        auto* pixels = static_cast<std::uint8_t*>(src->pixels);
        for (int y = 0; y < c.sh; ++y)
            for (int x = 0; x < c.sw * 4; ++x) pixels[y * src->pitch + x] = std::uint8_t(random());
        ASSERT_EQ(SDL_SoftStretchLinear(src, nullptr, want, nullptr), 0) << SDL_GetError();
        std::vector<std::uint8_t> got(std::size_t(c.dw * c.dh * 4));
        StretchBilinear(pixels, c.sw, c.sh, src->pitch, got.data(), c.dw, c.dh, c.dw * 4);
        int worst = 0;
        const auto* expected = static_cast<const std::uint8_t*>(want->pixels);
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw * 4; ++x)
                worst = std::max(worst, std::abs(int(got[std::size_t(y * c.dw * 4 + x)]) -
                                                 int(expected[y * want->pitch + x])));
        // SDL weighs neighbours in 1/128ths, we in 1/256ths: on noise that is a few levels apart.
        EXPECT_LE(worst, c.dw == 2 * c.sw ? 2 : 4) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
        SDL_FreeSurface(src);
        SDL_FreeSurface(want);
    }
}

}  // namespace fh
