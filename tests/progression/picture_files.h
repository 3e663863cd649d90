#pragma once
// Picture files for the profile's tests: a plain PNG, and one whose header claims another size.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image_codec.h"

namespace fh::test {

inline std::string PngOf(int w, int h, std::uint8_t shade = 200) {
    return *EncodePng(PixelData{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4, shade)});
}

// A small PNG whose header claims another size, its checksum made to match.
inline std::string LyingPng(std::uint32_t width, std::uint32_t height) {
    std::string png = PngOf(4, 4);
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + std::size_t(i)] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    put(16, width);
    put(20, height);
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : png.substr(12, 17)) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put(29, ~crc);
    return png;
}

}  // namespace fh::test
