#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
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

/// 2^f for f in [−0.5, 0.5]: 1 + f·P(f), P a degree-6 fit (relative error ≈ 2e−7).
inline float exp2Fraction(float f)
{
    float p = 1.535336188319500e-4f;
    p = p * f + 1.339887440266574e-3f;
    p = p * f + 9.618437357674640e-3f;
    p = p * f + 5.550332471162809e-2f;
    p = p * f + 2.402264791363012e-1f;
    p = p * f + 6.931472028550421e-1f;
    return 1.0f + f * p;
}

/// `vexp2` for x known to lie in [−126, 128]: the same bits, without its guards for the
/// ends, the infinities and NaN.
inline float vexp2Within(float x)
{
    const float whole = roundNearest(x);
    const float mantissa = exp2Fraction(x - whole);
    return std::bit_cast<float>(std::bit_cast<std::int32_t>(mantissa) + (static_cast<std::int32_t>(whole) << 23));
}

/// 2^x for x in [−126, 128], as `vexp2` gives it there, without its selects for the arguments
/// beyond: for loops whose arguments stay in range. Below −126 it gives 2^−126, NaN included.
inline float vexp2InRange(float x)
{
    // NaN fails the comparison inside max, so the integer conversion always sees a number.
    return vexp2Within(std::max(-126.0f, std::min(x, 128.0f)));
}

/// 2^x. Below −126 it gives 0 (libm gives subnormals there); 128 and above give +∞ as libm does.
inline float vexp2(float x)
{
    const float result = x < -126.0f ? 0.0f : vexp2InRange(x);
    return x != x ? x : result;
}

/// e^x, through 2^(x·log2 e).
inline float vexp(float x) { return vexp2(x * 1.4426950408889634f); }

/// ln(1 + z) for z in [√½ − 1, √2 − 1]: z − z²/2 + z³·P(z) (relative error ≈ 1e−7). The
/// logarithms centre their mantissa on 1 and take the rest from here.
inline float lnOnePlusCentred(float z)
{
    const float z2 = z * z;
    float p = 7.0376836292e-2f;
    p = p * z - 1.1514610310e-1f;
    p = p * z + 1.1676998740e-1f;
    p = p * z - 1.2420140846e-1f;
    p = p * z + 1.4249322787e-1f;
    p = p * z - 1.6668057665e-1f;
    p = p * z + 2.0000714765e-1f;
    p = p * z - 2.4999993993e-1f;
    p = p * z + 3.3333331174e-1f;
    return z + z2 * (z * p - 0.5f);
}

/// log2 x for a normal positive x through `lnOnePlusCentred`, with the mantissa centred on 1 by
/// integer arithmetic: subtracting the bits of √½ leaves the exponent of x/√½ in the top bits,
/// and taking that exponent off x puts the mantissa in [√½, √2) directly. (A select between m
/// and m/2 instead makes gcc 12 evaluate the series twice.) Other inputs give finite nonsense
/// for the callers' selects to replace; subnormals land between −127 and −126.
inline float log2Centred(float x)
{
    // Unsigned arithmetic: negative inputs wrap, where signed arithmetic would overflow.
    constexpr std::uint32_t kSqrtHalfBits = 0x3f3504f3;
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    const std::int32_t exponent = static_cast<std::int32_t>(bits - kSqrtHalfBits) >> 23;
    const float z = std::bit_cast<float>(bits - (static_cast<std::uint32_t>(exponent) << 23)) - 1.0f;
    return static_cast<float>(exponent) + lnOnePlusCentred(z) * 1.4426950408889634f;
}

/// log2 x: −∞ at 0, NaN below 0, +∞ at +∞. Subnormal inputs give −127 … −126 (a few stops off,
/// far below any value a kernel distinguishes).
inline float vlog2(float x)
{
    float result = log2Centred(x);
    constexpr float kInf = std::numeric_limits<float>::infinity();
    result = x == kInf ? kInf : result;
    result = x == 0.0f ? -kInf : result;
    result = x < 0.0f ? std::numeric_limits<float>::quiet_NaN() : result;
    return x != x ? x : result;
}

