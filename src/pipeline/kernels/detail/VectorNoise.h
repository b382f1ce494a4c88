#pragma once

#include "pipeline/kernels/detail/KernelMath.h"

#include <cmath>

// The grain's value noise for span loops: branch-free, and bit for bit the noise of
// `qvValueNoise`, so the span form draws the very grain the per-pixel form draws. The hash is
// chaotic (a fract of products), so a product fused into an add (FMA, which the AVX2 variant of
// a span loop would use) changes the pattern, not just its last bit: a file using these must be
// compiled without contraction (#pragma GCC optimize("fp-contract=off") before its includes;
// gcc's association barrier does not stop every fusion).

namespace pipeline::kernels::detail {

/// `floorFast` without a branch. Adding and subtracting 2^23 of the value's sign leaves no
/// fraction bits below 2^23 in magnitude (`roundNearest`'s 1.5·2^23 only reaches 2^22, short of
/// the halves between 2^22 and 2^23); at and above 2^23, infinities and NaN are their own floor.
/// (A truncating conversion would do as well, but gcc 12 makes a branch of it for AVX2.)
inline float vfloor(float x)
{
    constexpr float kTwoTo23 = 8388608.0f;
    const float shifter = x < 0.0f ? -kTwoTo23 : kTwoTo23;
    const float rounded = (x + shifter) - shifter;
    const float floored = rounded > x ? rounded - 1.0f : rounded;
    return std::abs(x) < kTwoTo23 ? floored : x; // NaN compares false
}

inline float vfract(float x) { return x - vfloor(x); }

/// The first step of `qvHash` along one axis: fract(p · scale).
inline float vhashAxis(float p, float scale) { return vfract(p * scale); }

/// `qvHash` finished from its two axis steps.
inline float vhashCombine(float x, float y)
{
    const float d = x * (y + 33.33f) + y * (x + 33.33f);
    x += d;
    y += d;
    return vfract((x + y) * x);
}

/// What value noise needs of one lattice row: the hash steps of the rows below and above py and
/// the smoothed fraction between them. Constant along a span, so computed once per span.
struct NoiseRow {
    float hashBelow, hashAbove, weight;
};

inline NoiseRow noiseRow(float py)
{
    const float iy = vfloor(py);
    const float fy = py - iy;
    return {vhashAxis(iy, 0.1030f), vhashAxis(iy + 1.0f, 0.1030f), fy * fy * (3.0f - 2.0f * fy)};
}

/// `qvValueNoise(px, py)` for the row of py.
inline float vvalueNoise(float px, const NoiseRow& row)
{
    const float ix = vfloor(px);
    float fx = px - ix;
    fx = fx * fx * (3.0f - 2.0f * fx);
    const float left = vhashAxis(ix, 0.1031f);
    const float right = vhashAxis(ix + 1.0f, 0.1031f);
    const float a = vhashCombine(left, row.hashBelow);
    const float b = vhashCombine(right, row.hashBelow);
    const float c = vhashCombine(left, row.hashAbove);
    const float d = vhashCombine(right, row.hashAbove);
    return mix(mix(a, b, fx), mix(c, d, fx), row.weight) - 0.5f;
}

} // namespace pipeline::kernels::detail
