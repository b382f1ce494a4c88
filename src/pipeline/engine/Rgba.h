#pragma once

#include <cmath>

namespace pipeline {

/// One pixel as the pipeline computes it: premultiplied RGBA in extended linear sRGB, 32-bit
/// float. Colour values may be negative or above 1. Kernels take and return these.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;

    friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

/// A position in working-space image coordinates: pixel units, origin at the lower-left corner
/// of the image being rendered, y up. Pixel (i, j) has its centre at (i + 0.5, j + 0.5).
struct Vec2 {
    float x = 0, y = 0;

    friend constexpr bool operator==(const Vec2&, const Vec2&) = default;
};

} // namespace pipeline

namespace pipeline {

// Spans of pixels are handed to conversions as plain float arrays.
static_assert(sizeof(Rgba) == 4 * sizeof(float), "Rgba must be four packed floats");

constexpr Rgba operator+(const Rgba& p, const Rgba& q) { return {p.r + q.r, p.g + q.g, p.b + q.b, p.a + q.a}; }
constexpr Rgba operator-(const Rgba& p, const Rgba& q) { return {p.r - q.r, p.g - q.g, p.b - q.b, p.a - q.a}; }
constexpr Rgba operator*(const Rgba& p, float s) { return {p.r * s, p.g * s, p.b * s, p.a * s}; }

} // namespace pipeline
