/*
 * Rasterises geometric shapes into a float pixel buffer and writes the result as PNG files. A
 * shape pairs a bounding box with an inside test, and combinators build new tests out of old ones,
 * so nothing is drawn until Canvas::Fill samples the test over the pixels its box covers. Fill
 * hands each touched pixel to Blend with a coverage fraction, while Draw and Shadow work on whole
 * canvases. The buffer holds premultiplied colour, and At and Set convert from and to straight
 * alpha at its edge. Saving copies pixels into an SDL surface, whose format then decides the PNG
 * colour type.
 */
#include "canvas.h"

#include <SDL2/SDL.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace assets {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kSamples = 4;  // per axis: 16 samples a pixel smooth every edge

float Clamp01(float v) {
    return std::min(1.f, std::max(0.f, v));
}

Box Merge(Box a, Box b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Rounds to nearest after clamping, so 0.5 becomes 127.5 and then 128, and an overshooting channel
// cannot wrap round in the cast.
std::uint8_t ToByte(float v) {
    return std::uint8_t(std::lround(Clamp01(v) * 255.f));
}

}  // namespace

// Takes 0xRRGGBB: for 0xE0A526 the red byte is 0xE0 = 224, giving r = 0.878. Bits above the low 24
// are ignored, as alpha comes in separately.
Color Color::Hex(std::uint32_t rgb, float alpha) {
    return {((rgb >> 16) & 0xFF) / 255.f, ((rgb >> 8) & 0xFF) / 255.f, (rgb & 0xFF) / 255.f, alpha};
}

Color Mix(Color from, Color to, float t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

Color Lighten(Color c, float t) {
    // The white target carries c's own alpha, so the mix moves the colour and leaves the opacity
    // alone.
    return Mix(c, Color{1, 1, 1, c.a}, t);
}
Color Darken(Color c, float t) {
    return Mix(c, Color{0, 0, 0, c.a}, t);
}

Shape Circle(float cx, float cy, float r) {
    return {{cx - r, cy - r, cx + r, cy + r},
            [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }};
}

Shape Ellipse(float cx, float cy, float rx, float ry, float angleDeg) {
    // The angle is fixed when the shape is built, so sine and cosine are computed once here and
    // captured, not worked out again for each sample.
    const float c = std::cos(angleDeg * kPi / 180), s = std::sin(angleDeg * kPi / 180);
    // The larger radius in both directions bounds the ellipse at any angle, at the price of some
    // empty samples when it is narrow.
    const float reach = std::max(rx, ry);
    return {{cx - reach, cy - reach, cx + reach, cy + reach}, [=](float x, float y) {
                const float dx = x - cx, dy = y - cy;
                // Turns the offset back by the angle into the ellipse's own axes and divides by
                // the radii, which reduces the test to a unit circle. Both radii must be non-zero.
                const float u = (dx * c + dy * s) / rx, v = (-dx * s + dy * c) / ry;
                return u * u + v * v <= 1;
            }};
}

Shape RoundedRect(float x, float y, float w, float h, float radius) {
    return {{x, y, x + w, y + h}, [=](float px, float py) {
                if (px < x || py < y || px > x + w || py > y + h) return false;
                // Finds the nearest point of the rectangle shrunk by the radius; the sample is
                // inside when it lies within one radius of that point. Along the straight sides
                // one of the differences is zero, so rounding acts in the corners alone.
                // std::clamp needs low <= high, so the radius may be at most half the shorter
                // side.
                const float qx = std::clamp(px, x + radius, x + w - radius);
                const float qy = std::clamp(py, y + radius, y + h - radius);
                return (px - qx) * (px - qx) + (py - qy) * (py - qy) <= radius * radius;
            }};
}

Shape Polygon(std::vector<std::pair<float, float>> points) {
    // Starts inside out, so the first Merge replaces all four sides with that point's coordinates.
    Box bounds{1e9f, 1e9f, -1e9f, -1e9f};
    for (auto [x, y] : points) bounds = Merge(bounds, {x, y, x, y});
    return {bounds, [points = std::move(points)](float x, float y) {
                bool in = false;
                // j trails i by one and starts at the last point, which closes the outline without
                // repeating the first point. With no points the loop does not run and nothing is
                // inside.
                for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                    auto [xi, yi] = points[i];
                    auto [xj, yj] = points[j];
                    // Counts the edges crossed by a ray going right from the sample; an odd count
                    // means inside. The comparison yi > y is strict at both ends, so a corner
                    // exactly at the ray's height is not counted twice by the two edges passing
                    // through it. It also skips horizontal edges, which keeps yj - yi from being
                    // zero in the division.
                    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
                }
                return in;
            }};
}

