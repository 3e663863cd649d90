/*
 * Enlarges or reduces a 32-bit picture with bilinear filtering in two steps, first along x and
 * then along y. The source positions and weights of both axes are worked out once up front. Source
 * rows are then widened on demand into two row buffers, and each output row is a blend of those
 * two. Since output rows go downwards, a widened row can serve several of them, which saves most
 * of the work when enlarging.
 */
#include "platform/sdl/stretch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fh {

namespace {

// Bilinear, pixel centres on pixel centres and edges clamped, as SDL's own linear stretch; channel
// pairs in 8.8 fixed point, two at a time in one word.
inline std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t f) {  // f in 0 .. 256
    const std::uint32_t g = 256 - f;
    // Each channel has 16 bits of room and 255 * 256 = 65280 still fits, so nothing carries into
    // its neighbour. With f = 64, channels of 100 and 200 give (100 * 192 + 200 * 64) >> 8 = 125.
    const std::uint32_t rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    // These channels were shifted down before the multiplication, so their results already stand
    // in the upper bytes and need only the mask.
    const std::uint32_t ag = (((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
    return rb | ag;
}

}  // namespace

void StretchBilinear(const std::uint8_t* src, int sw, int sh, int spitch, std::uint8_t* dst, int dw, int dh,
                     int dpitch) {
    struct Tap {
        int at;
        std::uint32_t f;
    };
    auto taps = [](int from, int to) {
        std::vector<Tap> t(static_cast<std::size_t>(to));
        for (int i = 0; i < to; ++i) {
            // Stretching 4 samples to 8, output 1 falls on 1.5 * 4 / 8 - 0.5 = 0.25, which is
            // sample 0 with weight 64. Output 0 falls on -0.25 and is clamped to sample 0. The
            // source size must be at least 1 for the clamp's bounds to be in order.
            const double c = (i + 0.5) * from / to - 0.5;
            const int at = std::clamp(int(std::floor(c)), 0, from - 1);
            const double frac = std::clamp(c - at, 0.0, 1.0);
            // The last sample has no right neighbour, so its weight is 0, and that keeps the reads
            // at t.at + 1 inside the row.
            t[std::size_t(i)] = {at, at + 1 < from ? std::uint32_t(std::lround(frac * 256)) : 0u};
        }
        return t;
    };
    const std::vector<Tap> xs = taps(sw, dw), ys = taps(sh, dh);
    std::vector<std::uint32_t> above(static_cast<std::size_t>(dw)), below(static_cast<std::size_t>(dw));
    int aboveRow = -1, belowRow = -1;
    auto widen = [&](int row, std::vector<std::uint32_t>& out) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(src + std::ptrdiff_t(row) * spitch);
        if (dw == 2 * sw && sw > 1) {  // twice as wide (the felt at 1:1): fixed weights, one pass
            out[0] = line[0];
            for (int i = 1; i < sw; ++i) {
                out[std::size_t(2 * i - 1)] = Mix(line[i - 1], line[i], 64);
                out[std::size_t(2 * i)] = Mix(line[i - 1], line[i], 192);
            }
            out[std::size_t(dw - 1)] = line[sw - 1];
            return;
        }
        for (int x = 0; x < dw; ++x) {
            const Tap& t = xs[std::size_t(x)];
            out[std::size_t(x)] = t.f ? Mix(line[t.at], line[t.at + 1], t.f) : line[t.at];
        }
    };
    for (int y = 0; y < dh; ++y) {
        const Tap& t = ys[std::size_t(y)];
        const int next = std::min(t.at + 1, sh - 1);
        // Each buffer is tagged with the source row it holds. Moving down one row turns the old
        // lower row into the upper one, so buffers and tags are swapped together and only one new
        // row needs widening.
        if (aboveRow != t.at) {
            if (belowRow == t.at) {
                std::swap(above, below);
                std::swap(aboveRow, belowRow);
            } else {
                widen(t.at, above);
                aboveRow = t.at;
            }
        }
        auto* out = reinterpret_cast<std::uint32_t*>(dst + std::ptrdiff_t(y) * dpitch);
        // A zero weight means the upper row alone, which also covers the last source row, where
        // there is none below.
        if (!t.f) {
            std::copy(above.begin(), above.end(), out);
            continue;
        }
        if (belowRow != next) {
            widen(next, below);
            belowRow = next;
        }
        for (int x = 0; x < dw; ++x) out[x] = Mix(above[std::size_t(x)], below[std::size_t(x)], t.f);
    }
}

}  // namespace fh
