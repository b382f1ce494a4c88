/*
 * Supplies the double-precision side of kernel tests: small vector and colour helpers to compute
 * an expected result, a table of input pixels, and two ways to check the outcome. A test widens a
 * float pixel with rgb, runs it through these helpers and hands the result to expectNear, passing
 * alpha separately because D3 has only three components. Where a kernel must leave a pixel alone,
 * isBitIdentical is used, with no tolerance at all. Nothing here keeps state between calls.
 */
#pragma once

// Plain double-precision versions of the maths the kernels share, written for obviousness,
// not speed: the tests compare each float kernel with a reference built from these.

#include "pipeline/engine/Rgba.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace kernels_test {

struct D3 {
    double x = 0, y = 0, z = 0;
};

inline D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline D3 operator+(D3 a, double s) { return {a.x + s, a.y + s, a.z + s}; }
inline double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double minOf(D3 v) { return std::min({v.x, v.y, v.z}); }
inline double maxOf(D3 v) { return std::max({v.x, v.y, v.z}); }

using M3 = std::array<D3, 3>;
// Each D3 of the matrix is a row, so an output channel is the dot product of one row with the
// input.
inline D3 apply(const M3& m, D3 v) { return {dot(m[0], v), dot(m[1], v), dot(m[2], v)}; }

// Every row of these two matrices sums to 1 within rounding, so greys stay grey. The entries have
// seven decimals, so going there and back is only about that exact.
inline const M3 kToP3{{{0.8224621, 0.1775380, 0.0}, {0.0331941, 0.9668058, 0.0}, {0.0170827, 0.0723974, 0.9105199}}};
inline const M3 kFromP3{{{1.2249401, -0.2249404, 0.0}, {-0.0420569, 1.0420571, 0.0}, {-0.0196376, -0.0786361, 1.0982735}}};
inline const M3 kIdentity3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

inline D3 rgb(const pipeline::Rgba& s) { return {s.r, s.g, s.b}; }
inline double luminance(D3 c) { return 0.2126 * c.x + 0.7152 * c.y + 0.0722 * c.z; }
// Root mean square of the channels: a grey (v, v, v) gives |v|, and a negative channel counts by
// its magnitude.
inline double norm(D3 c) { return std::sqrt(dot(c, c)) / std::sqrt(3.0); }
inline double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
inline double smoothstep(double e0, double e1, double x)
{
    // The edges must differ, or this divides by zero. Example: edges 0 and 4 with x = 1 give t =
    // 0.25 and a result of 0.15625.
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}
inline double mix(double a, double b, double t) { return a + (b - a) * t; }
inline double softLimit(double x) { return std::tanh(std::clamp(x, -6.0, 6.0)); }
inline double midTones(double b) { return smoothstep(0.02, 0.25, b) * (1 - smoothstep(0.75, 1.0, b)); }

// Oklab from its published matrices.
inline D3 toLab(D3 c)
{
    // cbrt accepts a negative sum, which out-of-gamut colours can produce; pow with a fractional
    // exponent would return NaN there.
    const double l = std::cbrt(0.4122214708 * c.x + 0.5363325363 * c.y + 0.0514459929 * c.z);
    const double m = std::cbrt(0.2119034982 * c.x + 0.6806995451 * c.y + 0.1073969566 * c.z);
    const double s = std::cbrt(0.0883024619 * c.x + 0.2817188376 * c.y + 0.6299787005 * c.z);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}
inline D3 toRgb(double L, double a, double b)
{
    const double l = std::pow(L + 0.3963377774 * a + 0.2158037573 * b, 3);
    const double m = std::pow(L - 0.1055613458 * a - 0.0638541728 * b, 3);
    const double s = std::pow(L - 0.0894841775 * a - 1.2914855480 * b, 3);
    return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

/// A named input pixel for table-driven tests.
struct Sample {
    const char* name;
    pipeline::Rgba pixel;
};

/// Colours across the working range: black, greys, brights above 1, saturated and
/// out-of-gamut colours, a negative channel, partial alpha.
inline std::vector<Sample> colourTable()
{
    return {
        {"black", {0, 0, 0, 1}},
        {"deep shadow", {0.0004f, 0.0003f, 0.0005f, 1}},
        {"shadow", {0.012f, 0.01f, 0.008f, 1}},
        {"dark red", {0.05f, 0.01f, 0.008f, 1}},
        {"middle grey", {0.18f, 0.18f, 0.18f, 1}},
        {"skin", {0.45f, 0.25f, 0.16f, 1}},
        {"sky", {0.2f, 0.35f, 0.8f, 1}},
        {"foliage", {0.08f, 0.22f, 0.04f, 1}},
        {"light", {0.7f, 0.68f, 0.6f, 1}},
        {"near white", {0.95f, 0.97f, 0.99f, 1}},
        {"above white", {1.8f, 1.6f, 1.4f, 1}},
        {"far above white", {12.0f, 9.0f, 7.5f, 1}},
        {"saturated red", {0.9f, 0.02f, 0.01f, 1}},
        {"saturated green", {0.05f, 0.85f, 0.03f, 1}},
        {"saturated blue", {0.02f, 0.03f, 0.9f, 1}},
        {"wide-gamut cyan", {-0.08f, 0.6f, 0.55f, 1}},
        {"wide-gamut green", {-0.2f, 0.9f, -0.05f, 1}},
        {"half alpha", {0.2f, 0.1f, 0.05f, 0.5f}},
        {"transparent", {0, 0, 0, 0}},
    };
}

/// Expects each channel within `tolerance` of the reference, relative above magnitude 1.
inline void expectNear(const pipeline::Rgba& actual, D3 expected, double expectedAlpha, double tolerance)
{
    const auto near = [&](double a, double e, const char* channel) {
        // An expected 12 with tolerance 1e-5 may be off by 1.2e-4, while an expected 0.01 may
        // still be off by 1e-5. A NaN result fails.
        EXPECT_NEAR(a, e, tolerance * std::max(1.0, std::abs(e))) << "channel " << channel;
    };
    near(actual.r, expected.x, "r");
    near(actual.g, expected.y, "g");
    near(actual.b, expected.z, "b");
    near(actual.a, expectedAlpha, "a");
}

/// Bit-for-bit equality, NaN-safe and sign-of-zero aware.
inline bool isBitIdentical(const pipeline::Rgba& a, const pipeline::Rgba& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace kernels_test