Shape Capsule(float x0, float y0, float x1, float y1, float radius) {
    Box bounds{std::min(x0, x1) - radius, std::min(y0, y1) - radius, std::max(x0, x1) + radius,
               std::max(y0, y1) + radius};
    return {bounds, [=](float x, float y) {
                const float dx = x1 - x0, dy = y1 - y0;
                const float len2 = dx * dx + dy * dy;
                // Projects the sample onto the segment and clamps to its ends, which gives the
                // round caps. From (0, 0) to (10, 0) with radius 2, the sample (13, 0) gets t = 1
                // and lies 3 from the end, so it is outside. Coinciding ends would divide by zero;
                // t = 0 makes the capsule a circle.
                const float t = len2 > 0 ? Clamp01(((x - x0) * dx + (y - y0) * dy) / len2) : 0;
                const float ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
                return ex * ex + ey * ey <= radius * radius;
            }};
}

Shape Arc(float cx, float cy, float rx, float ry, float width, float a0, float a1) {
    const float reach = std::max(rx, ry) + width;
    return {{cx - reach, cy - reach, cx + reach, cy + reach}, [=](float x, float y) {
                // Offsets are scaled by the radii first, so on a true ellipse a0 and a1 are
                // measured in the stretched circle and differ from the angle seen on screen,
                // except on the axes.
                const float dx = (x - cx) / rx, dy = (y - cy) / ry;
                float angle = std::atan2(dy, dx) * 180 / kPi;
                // atan2 gives -180 to 180, so a range crossing 180 needs the second turn: with a0
                // = 90 and a1 = 270, a sample at -120 becomes 240 and passes. One turn is added at
                // most, so a0 should lie within -180 to 180 and a1 should not be below it.
                if (angle < a0) angle += 360;
                if (angle > a1) return false;
                // Distance to the ellipse measured along the radius is close enough for thin bands.
                const float rho = std::sqrt(dx * dx + dy * dy);
                const float radial = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
                // Dividing by rho gives the ellipse's own radius in the sample's direction. With
                // rx = 20 and ry = 10, a sample 12 below the centre has rho = 1.2, so the curve is
                // at 10 and the sample is 2 away from it.
                const float onCurve = rho > 0 ? radial / rho : 0;
                return std::fabs(radial - onCurve) <= width / 2;
            }};
}

