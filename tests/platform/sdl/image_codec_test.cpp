#include "platform/image_codec.h"
#include "platform/sdl/sdl_image_codec.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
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

std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = char((v >> (24 - 8 * i)) & 0xFF);
}

// A real picture whose header claims another size, its checksum made to match.
std::string LyingPng(std::uint32_t width, std::uint32_t height) {
    std::string png = *EncodePng(PixelData{4, 4, std::vector<std::uint8_t>(64, 90)});
    PutBigEndian(png, 16, width);
    PutBigEndian(png, 20, height);
    PutBigEndian(png, 29, Crc32(png.substr(12, 17)));  // over "IHDR" and its 13 bytes
    return png;
}

}  // namespace

TEST(ImageCodec, PicturesAboveTheLargestSideAreRefusedFromTheirHeader) {
    struct Case {
        int width, height;
        bool decodes;
    };
    for (Case c : {Case{kMaxPictureSide, 1, true}, Case{1, kMaxPictureSide, true},
                   Case{kMaxPictureSide + 1, 1, false}, Case{1, kMaxPictureSide + 1, false}}) {
        auto png = EncodePng(
            PixelData{c.width, c.height, std::vector<std::uint8_t>(std::size_t(c.width) * c.height * 4, 7)});
        ASSERT_TRUE(png) << c.width << "x" << c.height;
        EXPECT_EQ(DecodeImage(*png).has_value(), c.decodes) << c.width << "x" << c.height;
    }
    // A few kilobytes claiming 16384 × 16384 (a gigabyte of pixels) is an unreadable picture.
    const std::string lying = LyingPng(16384, 16384);
    EXPECT_LT(lying.size(), 4096u);
    EXPECT_FALSE(DecodeImage(lying).has_value());
    EXPECT_FALSE(DecodeImage(LyingPng(4097, 4097)).has_value());
}

TEST(ImageCodec, EveryPictureTheGameShipsStillDecodes) {
    int seen = 0;
    for (auto& entry : std::filesystem::recursive_directory_iterator(FH_TEST_DIR "/../assets")) {
        if (entry.path().extension() != ".png") continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        EXPECT_TRUE(DecodeImage(bytes.str()).has_value()) << entry.path();
        ++seen;
    }
    EXPECT_GT(seen, 50);
}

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
