#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace assets {

// A colour with straight (not premultiplied) alpha, every channel 0..1.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;

    static Color Hex(std::uint32_t rgb, float alpha = 1);
    Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
};

Color Mix(Color from, Color to, float t);
Color Lighten(Color c, float t);  // towards white
Color Darken(Color c, float t);   // towards black

struct Box {
    float x0, y0, x1, y1;
};

// An area given by an inside test; bounds limit where the test is asked.
struct Shape {
    Box bounds;
    std::function<bool(float x, float y)> inside;
};

Shape Circle(float cx, float cy, float r);
Shape Ellipse(float cx, float cy, float rx, float ry, float angleDeg = 0);
Shape RoundedRect(float x, float y, float w, float h, float radius);
Shape Polygon(std::vector<std::pair<float, float>> points);  // even-odd rule
Shape Capsule(float x0, float y0, float x1, float y1, float radius);
// A band of the given width along an ellipse, from angle a0 to a1 in degrees (0 = right, 90 = down).
Shape Arc(float cx, float cy, float rx, float ry, float width, float a0, float a1);
// The corners of a star, the first point at angleDeg (-90 = straight up).
std::vector<std::pair<float, float>> StarPoints(float cx, float cy, float outer, float inner, int points,
                                                float angleDeg = -90);
Shape Star(float cx, float cy, float outer, float inner, int points, float angleDeg = -90);
Shape Union(Shape a, Shape b);
Shape Subtract(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
Shape Ring(float cx, float cy, float r, float width);
Shape RoundedFrame(float x, float y, float w, float h, float radius, float width);

using Paint = std::function<Color(float x, float y)>;

// A picture kept as premultiplied floats so that blending and resampling stay exact.
class Canvas {
public:
    Canvas(int width, int height, Color fill = {});

    int Width() const { return width_; }
    int Height() const { return height_; }
    Color At(int x, int y) const;  // straight alpha
    void Set(int x, int y, Color c);
    // Source-over of c, scaled by coverage.
    void Blend(int x, int y, Color c, float coverage = 1);
    // Premultiplied bilinear sample at a real position (pixel centres at .5), transparent outside.
    void Sample(float x, float y, float out[4]) const;

    void Fill(const Shape& shape, Color color);
    void Fill(const Shape& shape, const Paint& paint);
    // Later fills take their shapes in design units: pixel = design * scale + offset.
    void SetView(float scale, float offsetX, float offsetY);
    // Draws another canvas turned by angle about its centre, scaled, with its centre at (cx, cy).
    void Draw(const Canvas& src, float cx, float cy, float angleDeg = 0, float scale = 1, float opacity = 1);
    // A soft dark copy of this canvas's alpha, for drop shadows.
    Canvas Shadow(int blurRadius, float opacity) const;

private:
    int width_, height_;
    std::vector<float> px_;
    float viewScale_ = 1, viewX_ = 0, viewY_ = 0;  // premultiplied r, g, b, a
};

// How a PNG's pixels are packed. The pictures of the game's first frames are stored: a few
// hundred kilobytes more on disk, and a decode that is a copy instead of an inflate.
enum class Packing { Deflated, Stored };

// Writes an 8-bit PNG (RGB when fully opaque, RGBA otherwise); false when it cannot.
bool SavePng(const Canvas& canvas, const std::string& path, Packing packing = Packing::Deflated);
// Writes a palette PNG: one index per pixel into at most 256 opaque colours.
bool SavePalettePng(int width, int height, const std::vector<std::uint8_t>& indices,
                    const std::vector<Color>& palette, const std::string& path,
                    Packing packing = Packing::Deflated);

}  // namespace assets