// Corners alternate between outer and inner radius at steps of 180 / points degrees: five points
// give ten corners 36 degrees apart. They are available apart from Star so that a caller can fill
// and outline the same star.
std::vector<std::pair<float, float>> StarPoints(float cx, float cy, float outer, float inner, int points,
                                                float angleDeg) {
    std::vector<std::pair<float, float>> corners;
    for (int i = 0; i < points * 2; ++i) {
        const float r = i % 2 == 0 ? outer : inner;
        const float a = (angleDeg + 180.f * i / points) * kPi / 180;
        corners.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return corners;
}

Shape Star(float cx, float cy, float outer, float inner, int points, float angleDeg) {
    return Polygon(StarPoints(cx, cy, outer, inner, points, angleDeg));
}

Shape Union(Shape a, Shape b) {
    // Each part is asked about samples anywhere in the merged box, so an inside test must also
    // answer correctly beyond its own bounds.
    return {Merge(a.bounds, b.bounds), [a = std::move(a.inside), b = std::move(b.inside)](float x, float y) {
                return a(x, y) || b(x, y);
            }};
}

Shape Subtract(Shape a, Shape b) {
    // Taking area away cannot enlarge a, so its bounds still hold and b's are not needed.
    return {a.bounds, [a = std::move(a.inside), b = std::move(b.inside)](float x, float y) {
                return a(x, y) && !b(x, y);
            }};
}

Shape Intersect(Shape a, Shape b) {
    // For shapes whose boxes do not overlap this box comes out inverted. Fill may still visit a
    // few pixels because of its margin, but the combined test rejects them.
    Box box{std::max(a.bounds.x0, b.bounds.x0), std::max(a.bounds.y0, b.bounds.y0),
            std::min(a.bounds.x1, b.bounds.x1), std::min(a.bounds.y1, b.bounds.y1)};
    return {box, [a = std::move(a.inside), b = std::move(b.inside)](float x, float y) {
                return a(x, y) && b(x, y);
            }};
}

Shape Ring(float cx, float cy, float r, float width) {
    return Subtract(Circle(cx, cy, r), Circle(cx, cy, r - width));
}

Shape RoundedFrame(float x, float y, float w, float h, float radius, float width) {
    // The inner corner radius shrinks by the frame's width to keep the band even round the
    // corners, and stops at zero where the frame is wider than the radius.
    return Subtract(
        RoundedRect(x, y, w, h, radius),
        RoundedRect(x + width, y + width, w - 2 * width, h - 2 * width, std::max(0.f, radius - width)));
}

Canvas::Canvas(int width, int height, Color fill)
    : width_(width), height_(height), px_(std::size_t(width) * height * 4) {
    for (std::size_t i = 0; i < px_.size(); i += 4) {
        px_[i] = fill.r * fill.a, px_[i + 1] = fill.g * fill.a, px_[i + 2] = fill.b * fill.a,
        px_[i + 3] = fill.a;
    }
}

Color Canvas::At(int x, int y) const {
    const float* p = &px_[(std::size_t(y) * width_ + x) * 4];
    // A pixel with no alpha has no recoverable colour, and dividing by it would fail, so it reads
    // back as transparent black even if Set was given another colour. Neither At nor Set checks
    // its coordinates.
    if (p[3] <= 0) return {};
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

void Canvas::Set(int x, int y, Color c) {
    float* p = &px_[(std::size_t(y) * width_ + x) * 4];
    p[0] = c.r * c.a, p[1] = c.g * c.a, p[2] = c.b * c.a, p[3] = c.a;
}

void Canvas::Blend(int x, int y, Color c, float coverage) {
    // Pixels off the canvas are dropped silently, so callers may blend across the edges.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const float a = c.a * coverage;
    if (a <= 0) return;
    float* p = &px_[(std::size_t(y) * width_ + x) * 4];
    // The stored colour is already multiplied by its alpha, so one formula serves all four
    // channels. Half-covering an empty pixel with opaque red gives r = 0.5 and a = 0.5, which At
    // reads back as full red.
    p[0] = c.r * a + p[0] * (1 - a);
    p[1] = c.g * a + p[1] * (1 - a);
    p[2] = c.b * a + p[2] * (1 - a);
    p[3] = a + p[3] * (1 - a);
}

void Canvas::Sample(float x, float y, float out[4]) const {
    // Moves to a grid where pixel centres are whole numbers: x = 3.5 becomes 3 and takes its full
    // weight from pixel 3, while x = 4 is shared equally by pixels 3 and 4.
    x -= 0.5f, y -= 0.5f;
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const float fx = x - ix, fy = y - iy;
    out[0] = out[1] = out[2] = out[3] = 0;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const int sx = ix + i, sy = iy + j;
            // A skipped neighbour adds nothing and the weights are not rescaled, so samples fade
            // out across the picture's border, which softens the edges of a turned canvas in Draw.
            if (sx < 0 || sy < 0 || sx >= width_ || sy >= height_) continue;
            const float w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
            const float* p = &px_[(std::size_t(sy) * width_ + sx) * 4];
            for (int k = 0; k < 4; ++k) out[k] += p[k] * w;
        }
}

void Canvas::Fill(const Shape& shape, Color color) {
    Fill(shape, [color](float, float) { return color; });
}

// Replaces the earlier view and affects Fill alone; Draw, Blend, At and Set stay in pixels. With
// scale 2 and offset 10, design x = 5 lands on pixel 20. The scale must be positive, since Fill
// divides by it and relies on the box keeping its orientation.
void Canvas::SetView(float scale, float offsetX, float offsetY) {
    viewScale_ = scale, viewX_ = offsetX, viewY_ = offsetY;
}

void Canvas::Fill(const Shape& shape, const Paint& paint) {
    const float k = viewScale_;
    // The box is mapped to pixels, widened by one pixel against rounding, and cut to the canvas.
    // Both ends are inclusive, so a box wholly outside gives an empty loop.
    const int x0 = std::max(0, int(std::floor(shape.bounds.x0 * k + viewX_)) - 1);
    const int y0 = std::max(0, int(std::floor(shape.bounds.y0 * k + viewY_)) - 1);
    const int x1 = std::min(width_ - 1, int(std::ceil(shape.bounds.x1 * k + viewX_)) + 1);
    const int y1 = std::min(height_ - 1, int(std::ceil(shape.bounds.y1 * k + viewY_)) + 1);
    auto design = [&](float px, float py) { return std::pair((px - viewX_) / k, (py - viewY_) / k); };
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            int hits = 0;
            for (int j = 0; j < kSamples; ++j)
                for (int i = 0; i < kSamples; ++i) {
                    // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel along each axis
                    // and are taken back to design units, where the shape is defined.
                    auto [dx, dy] = design(x + (i + 0.5f) / kSamples, y + (j + 0.5f) / kSamples);
                    hits += shape.inside(dx, dy);
                }
            if (!hits) continue;
            // The paint is asked once, at the pixel's centre, in design units; only the coverage
            // is supersampled. With 8 of 16 samples inside, the colour is blended at half
            // strength.
            auto [cx, cy] = design(x + 0.5f, y + 0.5f);
            Blend(x, y, paint(cx, cy), float(hits) / (kSamples * kSamples));
        }
}

