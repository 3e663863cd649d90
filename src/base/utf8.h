#pragma once
#include <cstddef>
#include <string_view>

namespace fh {

// The code point at `text[i]`, advancing `i` past it; false (and `i` unmoved) for bytes that are
// not UTF-8: a stray continuation, a sequence cut short, an overlong form, a surrogate, or a code
// point past U+10FFFF.
inline bool NextCodePoint(std::string_view text, std::size_t& i, char32_t& cp) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    if (lead < 0x80) {
        cp = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        cp = lead & 0x1F, extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        cp = lead & 0x0F, extra = 2;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        cp = lead & 0x07, extra = 3;
    } else {
        return false;
    }
    if (extra > 0 && i + std::size_t(extra) >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(i + std::size_t(k));
        if ((b & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    i += std::size_t(extra) + 1;
    return true;
}

// Whether all of `text` is UTF-8.
inline bool IsUtf8(std::string_view text) {
    char32_t cp = 0;
    for (std::size_t i = 0; i < text.size();)
        if (!NextCodePoint(text, i, cp)) return false;
    return true;
}

}  // namespace fh
