#pragma once
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace fh {

// The largest chip amount the game holds: every whole number up to it is exact in a double.
inline constexpr double kMaxChipAmount = 9007199254740991.0;  // 2^53 - 1

// The one way chip amounts are shown: grouped below one million, then " lac" and " cr". Amounts
// beyond ±kMaxChipAmount (the infinities too) show as that amount; NaN shows as 0.
std::string FormatNumber(double amount);

// "RRGGBBAA" in hexadecimal; opaque white (and a warning) when the text cannot be read.
Color HexToColor(const std::string& text);

// Cubic Bézier curves for flying chips.
Vec3 CalculateBezierPoint(float t, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3);
// Points along the curve of the first four points, from p0 to p3; empty for fewer than four points
// or fewer than two segments.
std::vector<Vec3> AddCurve(const std::vector<Vec3>& points, int segmentsCount);

// An amount as a plain number, for the "coins added" toast.
std::string PlainNumber(double amount);

}  // namespace fh