// Works backwards from each destination pixel to the source, so turning or enlarging leaves no
// holes. The source must be a different canvas, because pixels are overwritten while it is being
// read, and the scale must be positive.
void Canvas::Draw(const Canvas& src, float cx, float cy, float angleDeg, float scale, float opacity) {
    const float c = std::cos(angleDeg * kPi / 180), s = std::sin(angleDeg * kPi / 180);
    // Half the diagonal covers the source at any angle: a 120 x 160 picture at scale 1 reaches 100
    // pixels from its centre.
    const float half = 0.5f * std::sqrt(float(src.width_ * src.width_ + src.height_ * src.height_)) * scale;
    const int x0 = std::max(0, int(cx - half) - 1), x1 = std::min(width_ - 1, int(cx + half) + 1);
    const int y0 = std::max(0, int(cy - half) - 1), y1 = std::min(height_ - 1, int(cy + half) + 1);
    // Shrinking by more than half would skip source pixels: take more samples then.
    const int n = scale < 0.75f ? 3 : 2;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const float dx = x + (i + 0.5f) / n - cx, dy = y + (j + 0.5f) / n - cy;
                    // Undoes the rotation, then the scale, then moves the origin from the source's
                    // centre to its corner, where Sample counts from.
                    const float u = (dx * c + dy * s) / scale + src.width_ / 2.f;
                    const float v = (-dx * s + dy * c) / scale + src.height_ / 2.f;
                    float p[4];
                    src.Sample(u, v, p);
                    for (int k = 0; k < 4; ++k) sum[k] += p[k];
                }
            const float a = sum[3] / (n * n) * opacity;
            if (a <= 0) continue;
            float* d = &px_[(std::size_t(y) * width_ + x) * 4];
            // The sums are premultiplied already, so opacity and averaging apply to colour and
            // alpha by the same factor, and the colour must not be multiplied by a again.
            const float k = opacity / (n * n);
            for (int ch = 0; ch < 3; ++ch) d[ch] = sum[ch] * k + d[ch] * (1 - a);
            d[3] = a + d[3] * (1 - a);
        }
}

