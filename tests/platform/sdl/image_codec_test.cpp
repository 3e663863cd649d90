/*
 * Encodes and decodes small pictures in memory to check the codec: sizes read from headers, round
 * trips, the largest side allowed, and input that is cut or false. The helpers build the input:
 * BMP and JPEG bytes through SDL, a PNG with a rewritten header, and a JPEG opening assembled
 * segment by segment. Decoding formats other than PNG depends on a decoder installed for the whole
 * process, so the tests that need one, or need it gone, set that state themselves first.
 */
#include "platform/image_codec.h"
#include "platform/sdl/sdl_image_codec.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "platform/shared_library.h"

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
    // The surface borrows the pixels instead of copying them, so p must outlive it; saving reads
    // them and writes nothing back.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(p.rgba.data()), p.width, p.height, 32, p.width * 4, SDL_PIXELFORMAT_RGBA32);
    // SDL writes into this fixed buffer, so it must be larger than the file; the position after
    // saving gives the length to keep.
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
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied when the bit shifted out was 1.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian(std::string& bytes, std::size_t at, std::uint32_t v) {
    // The highest byte goes first: 12000 is 0x2EE0 and is stored as 00 00 2E E0.
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = char((v >> (24 - 8 * i)) & 0xFF);
}

// A real picture whose header claims another size, its checksum made to match.
std::string LyingPng(std::uint32_t width, std::uint32_t height) {
    std::string png = *EncodePng(PixelData{4, 4, std::vector<std::uint8_t>(64, 90)});
    // The signature takes 8 bytes, the chunk length 4 and the chunk type 4, so the width starts at
    // 16, the height at 20 and, after 13 header bytes, the checksum at 29.
    PutBigEndian(png, 16, width);
    PutBigEndian(png, 20, height);
    PutBigEndian(png, 29, Crc32(png.substr(12, 17)));  // over "IHDR" and its 13 bytes
    return png;
}

