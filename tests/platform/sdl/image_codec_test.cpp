#include "platform/image_codec.h"
#include "platform/sdl/sdl_image_codec.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace fh::test {

namespace {

PixelData Checker() {
    PixelData p;
    p.width = 3;
    p.height = 2;
    p.rgba = {255, 0,  0,  255, 0,  255, 0,  128, 0,   0,   255, 0,
              10,  20, 30, 255, 40, 50,  60, 70,  255, 255, 255, 255};
    return p;
}

// A picture in a format other than PNG, as a player's photo may be: SDL writes BMP on its own.
std::string Bmp(const PixelData& p) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(p.rgba.data()), p.width, p.height, 32, p.width * 4, SDL_PIXELFORMAT_RGBA32);
    std::string bytes(4096, '\0');
    SDL_RWops* rw = SDL_RWFromMem(bytes.data(), int(bytes.size()));
    EXPECT_EQ(SDL_SaveBMP_RW(surface, rw, 0), 0) << SDL_GetError();
    bytes.resize(std::size_t(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(surface);
    return bytes;
}

}  // namespace

TEST(ImageCodec, PngRoundTripsEveryChannel) {
    PixelData p;
    p.width = 3;
    p.height = 2;
    p.rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40, 255, 255, 255, 255, 0, 0, 0, 255};
    auto png = EncodePng(p);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->substr(1, 3), "PNG");
    auto back = DecodeImage(*png);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(back->rgba, p.rgba);
}

TEST(ImageCodec, BadInputIsMissingNotACrash) {
    EXPECT_FALSE(DecodeImage("").has_value());
    EXPECT_FALSE(DecodeImage("not a picture at all").has_value());
    std::string truncated = *EncodePng(PixelData{2, 2, std::vector<std::uint8_t>(16, 200)});
    truncated.resize(truncated.size() / 2);
    EXPECT_FALSE(DecodeImage(truncated).has_value());
    EXPECT_FALSE(DecodeImage(truncated.substr(0, 40)).has_value());  // a header and nothing more
    EXPECT_FALSE(EncodePng(PixelData{2, 2, std::vector<std::uint8_t>(15, 0)}).has_value());
    EXPECT_FALSE(EncodePng(PixelData{0, 0, {}}).has_value());
}

TEST(ImageCodec, OtherFormatsDecodeOnceTheBindingInstallsItsDecoder) {
    const PixelData original = Checker();
    SetOtherFormatDecoder(nullptr);
    EXPECT_FALSE(DecodeImage(Bmp(original)).has_value());
    UseSdlImageForOtherFormats();
    auto fromBmp = DecodeImage(Bmp(original));
    ASSERT_TRUE(fromBmp.has_value());
    EXPECT_EQ(fromBmp->width, 3);
    EXPECT_EQ(fromBmp->height, 2);
    EXPECT_EQ(fromBmp->rgba[0], 255);  // the red top-left pixel
    EXPECT_EQ(fromBmp->rgba[1], 0);
}

}  // namespace fh::test
