#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

// Branch-free float maths for span loops. libm's scalar calls stop the compiler from
// vectorising a loop; these are plain arithmetic and selects, so a `#pragma omp simd` loop that
// uses them becomes vector code. Accuracy is a few float ulps over the ranges the kernels use
// (each function says its edges); NaN propagates. Kernels keep libm in their per-pixel
// reference, and tests hold the span versions to it.

namespace pipeline::kernels::detail {

/// Rounds to the nearest integer (ties to even) for |x| < 2^22 without a rounding instruction,
/// which plain x86-64 lacks: adding and subtracting 1.5·2^23 leaves no fraction bits.
inline float roundNearest(float x)
{
    constexpr float kShifter = 12582912.0f;
    return (x + kShifter) - kShifter;
}

/// 2^x. Below −126 it gives 0 (libm gives subnormals there); 128 and above give +∞ as libm does.
inline float vexp2(float x)
{
    const float clamped = std::min(std::max(x, -126.0f), 128.0f); // NaN stays NaN
    const float whole = roundNearest(clamped);
    const float f = clamped - whole; // [−0.5, 0.5]
    // 2^f − 1 = f·P(f), a degree-6 fit on [−0.5, 0.5] (relative error ≈ 2e−7).
    float p = 1.535336188319500e-4f;
    p = p * f + 1.339887440266574e-3f;
    p = p * f + 9.618437357674640e-3f;
    p = p * f + 5.550332471162809e-2f;
    p = p * f + 2.402264791363012e-1f;
    p = p * f + 6.931472028550421e-1f;
    const float mantissa = 1.0f + f * p;
    // NaN compares false, so the integer conversion below always sees a number.
    const float exponent = whole >= -126.0f ? whole : -126.0f;
    const std::int32_t bits = std::bit_cast<std::int32_t>(mantissa) + (static_cast<std::int32_t>(exponent) << 23);
    const float result = x < -126.0f ? 0.0f : std::bit_cast<float>(bits);
    return x != x ? x : result;
}

/// e^x, through 2^(x·log2 e).
inline float vexp(float x) { return vexp2(x * 1.4426950408889634f); }

/// log2 x: −∞ at 0, NaN below 0, +∞ at +∞. Subnormal inputs read as if normal (an error of at
/// most a few stops below 2^-126, far under any value a kernel distinguishes).
inline float vlog2(float x)
{
    const std::int32_t bits = std::bit_cast<std::int32_t>(x);
    float exponent = static_cast<float>(((bits >> 23) & 0xff) - 127);
    float m = std::bit_cast<float>((bits & 0x007fffff) | 0x3f800000); // [1, 2)
    // Centre the mantissa on 1 so the series converges fast: [√½, √2).
    const bool high = m > 1.41421356f;
    m = high ? m * 0.5f : m;
    exponent = high ? exponent + 1.0f : exponent;
    const float z = m - 1.0f;
    const float z2 = z * z;
    // ln(1 + z) = z − z²/2 + z³·P(z) on [√½ − 1, √2 − 1] (relative error ≈ 1e−7).
    float p = 7.0376836292e-2f;
    p = p * z - 1.1514610310e-1f;
    p = p * z + 1.1676998740e-1f;
    p = p * z - 1.2420140846e-1f;
    p = p * z + 1.4249322787e-1f;
    p = p * z - 1.6668057665e-1f;
    p = p * z + 2.0000714765e-1f;
    p = p * z - 2.4999993993e-1f;
    p = p * z + 3.3333331174e-1f;
    const float ln = z + z2 * (z * p - 0.5f);
    float result = exponent + ln * 1.4426950408889634f;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    result = x == kInf ? kInf : result;
    result = x == 0.0f ? -kInf : result;
    result = x < 0.0f ? std::numeric_limits<float>::quiet_NaN() : result;
    return x != x ? x : result;
}

/// x^y for x ≥ 0 (0^y is 0 for y > 0, 1 for y = 0, +∞ for y < 0); NaN for x < 0.
inline float vpow(float x, float y)
{
    const float magnitude = vexp2(y * vlog2(x));
    const float atZero = y > 0.0f ? 0.0f : (y == 0.0f ? 1.0f : std::numeric_limits<float>::infinity());
    return x == 0.0f ? atZero : magnitude;
}

} // namespace pipeline::kernels::detail