// A JPEG's opening up to its frame header, as a camera writes it: the picture data would follow.
std::string JpegHeader(int width, int height, bool progressive = false) {
    std::string j = {'\xFF', '\xD8'};
    auto segment = [&](int marker, const std::string& body) {
        // The length field counts its own two bytes but not the marker: a 14 byte body is written
        // as 16.
        const std::size_t length = body.size() + 2;
        j += {'\xFF', char(marker), char(length >> 8), char(length & 0xFF)};
        j += body;
    };
    segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    segment(0xDB, std::string(65, '\x10'));  // a quantisation table
    segment(0xC4, std::string(29, '\x01'));  // a Huffman table: not a frame, though C4 is among them
    // A frame header holds the height before the width: 300 by 200 gives 00 C8 and then 01 2C.
    segment(progressive ? 0xC2 : 0xC0,
            std::string{8, char(height >> 8), char(height & 0xFF), char(width >> 8), char(width & 0xFF), 3, 1,
                        0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
    return j;
}

// A real JPEG of the pixels, written by SDL_image (opened as the game opens it).
std::string Jpeg(const PixelData& p) {
    // Static, so the library stays loaded between calls; a missing function gives an empty string,
    // which the caller asserts on.
    static SharedLibrary library({"libSDL2_image-2.0.so.0", "libSDL2_image.so"});
    int (*save)(SDL_Surface*, SDL_RWops*, int, int) = nullptr;
    if (!library.Bind(save, "IMG_SaveJPG_RW")) return {};
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(p.rgba.data()), p.width, p.height, 32, p.width * 4, SDL_PIXELFORMAT_RGBA32);
    std::string bytes(1 << 20, '\0');
    SDL_RWops* rw = SDL_RWFromMem(bytes.data(), int(bytes.size()));
    const bool saved = save(surface, rw, 0, 90) == 0;
    bytes.resize(saved ? std::size_t(SDL_RWtell(rw)) : 0);
    SDL_RWclose(rw);
    SDL_FreeSurface(surface);
    return bytes;
}

// This is the peak of the whole process and never falls, so a difference shows a new peak and not
// the sum of allocations.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

TEST(ImageCodec, AJpegsSizeIsReadFromItsFrameHeader) {
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::pair<int, int>> size;
    };
    // The frame segment has a 15 byte body, so cutting 12 bytes leaves the height and loses the
    // width. The first 30 bytes end six bytes into the quantisation table, whose segment starts at
    // 20.
    const std::string baseline = JpegHeader(300, 200);
    const Case cases[] = {
        {"baseline", baseline, std::pair{300, 200}},
        {"progressive", JpegHeader(12000, 9000, true), std::pair{12000, 9000}},
        {"fill bytes before a marker", std::string("\xFF\xD8\xFF\xFF") + baseline.substr(3),
         std::pair{300, 200}},
        {"cut inside the frame header", baseline.substr(0, baseline.size() - 12), std::nullopt},
        {"cut inside a segment", baseline.substr(0, 30), std::nullopt},
        {"the data before any frame", std::string("\xFF\xD8\xFF\xDA\0\x02", 6), std::nullopt},
        {"the end before any frame", std::string("\xFF\xD8\xFF\xD9", 4), std::nullopt},
        {"a length below its own two bytes", std::string("\xFF\xD8\xFF\xE0\0\x01", 6), std::nullopt},
        {"no marker where one must be", std::string("\xFF\xD8\xFF\xE0\0\x02\x12\x34", 8), std::nullopt},
        {"a PNG", *EncodePng(PixelData{1, 1, {1, 2, 3, 4}}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto size = JpegSize(c.bytes);
        ASSERT_EQ(size.has_value(), c.size.has_value());
        if (size) {
            EXPECT_EQ(std::pair(size->width, size->height), *c.size);
        }
    }
}

// A photo is a JPEG or a PNG of any size: one whose header claims more than the largest side is
// refused before its decoder allocates a pixel, so memory stays where it was.
TEST(ImageCodec, AnOversizedJpegOrPngIsRefusedFromItsHeaderWithoutItsPixels) {
    UseSdlImageForOtherFormats();
    const PixelData small{40, 30, std::vector<std::uint8_t>(40 * 30 * 4, 120)};
    const std::string real = Jpeg(small);
    ASSERT_FALSE(real.empty());
    auto decoded = DecodeImage(real);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, 40);
    EXPECT_EQ(decoded->height, 30);

    // The real picture's frame header rewritten to claim 12000 × 12000 (576 MB of pixels).
    std::string huge = real;
    // Counted from the 0xFF, the height lies at 5 and 6 and the width at 7 and 8, after marker,
    // length and precision. The loop bound keeps those bytes inside the string.
    for (std::size_t i = 2; i + 9 < huge.size(); ++i)
        if (std::uint8_t(huge[i]) == 0xFF &&
            (std::uint8_t(huge[i + 1]) == 0xC0 || std::uint8_t(huge[i + 1]) == 0xC2)) {
            huge[i + 5] = huge[i + 7] = char(12000 >> 8);
            huge[i + 6] = huge[i + 8] = char(12000 & 0xFF);
            break;
        }
    // Confirms that the rewriting hit the frame header the codec reads; otherwise the refusal
    // below would prove nothing.
    ASSERT_EQ(JpegSize(huge)->width, 12000);
    // Taken after the small picture was decoded, so what the decoder library needs for itself is
    // already in the peak.
    const long before = PeakKilobytes();
    EXPECT_FALSE(DecodeImage(huge).has_value());
    EXPECT_FALSE(DecodeImage(JpegHeader(kMaxPictureSide + 1, 10)).has_value());
    EXPECT_FALSE(DecodeImage(LyingPng(12000, 12000)).has_value());
    EXPECT_LT(PeakKilobytes() - before, 64 * 1024);
}

TEST(ImageCodec, PicturesAboveTheLargestSideAreRefusedFromTheirHeader) {
    struct Case {
        int width, height;
        bool decodes;
    };
    for (Case c : {Case{kMaxPictureSide, 1, true}, Case{1, kMaxPictureSide, true},
                   Case{kMaxPictureSide + 1, 1, false}, Case{1, kMaxPictureSide + 1, false}}) {
        // The encoder has no such limit, so it can make the pictures the decoder must refuse.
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
    // Without a minimum, an empty folder would pass with nothing decoded.
    EXPECT_GT(seen, 50);
}

TEST(ImageCodec, PngRoundTripsEveryChannel) {
    PixelData p;
    p.width = 3;
    p.height = 2;
    // The third pixel has colour under zero alpha, and others are partly transparent;
    // premultiplying on the way would lose those values.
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
    // Two by two needs 16 bytes and gets 15.
    EXPECT_FALSE(EncodePng(PixelData{2, 2, std::vector<std::uint8_t>(15, 0)}).has_value());
    EXPECT_FALSE(EncodePng(PixelData{0, 0, {}}).has_value());
}

TEST(ImageCodec, OtherFormatsDecodeOnceTheBindingInstallsItsDecoder) {
    const PixelData original = Checker();
    // The installed decoder outlives a test, so it is removed first in case an earlier test in
    // this process set it.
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
