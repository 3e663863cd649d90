/*
 * Turns UTF-8 text into masks of ink coverage through SDL_ttf, then reshapes, joins and paints
 * them on a Canvas. Fonts opens a font on the first request for a face and size and holds the
 * handle until it is destroyed, so SDL_ttf must be initialised before the first request and stay
 * so until then. Rendering crops its result to the ink, so sizes and positions here refer to
 * visible ink and not to font metrics. The mask functions leave their inputs alone and return new
 * masks, which lets steps be chained; colour comes in only when a mask is drawn.
 */
#include "text.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>

namespace assets {

namespace {

const char* FileOf(Face face) {
    switch (face) {
        case Face::Sans:
            return "DejaVuSans.ttf";
        case Face::SansBold:
            return "DejaVuSans-Bold.ttf";
        case Face::CondensedBold:
            return "DejaVuSansCondensed-Bold.ttf";
        case Face::SerifBold:
            return "DejaVuSerif-Bold.ttf";
    }
    return "DejaVuSans.ttf";
}

// The threshold decides only where the box ends: an alpha of 5/255 (0.0196) cannot widen it, 6/255
// (0.0235) can. Fainter pixels inside the box are copied unchanged.
Mask Crop(const std::vector<float>& alpha, int width, int height) {
    // The bounds start inside out, so the first inked pixel sets all four, and x1 stays -1 when
    // there is no ink.
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (alpha[std::size_t(y) * width + x] > 0.02f) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    Mask out;
    if (x1 < 0) return out;
    out.width = x1 - x0 + 1;
    out.height = y1 - y0 + 1;
    out.alpha.resize(std::size_t(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.alpha[std::size_t(y) * out.width + x] = alpha[std::size_t(y + y0) * width + x + x0];
    return out;
}

}  // namespace

Fonts::~Fonts() {
    for (auto& [key, font] : open_)
        if (font) TTF_CloseFont(font);
}

TTF_Font* Fonts::Open(Face face, int size) {
    auto found = open_.find({face, size});
    if (found != open_.end()) return found->second;
    TTF_Font* font = TTF_OpenFont((folder_ + "/" + FileOf(face)).c_str(), size);
    if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    // A failed open is stored as null too, so later requests for that face and size fail at once
    // without going back to the disk.
    open_[{face, size}] = font;
    return font;
}

bool Fonts::Check(std::string& missing) {
    for (Face face : {Face::Sans, Face::SansBold, Face::CondensedBold, Face::SerifBold})
        if (!Open(face, 20)) {
            missing = folder_ + "/" + FileOf(face);
            return false;
        }
    return true;
}

// An empty mask stands for failure as well as for text without ink; callers can't tell the two
// apart.
Mask Fonts::Render(Face face, int size, const std::string& utf8) {
    TTF_Font* font = Open(face, size);
    if (!font) return {};
    SDL_Surface* drawn = TTF_RenderUTF8_Blended(font, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (!drawn) return {};
    // RGBA32 fixes the byte order in memory on every platform, which is why alpha can be read as
    // the fourth byte of each pixel.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(drawn);
    if (!rgba) return {};
    std::vector<float> alpha(std::size_t(rgba->w) * rgba->h);
    for (int y = 0; y < rgba->h; ++y) {
        // Rows are stepped by pitch because a surface may pad them beyond four bytes per pixel.
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + std::size_t(y) * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) alpha[std::size_t(y) * rgba->w + x] = row[x * 4 + 3] / 255.f;
    }
    Mask out = Crop(alpha, rgba->w, rgba->h);
    SDL_FreeSurface(rgba);
    return out;
}

// If the reference is 150 pixels tall at size 200, a height of 30 gives 200 * 30 / 150 = 40.
// Rounding to a whole size makes the final height approximate.
int Fonts::SizeForHeight(Face face, float height, const std::string& reference) {
    // Measure at a large size; ink grows in proportion to the point size.
    const Mask probe = Render(face, 200, reference);
    // Covers a font that did not open or a reference without ink, and avoids dividing by zero.
    if (probe.height == 0) return 12;
    return std::max(4, int(std::lround(200 * height / probe.height)));
}

// The text is its own reference, so "x" and "X" come out about equally tall. For strings that must
// share a scale, pass one reference to SizeForHeight and use Render.
Mask Fonts::RenderHeight(Face face, float height, const std::string& utf8) {
    return Render(face, SizeForHeight(face, height, utf8), utf8);
}

Mask Rotate180(const Mask& mask) {
    Mask out = mask;
    // Pixels are stored row by row, so reversing the whole array moves (x, y) to (width - 1 - x,
    // height - 1 - y).
    std::reverse(out.alpha.begin(), out.alpha.end());
    return out;
}

// The result is larger by radius on every side, so it must be drawn radius pixels further left and
// up to line up with the original.
Mask Dilate(const Mask& mask, int radius) {
    Mask out;
    out.width = mask.width + 2 * radius;
    out.height = mask.height + 2 * radius;
    out.alpha.assign(std::size_t(out.width) * out.height, 0);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            float best = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    const float d = std::sqrt(float(dx * dx + dy * dy));
                    // With radius 2, an offset of (2, 0) counts at half strength, while (2, 2), at
                    // distance 2.83, is skipped.
                    if (d > radius + 0.5f) continue;
                    const int sx = x - radius + dx, sy = y - radius + dy;
                    if (sx < 0 || sy < 0 || sx >= mask.width || sy >= mask.height) continue;
                    // The outermost ring is softened so that outlines stay smooth.
                    const float edge = std::min(1.f, radius + 0.5f - d);
                    best = std::max(best, mask.At(sx, sy) * edge);
                }
            out.alpha[std::size_t(y) * out.width + x] = best;
        }
    return out;
}

Mask Resize(const Mask& mask, int width, int height) {
    Mask out;
    out.width = width, out.height = height;
    out.alpha.assign(std::size_t(width) * height, 0);
    if (mask.width == 0 || mask.height == 0) return out;
    const float sx = float(mask.width) / width, sy = float(mask.height) / height;
    // Area averaging: every source pixel lands in the output in proportion to its overlap.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The output pixel's footprint in source coordinates: shrinking 3 columns to 2 makes
            // sx 1.5, so column 0 takes all of source column 0 and half of column 1.
            const float ax = x * sx, bx = (x + 1) * sx, ay = y * sy, by = (y + 1) * sy;
            float sum = 0;
            for (int j = int(ay); j < std::min(mask.height, int(std::ceil(by))); ++j)
                for (int i = int(ax); i < std::min(mask.width, int(std::ceil(bx))); ++i) {
                    const float wx = std::min(bx, i + 1.f) - std::max(ax, float(i));
                    const float wy = std::min(by, j + 1.f) - std::max(ay, float(j));
                    if (wx > 0 && wy > 0) sum += mask.At(i, j) * wx * wy;
                }
            out.alpha[std::size_t(y) * width + x] = std::min(1.f, sum / (sx * sy));
        }
    return out;
}

