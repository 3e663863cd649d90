/*
 * Turns chip amounts into display text, hexadecimal strings into colours and control points into
 * points on a curve. Both amount formatters pass their input through HeldAmount first, which keeps
 * the later rounding to long long in range. FormatNumber then chooses by size between
 * comma-grouped digits and a scaled form with a unit. Nothing here keeps state between calls.
 */
#include "core/helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/log.h"

namespace fh {

namespace {
std::string Fixed2(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The sign is taken off before grouping, so a minus never counts as a digit. FormatNumber sends
// every negative amount here whatever its size: -2500000 becomes "-2,500,000".
std::string Grouped(double amount) {
    long long whole = std::llround(amount);
    bool negative = whole < 0;
    std::string digits = std::to_string(negative ? -whole : whole);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: in "25000" that
        // is at i = 2, giving "25,000".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

// The short forms drop their decimals only when the scaled amount is a whole multiple of ten.
std::string Scaled(double scaled, double shown, const char* unit) {
    bool round = std::fmod(scaled, 10.0) == 0;
    return (round ? std::to_string(std::llround(shown)) : Fixed2(shown)) + unit;
}

// Returns -1 for a short text or a non-hex character, which no real byte can equal; "7f" gives 7 *
// 16 + 15 = 127.
int HexByte(const std::string& text, std::size_t at) {
    if (text.size() < at + 2) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + 2; ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}
// Within what the game holds, so that no conversion below can overflow.
double HeldAmount(double amount) {
    // NaN fails both comparisons of a clamp and would pass through it, so it is caught first.
    if (std::isnan(amount)) return 0;
    return std::clamp(amount, -kMaxChipAmount, kMaxChipAmount);
}
}  // namespace

std::string FormatNumber(double amount) {
    amount = HeldAmount(amount);
    if (amount >= 10000000) {
        // This counts tenths of the unit, so a multiple of ten means a whole number of units:
        // 20000000 gives 20 and "2 cr", 25000000 gives 25 and "2.50 cr".
        double c = amount / 1000000;
        return Scaled(c, c / 10, " cr");
    }
    if (amount >= 1000000) {
        double l = amount / 100000;
        return Scaled(l, l, " lac");
    }
    return Grouped(amount);
}

std::string PlainNumber(double amount) {
    amount = HeldAmount(amount);
    if (amount == std::floor(amount) && std::fabs(amount) < 9e18) return std::to_string(std::llround(amount));
    char text[64];
    std::snprintf(text, sizeof text, "%g", amount);
    return text;
}

Color HexToColor(const std::string& text) {
    int r = HexByte(text, 0), g = HexByte(text, 2), b = HexByte(text, 4), a = HexByte(text, 6);
    // All four pairs are required, so a text without the alpha pair or with a leading '#' ends
    // here; characters after the eighth are ignored.
    if (r < 0 || g < 0 || b < 0 || a < 0) {
        LogWarning("Something Wrong with parse string to Hex !!");
        return {1, 1, 1, 1};
    }
    return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
}

Vec3 CalculateBezierPoint(float t, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3) {
    float u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

std::vector<Vec3> AddCurve(const std::vector<Vec3>& points, int segmentsCount) {
    std::vector<Vec3> curve;
    if (points.size() < 4 || segmentsCount < 2) return curve;
    for (int i = 0; i < segmentsCount; ++i) {
        // Dividing by one less than the count puts the last point exactly on p3: five points get t
        // = 0, 0.25, 0.5, 0.75 and 1.
        float t = float(i) / float(segmentsCount - 1);
        curve.push_back(CalculateBezierPoint(t, points[0], points[1], points[2], points[3]));
    }
    return curve;
}

}  // namespace fh
