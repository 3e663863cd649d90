#include "lobby/lobby_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

namespace fh::art {

namespace {
constexpr float kPi = 3.14159265358979f;

std::map<std::string, Picture>& Cache() {
    static std::map<std::string, Picture> cache;
    return cache;
}

std::string Key(const char* kind, std::initializer_list<float> values) {
    std::string key = kind;
    char part[32];
    for (float v : values) {
        std::snprintf(part, sizeof part, ":%.3f", double(v));
        key += part;
    }
    return key;
}

std::string ColorKey(const char* kind, std::initializer_list<float> sizes,
                     std::initializer_list<Color> colors) {
    std::string key = Key(kind, sizes);
    for (Color c : colors) key += Key("", {c.r, c.g, c.b, c.a});
    return key;
}

Color Mix(Color a, Color b, float t) {
    t = std::clamp(t, 0.f, 1.f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Paints `over` on `under` (straight alpha).
Color Over(Color under, Color over) {
    float a = over.a + under.a * (1 - over.a);
    if (a <= 0) return {0, 0, 0, 0};
    auto ch = [&](float o, float u) { return (o * over.a + u * under.a * (1 - over.a)) / a; };
    return {ch(over.r, under.r), ch(over.g, under.g), ch(over.b, under.b), a};
}

// The pictures are small enough that the plain root neither overflows nor loses precision, and
// it is several times cheaper than std::hypot, once for every pixel of every panel.
float Length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// A channel 0..1 as a byte, rounded to nearest (the channel is clamped, so no lround is needed).
std::uint8_t Byte(float channel) {
    return std::uint8_t(std::clamp(channel, 0.f, 1.f) * 255 + 0.5f);
}

float Coverage(float distance) {
    return std::clamp(0.5f - distance, 0.f, 1.f);
}  // distance < 0 inside

// Signed distance to a rounded rectangle centred on the origin.
float RoundedBox(float x, float y, float hw, float hh, float r) {
    float qx = std::fabs(x) - hw + r, qy = std::fabs(y) - hh + r;
    float outside = Length(std::max(qx, 0.f), std::max(qy, 0.f));
    return outside + std::min(std::max(qx, qy), 0.f) - r;
}

// `mirrored`: the shade is the same at x and -x, so the right half is a copy of the left one.
// `plainHalf`: on every row, the pixels with |x| <= plainHalf have one shade, worked out once
// (negative: none do).
template <class Shade>
Picture Paint(const std::string& key, int w, int h, Shade shade, bool mirrored = false,
              float plainHalf = -1) {
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // Painted when first drawn, and again only if its texture was given back: a picture that is
    // never shown costs nothing, and one on screen keeps no second copy of its pixels.
    Picture picture(key, std::max(1, w), std::max(1, h), [=]() -> std::optional<PixelData> {
        std::optional<PixelData> pixels(std::in_place);
        pixels->width = std::max(1, w);
        pixels->height = std::max(1, h);
        pixels->rgba.resize(std::size_t(pixels->width) * std::size_t(pixels->height) * 4);
        const int painted = mirrored ? (pixels->width + 1) / 2 : pixels->width;
        auto put = [](std::uint8_t* p, Color c) {
            p[0] = Byte(c.r);
            p[1] = Byte(c.g);
            p[2] = Byte(c.b);
            p[3] = Byte(c.a);
        };
        const int width = pixels->width;
        auto centreX = [width](int x) { return float(x) + 0.5f - float(width) / 2; };
        for (int y = 0; y < pixels->height; ++y) {
            // Pixel centres relative to the picture's centre, y down; v runs 0 at the top to 1 at the bottom.
            const float py = float(y) + 0.5f - float(pixels->height) / 2;
            const float v = (float(y) + 0.5f) / float(pixels->height);
            std::uint8_t* row = &pixels->rgba[std::size_t(y) * std::size_t(width) * 4];
            int x = 0;
            for (; x < painted && std::fabs(centreX(x)) > plainHalf; ++x)
                put(row + std::size_t(x) * 4, shade(centreX(x), py, v));
            // The plain stretch lies as far from the right edge as from the left: one shade, its
            // bytes doubled along the row.
            int rest = x;
            if (x < painted) {
                std::uint8_t* run = row + std::size_t(x) * 4;
                put(run, shade(centreX(x), py, v));
                const std::size_t bytes = std::size_t(width - 2 * x) * 4;
                for (std::size_t done = 4; done < bytes; done *= 2)
                    std::memcpy(run + done, run, std::min(done, bytes - done));
                rest = width - x;
            }
            for (int i = rest; i < width; ++i) {
                if (mirrored)
                    std::memcpy(row + std::size_t(i) * 4, row + std::size_t(width - 1 - i) * 4, 4);
                else
                    put(row + std::size_t(i) * 4, shade(centreX(i), py, v));
            }
        }
        return pixels;
    });
    cache[key] = picture;
    return picture;
}
}  // namespace

Picture Panel(Vec2 size, float radius, Color top, Color bottom, Color border, float borderWidth) {
    int w = int(std::lround(size.x)), h = int(std::lround(size.y));
    float hw = float(w) / 2, hh = float(h) / 2, r = std::min({radius, hw, hh});
    std::string key = ColorKey("panel", {size.x, size.y, radius, borderWidth}, {top, bottom, border});
    const bool bordered = borderWidth > 0 && border.a > 0;
    // Between the corners' columns a row has one shade: there both boxes' distances depend on y
    // alone (the top and bottom edges included), so most of a panel's pixels skip them.
    const float ri = std::max(0.f, r - borderWidth), edge = bordered ? borderWidth : 0.f;
    const float plainX = std::min(hw - std::max(r, 0.5f), hw - edge - std::max(ri, 0.5f));
    return Paint(
        key, w, h,
        [=](float x, float y, float v) {
            Color c = Mix(top, bottom, v);
            float d = RoundedBox(x, y, hw, hh, r);
            if (bordered) {
                float inner =
                    RoundedBox(x, y, hw - borderWidth, hh - borderWidth, std::max(0.f, r - borderWidth));
                c = Mix(c, Over(c, border), 1 - Coverage(inner));
            }
            c.a *= Coverage(d);
            return c;
        },
        true, plainX);
}

Picture Disc(float diameter, Color top, Color bottom, Color rim, float rimWidth) {
    int n = int(std::lround(diameter));
    float radius = float(n) / 2;
    std::string key = ColorKey("disc", {diameter, rimWidth}, {top, bottom, rim});
    return Paint(
        key, n, n,
        [=](float x, float y, float v) {
            float d = Length(x, y) - radius;
            Color c = Mix(top, bottom, v);
            if (rimWidth > 0 && rim.a > 0) c = Mix(c, Over(c, rim), Coverage(-(d + rimWidth)));
            c.a *= Coverage(d);
            return c;
        },
        true);
}

Picture Chip(float diameter, Color body, Color notch) {
    int n = int(std::lround(diameter));
    float radius = float(n) / 2;
    std::string key = ColorKey("chip", {diameter}, {body, notch});
    Color light = Mix(body, {1, 1, 1, 1}, 0.35f), dark = Mix(body, {0, 0, 0, 1}, 0.35f);
    return Paint(key, n, n, [=](float x, float y, float v) {
        float dist = Length(x, y), d = dist - radius;
        float t = dist / radius;
        Color c = Mix(light, dark, v);
        // Eight notches round the edge.
        if (t > 0.74f) {
            float angle = std::atan2(y, x) + kPi;  // 0..2π
            float sector = std::fmod(angle / (2 * kPi) * 8.f + 0.25f, 1.f);
            if (sector < 0.45f) c = Mix(notch, Mix(notch, {0, 0, 0, 1}, 0.2f), v);
        }
        // The inner face, slightly raised, framed by a thin ring.
        if (t < 0.66f) c = Mix(Mix(light, {1, 1, 1, 1}, 0.15f), body, v);
        float ring = std::fabs(t - 0.68f) * radius;
        c = Mix(c, notch, Coverage(ring - 0.9f) * 0.9f);
        // A dark outline keeps the chip readable on felt and on gold.
        c = Mix(c, dark, Coverage(-(d + 1.2f)) * 0.8f);
        c.a *= Coverage(d);
        return c;
    });
}

Picture LitFelt(const Picture& felt, Color tint, Vec2 size, Vec2 centre, Vec2 radii, float strength) {
    if (!felt || size.x <= 0 || size.y <= 0 || radii.x <= 0 || radii.y <= 0) return felt;
    std::string key =
        ColorKey("litfelt", {size.x, size.y, centre.x, centre.y, radii.x, radii.y, strength}, {tint}) + ":" +
        felt.Name();
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    Picture picture(key, felt.Width(), felt.Height(), [=]() -> std::optional<PixelData> {
        std::optional<PixelData> made = felt.FreshPixels();  // the felt itself is not drawn
        if (!made) return std::nullopt;
        PixelData& lit = *made;
        const float sx = size.x / float(lit.width), sy = size.y / float(lit.height);
        const float light = std::clamp(strength, 0.f, 1.f);
        const float channel[3] = {std::clamp(tint.r, 0.f, 1.f), std::clamp(tint.g, 0.f, 1.f),
                                  std::clamp(tint.b, 0.f, 1.f)};
        // In bytes: felt * tint * (1 - light) + light, the rounding folded into `add`. A row's
        // factors are worked out first, so that both loops run over plain arrays, several
        // pixels to an instruction.
        const std::size_t width = std::size_t(lit.width), bytes = width * 4;
        std::vector<float> dx2(width), scale(bytes, 1.f), add(bytes, 0.5f);  // alpha stays as it is
        for (std::size_t x = 0; x < width; ++x) {
            const float dx = ((float(x) + 0.5f) * sx - size.x / 2 - centre.x) / radii.x;
            dx2[x] = dx * dx;
        }
        for (int y = 0; y < lit.height; ++y) {
            const float dy = (size.y / 2 - (float(y) + 0.5f) * sy - centre.y) / radii.y, dy2 = dy * dy;
            for (std::size_t x = 0; x < width; ++x) {
                const float t = std::max(1 - std::sqrt(dx2[x] + dy2), 0.f), l = light * t * t;
                for (std::size_t c = 0; c < 3; ++c) {
                    scale[x * 4 + c] = channel[c] * (1 - l);
                    add[x * 4 + c] = l * 255 + 0.5f;
                }
            }
            std::uint8_t* p = &lit.rgba[std::size_t(y) * bytes];
            for (std::size_t i = 0; i < bytes; ++i) p[i] = std::uint8_t(float(p[i]) * scale[i] + add[i]);
        }
        return made;
    });
    cache[key] = picture;
    return picture;
}

Picture LobbyFelt(const Picture& felt, Color tint) {
    return LitFelt(felt, tint, {kLogicalWidth, kLogicalHeight}, {0, 10}, {612, 368}, 0.10f);
}

}  // namespace fh::art