Canvas Canvas::Shadow(int blurRadius, float opacity) const {
    // Each of the two passes spreads alpha by blurRadius, so twice the radius on every side holds
    // the whole blur. The padding is even, so drawing the shadow at the picture's own centre lines
    // the two up.
    const int pad = blurRadius * 2;
    const int w = width_ + 2 * pad, h = height_ + 2 * pad;
    std::vector<float> alpha(std::size_t(w) * h, 0), tmp(alpha.size(), 0);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            alpha[std::size_t(y + pad) * w + x + pad] = px_[(std::size_t(y) * width_ + x) * 4 + 3];
    // Two box passes each way approximate a gaussian.
    for (int pass = 0; pass < 2; ++pass) {
        // Rows are blurred into tmp and columns back into alpha, so the next pass starts from
        // alpha again. Writing in place would feed blurred values into their neighbours' sums.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float sum = 0;
                for (int k = -blurRadius; k <= blurRadius; ++k) {
                    const int sx = x + k;
                    if (sx >= 0 && sx < w) sum += alpha[std::size_t(y) * w + sx];
                }
                // The divisor is the full window even where part of it falls off the canvas, which
                // treats the outside as transparent. A radius of 3 averages 7 pixels.
                tmp[std::size_t(y) * w + x] = sum / (2 * blurRadius + 1);
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float sum = 0;
                for (int k = -blurRadius; k <= blurRadius; ++k) {
                    const int sy = y + k;
                    if (sy >= 0 && sy < h) sum += tmp[std::size_t(sy) * w + x];
                }
                alpha[std::size_t(y) * w + x] = sum / (2 * blurRadius + 1);
            }
    }
    Canvas out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.Set(x, y, {0, 0, 0, alpha[std::size_t(y) * w + x] * opacity});
    return out;
}

namespace {

int PngColorType(const SDL_Surface* surface) {
    if (surface->format->format == SDL_PIXELFORMAT_RGB24) return PNG_COLOR_TYPE_RGB;
    if (surface->format->format == SDL_PIXELFORMAT_INDEX8) return PNG_COLOR_TYPE_PALETTE;
    return PNG_COLOR_TYPE_RGBA;
}

// One PNG in memory at the given deflate level and row filters. False when libpng gave up (it
// jumps back here, so nothing with a destructor lives in this frame).
bool WriteRows(png_structp png, png_infop info, SDL_Surface* surface, const std::vector<png_color>& palette,
               int level, int filters) {
    // Must come before the libpng calls below: an error in one of them jumps back here with a
    // non-zero value, and without a jump target set in this live frame there would be nowhere to
    // return to.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    const int colorType = PngColorType(surface);
    png_set_IHDR(png, info, png_uint_32(surface->w), png_uint_32(surface->h), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // png_write_info emits the header chunks, so the palette has to be set before it.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_set_compression_level(png, level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_write_info(png, info);
    // Rows are found through pitch, since SDL may pad them beyond the pixel data.
    for (int y = 0; y < surface->h; ++y)
        png_write_row(png, static_cast<png_bytep>(surface->pixels) + std::size_t(y) * surface->pitch);
    png_write_end(png, info);
    return true;
}

std::optional<std::string> Encode(SDL_Surface* surface, int level, int filters) {
    std::vector<png_color> palette;
    if (PngColorType(surface) == PNG_COLOR_TYPE_PALETTE) {
        const SDL_Palette* colors = surface->format->palette;
        for (int i = 0; i < colors->ncolors; ++i)
            palette.push_back({colors->colors[i].r, colors->colors[i].g, colors->colors[i].b});
    }
    // The string, like the palette, lives in this frame and not in WriteRows, so a libpng error
    // jump does not pass over its destructor.
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info)
        png_set_write_fn(
            png, &bytes,
            [](png_structp to, png_bytep data, png_size_t size) {
                static_cast<std::string*>(png_get_io_ptr(to))->append(reinterpret_cast<char*>(data), size);
            },
            nullptr);
    const bool ok = info && WriteRows(png, info, surface, palette, level, filters);
    // Runs on success and failure alike and releases whichever of the two structs was created.
    png_destroy_write_struct(&png, &info);
    if (!ok) return std::nullopt;
    return bytes;
}

// Stored: deflate's stored blocks, nothing to inflate. Deflated: unfiltered rows unless a filter
// makes the file a third smaller; rows without a filter decode in about half the time, and flat
// card art compresses better without one anyway.
bool Write(SDL_Surface* surface, const std::string& path, Packing packing) {
    std::optional<std::string> bytes = Encode(surface, packing == Packing::Stored ? 0 : 9, PNG_FILTER_NONE);
    if (bytes && packing == Packing::Deflated) {
        std::optional<std::string> filtered = Encode(surface, 9, PNG_ALL_FILTERS);
        // Compares in whole numbers: against 900,000 unfiltered bytes the filtered version must be
        // below 600,000. If the second encoding fails, the first is still used.
        if (filtered && filtered->size() * 3 < bytes->size() * 2) bytes = std::move(filtered);
    }
    if (!bytes) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes->data(), 1, bytes->size(), file) == bytes->size();
    // fclose comes first in the condition so that the file is closed even after a short write; it
    // can also report an error when buffered data is flushed.
    return std::fclose(file) == 0 && written;
}

}  // namespace

