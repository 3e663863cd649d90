/*
 * Value types for positions, colours, rectangles and 2D transforms, with the conversion between
 * the game's two coordinate spaces. Everything is computed from the arguments and returned as a
 * new value, so there is no shared state. Transforms are composed with operator* and then applied
 * to points or directions; the two conversion functions at the end are each other's inverse.
 */
#pragma once
#include <cmath>
#include <cstdint>

namespace fh {

struct Vec2 {
    float x = 0, y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2 a, Vec2 b) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vec3 a, Vec3 b) = default;
};

// Colours are RGBA floats in 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(Color a, Color b) = default;
    // Takes 0xRRGGBB: 0xFF8000 gives r = 1, g = 128/255 (about 0.502) and b = 0. Bits above the
    // lowest 24 are ignored.
    static Color Rgb(std::uint32_t rgb, float alpha = 1) {
        return {float((rgb >> 16) & 0xFF) / 255.f, float((rgb >> 8) & 0xFF) / 255.f,
                float(rgb & 0xFF) / 255.f, alpha};
    }
    Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // x, y: top-left corner
    // All four edges count as inside, so a point on the shared edge of two touching rectangles is
    // in both.
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

// A 2D affine transform (column vectors): [a c tx; b d ty].
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Leaves the translation out, for directions and sizes, which must not change when the origin
    // moves.
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // The right-hand transform acts first: Translate({10, 0}) * Scale({2, 2}) takes (1, 1) to (2,
    // 2) and then to (12, 2).
    friend Affine operator*(const Affine& m, const Affine& n) {
        return {m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b,          m.a * n.c + m.c * n.d,
                m.b * n.c + m.d * n.d, m.a * n.tx + m.c * n.ty + m.tx, m.b * n.tx + m.d * n.ty + m.ty};
    }
    float Determinant() const { return a * d - b * c; }
    Affine Inverse() const {
        float det = Determinant();
        // A transform that flattens the plane has no inverse; the all-zero one returned instead
        // sends every point to (0, 0) and keeps infinities out of the results.
        if (std::fabs(det) < 1e-12f) return {0, 0, 0, 0, 0, 0};
        float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        // The new translation is the old one taken through the inverted matrix and negated, so
        // that Apply() followed by the inverse's Apply() ends where it began.
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    static Affine Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine Scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    // A positive angle turns the x axis towards the y axis: 90 degrees takes (1, 0) to (0, 1),
    // which is counter-clockwise where y points up.
    static Affine RotateDegrees(float deg) {
        float r = deg * 3.14159265358979f / 180.f;
        float cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }
};

inline constexpr float kLogicalWidth = 1280.f;
inline constexpr float kLogicalHeight = 720.f;

// Layout space has its origin at the screen centre with y up; screen space (input, screenshots,
// the automation protocol) has its origin at the top-left with y down.
inline Vec2 LayoutToScreen(Vec2 p) {
    // The centre (0, 0) becomes (640, 360), and the layout's top-left corner (-640, 360) becomes
    // (0, 0).
    return {p.x + kLogicalWidth / 2, kLogicalHeight / 2 - p.y};
}
inline Vec2 ScreenToLayout(Vec2 p) {
    return {p.x - kLogicalWidth / 2, kLogicalHeight / 2 - p.y};
}

}  // namespace fh