Mask Join(const std::vector<Mask>& parts, int gap) {
    Mask out;
    for (const Mask& m : parts) {
        out.width += m.width;
        out.height = std::max(out.height, m.height);
    }
    // The size is unsigned, so the test keeps an empty list from wrapping round at size() - 1.
    out.width += gap * int(parts.size() > 0 ? parts.size() - 1 : 0);
    out.alpha.assign(std::size_t(out.width) * out.height, 0);
    int left = 0;
    for (const Mask& m : parts) {
        const int top = out.height - m.height;  // glyphs of one line share their baseline
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x)
                out.alpha[std::size_t(y + top) * out.width + x + left] = m.At(x, y);
        left += m.width + gap;
    }
    return out;
}

// The position is rounded to whole pixels so the mask is copied without resampling. Paint is asked
// at pixel centres in canvas coordinates, so a gradient stays fixed to the canvas wherever the
// mask lands.
void DrawMask(Canvas& canvas, const Mask& mask, float x, float y, const Paint& paint) {
    const int ox = int(std::lround(x)), oy = int(std::lround(y));
    for (int j = 0; j < mask.height; ++j)
        for (int i = 0; i < mask.width; ++i) {
            const float a = mask.At(i, j);
            if (a > 0) canvas.Blend(ox + i, oy + j, paint(ox + i + 0.5f, oy + j + 0.5f), a);
        }
}

void DrawMask(Canvas& canvas, const Mask& mask, float x, float y, Color color) {
    DrawMask(canvas, mask, x, y, [color](float, float) { return color; });
}

void DrawMaskCentred(Canvas& canvas, const Mask& mask, float cx, float cy, Color color) {
    DrawMask(canvas, mask, cx - mask.width / 2.f, cy - mask.height / 2.f, color);
}

}  // namespace assets