bool SavePng(const Canvas& canvas, const std::string& path, Packing packing) {
    bool opaque = true;
    // The limit matches ToByte's rounding: alpha from 254.5 / 255 up would be stored as 255, so
    // dropping the channel loses nothing. The scan stops at the first pixel below it.
    for (int y = 0; y < canvas.Height() && opaque; ++y)
        for (int x = 0; x < canvas.Width() && opaque; ++x) opaque = canvas.At(x, y).a >= 254.5f / 255;
    // This choice of format is what PngColorType later reads. Both formats keep bytes in memory as
    // R, G, B (and A), the order PNG rows need on any platform.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, canvas.Width(), canvas.Height(), opaque ? 24 : 32,
                                       opaque ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    for (int y = 0; y < canvas.Height(); ++y) {
        auto* row = static_cast<std::uint8_t*>(surface->pixels) + std::size_t(y) * surface->pitch;
        for (int x = 0; x < canvas.Width(); ++x) {
            const Color c = canvas.At(x, y);
            const std::uint8_t a = ToByte(c.a);
            // Fully transparent pixels carry no colour, which also keeps the files small.
            std::uint8_t rgb[3] = {ToByte(c.r), ToByte(c.g), ToByte(c.b)};
            if (a == 0) rgb[0] = rgb[1] = rgb[2] = 0;
            std::uint8_t* p = row + x * (opaque ? 3 : 4);
            p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2];
            if (!opaque) p[3] = a;
        }
    }
    const bool ok = Write(surface, path, packing);
    SDL_FreeSurface(surface);
    return ok;
}

// Needs at least width * height indices, row after row without padding, each referring to an entry
// of the palette. The alpha of the palette colours is dropped.
bool SavePalettePng(int width, int height, const std::vector<std::uint8_t>& indices,
                    const std::vector<Color>& palette, const std::string& path, Packing packing) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 8, SDL_PIXELFORMAT_INDEX8);
    if (!surface) return false;
    std::vector<SDL_Color> colors;
    for (const Color& c : palette) colors.push_back({ToByte(c.r), ToByte(c.g), ToByte(c.b), 255});
    // Encode reads the colours back from the surface's palette, so they must be set before Write.
    SDL_SetPaletteColors(surface->format->palette, colors.data(), 0, int(colors.size()));
    // Copies row by row because the surface's pitch may be larger than the width.
    for (int y = 0; y < height; ++y)
        std::copy_n(indices.begin() + std::ptrdiff_t(y) * width, width,
                    static_cast<std::uint8_t*>(surface->pixels) + std::size_t(y) * surface->pitch);
    const bool ok = Write(surface, path, packing);
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace assets
