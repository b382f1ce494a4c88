#pragma once

#include "pipeline/kernels/detail/KernelMath.h"

#include <cmath>

// The grain's value noise for span loops: branch-free, and bit for bit the noise of
// `qvValueNoise`, so the span form draws the very grain the per-pixel form draws. The hash is
// chaotic (a fract of products), so a product fused into an add (FMA) changes the pattern, not
// just its last bit: loops using these must be compiled without contraction (a target without
// FMA, or #pragma GCC optimize("fp-contract=off") over the functions they are inlined into;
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

/// How the noise takes floors. Both policies give floor(x) bit for bit for every float; they
/// differ in what a target vectorises. `PortableFloor` is plain x86-64 arithmetic;
/// `RoundingFloor` is std::floor, a single rounding instruction from SSE4.1 on (gcc vectorises
/// it there, given -fno-trapping-math) but a library call below, so only for loops compiled for
/// such a target.
struct PortableFloor {
    static float floor(float x) { return vfloor(x); }
    /// floor x for x in [0, 2^23] or NaN, in half the work of `vfloor`: adding 2^23 leaves no
    /// fraction bits, and without negatives or huge values there is nothing else to mind.
    static float floorSmallNonNegative(float x)
    {
        constexpr float kTwoTo23 = 8388608.0f;
        const float rounded = (x + kTwoTo23) - kTwoTo23;
        return rounded > x ? rounded - 1.0f : rounded;
    }
};

struct RoundingFloor {
    static float floor(float x) { return std::floor(x); }
    static float floorSmallNonNegative(float x) { return std::floor(x); }
};

/// The first step of `qvHash` along one axis: fract(p · scale), in [0, 1), or NaN for p = ±∞
/// or NaN (0 from 2^23 up, where floats have no fraction).
template <class Floor = PortableFloor>
inline float vhashAxis(float p, float scale)
{
    const float scaled = p * scale;
    return scaled - Floor::floor(scaled);
}

/// `qvHash` finished from its two axis steps. With both in [0, 1] (or NaN), the last product is
/// in [0, 10^4], so its floor is the cheap one.
template <class Floor = PortableFloor>
inline float vhashCombine(float x, float y)
{
    const float d = x * (y + 33.33f) + y * (x + 33.33f);
    x += d;
    y += d;
    const float product = (x + y) * x;
    return product - Floor::floorSmallNonNegative(product);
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
template <class Floor = PortableFloor>
inline float vvalueNoise(float px, const NoiseRow& row)
{
    const float ix = Floor::floor(px);
    float fx = px - ix;
    fx = fx * fx * (3.0f - 2.0f * fx);
    const float left = vhashAxis<Floor>(ix, 0.1031f);
    const float right = vhashAxis<Floor>(ix + 1.0f, 0.1031f);
    const float a = vhashCombine<Floor>(left, row.hashBelow);
    const float b = vhashCombine<Floor>(right, row.hashBelow);
    const float c = vhashCombine<Floor>(left, row.hashAbove);
    const float d = vhashCombine<Floor>(right, row.hashAbove);
    return mix(mix(a, b, fx), mix(c, d, fx), row.weight) - 0.5f;
}

} // namespace pipeline::kernels::detail