/// x^y for x ≥ 0 (0^y is 0 for y > 0, 1 for y = 0, +∞ for y < 0, given |y| ≥ 1e−36); NaN for
/// x < 0. No select depends on y alone: gcc does not vectorise a select on a loop-invariant
/// condition, and a kernel's exponent is often the same in every lane.
inline float vpow(float x, float y)
{
    // log2 0 = −∞ becomes −FLT_MAX, so y·log2 x at x = 0 is a huge negative (2^ gives 0), a
    // huge positive (+∞) or 0 (1), where −∞ would give NaN for y = 0.
    return vexp2(y * std::max(vlog2(x), -std::numeric_limits<float>::max()));
}

/// Cube root keeping the sign, sign(x)·|x|^(1/3), for any float: ±0 and ±∞ give themselves,
/// NaN propagates. An exponent-thirding bit estimate (within 4 %) refined by two Halley steps
/// (cubic convergence: about one float ulp). Magnitudes outside [1e−24, 1e24] are first scaled
/// by 2^∓72 (a multiple of three, so the root scales back by 2^±24 exactly), which keeps
/// subnormals out of the bit estimate and the cube inside the float range. Within that range it
/// repeats `qvCbrt` operation for operation, and the output gamut and colour spans rely on it:
/// built without fused multiply-adds, the two give the same bits.
inline float vcbrt(float x)
{
    const float a = std::abs(x);
    const bool tiny = a < 1e-24f;
    const bool huge = a > 1e24f;
    const float scaled = tiny ? a * 0x1p72f : (huge ? a * 0x1p-72f : a);
    // 709921077 = (127 − 127/3)·2^23, the thirded exponent bias.
    const float estimate = std::bit_cast<float>(std::bit_cast<std::uint32_t>(scaled) / 3u + 709921077u);
    // Written out twice: an inner loop, even of two steps, keeps the caller's loop scalar.
    const auto halley = [scaled](float y) {
        const float y3 = y * y * y;
        return y * (y3 + 2.0f * scaled) / (2.0f * y3 + scaled);
    };
    float y = halley(halley(estimate));
    y = tiny ? y * 0x1p-24f : (huge ? y * 0x1p24f : y);
    // Zero and infinity are their own roots; Halley's quotient would give y/2 and ∞/∞ there.
    y = a == 0.0f || a == std::numeric_limits<float>::infinity() ? a : y;
    return std::copysign(y, x);
}

/// The angle of (x, y) in [−π, π], as atan2 (at the origin it gives ±0 where libm gives ±π for
/// x = −0, and two infinities give NaN); NaN propagates. Folded to an octant, tan of angles
/// beyond π/8 shifted by π/4, then a degree-9 odd fit (Cephes' atanf; relative error ≈ 2e−7).
inline float vatan2(float y, float x)
{
    constexpr float kPi = 3.14159265358979f;
    const float ax = std::abs(x);
    const float ay = std::abs(y);
    const float longer = std::max(ax, ay);
    const float shorter = std::min(ax, ay);
    // One division for both ranges: tan(θ − π/4) = (t − 1)/(t + 1) with t = shorter/longer.
    const bool beyondEighth = shorter > 0.41421356f * longer;
    const float num = beyondEighth ? shorter - longer : shorter;
    const float den = beyondEighth ? shorter + longer : longer;
    const float u = longer > 0.0f ? num / den : 0.0f;
    const float z = u * u;
    float p = 8.05374449538e-2f;
    p = p * z - 1.38776856032e-1f;
    p = p * z + 1.99777106478e-1f;
    p = p * z - 3.33329491539e-1f;
    float angle = u + u * z * p + (beyondEighth ? 0.25f * kPi : 0.0f);
    angle = ay > ax ? 0.5f * kPi - angle : angle;
    angle = x < 0.0f ? kPi - angle : angle;
    angle = x != x || y != y ? x + y : angle; // min, max and the selects drop NaN
    return std::copysign(angle, y);
}

} // namespace pipeline::kernels::detail
