#pragma once

#include "pipeline/kernels/detail/KernelMath.h"
#include "pipeline/kernels/detail/SpanPixels.h"
#include "pipeline/kernels/detail/VectorMath.h"

#include <bit>
#include <cstdint>
#include <limits>

// Span-loop helpers of the guided filter's steps (see VectorMath.h for the reasoning). The
// logarithms take plain floats, not Vec3 or Rgba members, so that gcc keeps every value in a
// vector register instead of selecting between addresses. The steps compute their lanes into
// channel arrays (SpanPixels.h).

namespace pipeline::kernels::detail {

/// log2 x for x that is a normal positive float, +∞ or NaN (both give themselves): `vlog2`'s
/// series, with the mantissa centred on 1 by integer arithmetic. Subtracting the bits of √½
/// leaves the exponent of x/√½ in the top bits, and taking that exponent off x puts the
/// mantissa in [√½, √2) directly. gcc 12 turns `vlog2`'s select on the mantissa into two
/// evaluations of the series; this form has one, and the guide steps' arguments (floored well
/// above zero) never need `vlog2`'s cases for zero, negatives or subnormals.
inline float vlog2Normal(float x)
{
    constexpr std::int32_t kSqrtHalfBits = 0x3f3504f3;
    const std::int32_t bits = std::bit_cast<std::int32_t>(x);
    const std::int32_t exponent = (bits - kSqrtHalfBits) >> 23;
    const float z = std::bit_cast<float>(bits - exponent * (1 << 23)) - 1.0f;
    const float result = static_cast<float>(exponent) + lnOnePlusCentred(z) * 1.4426950408889634f;
    // Two selects: gcc 12 does not vectorise one on a combined condition.
    const float finite = x == std::numeric_limits<float>::infinity() ? x : result;
    return x != x ? x : finite;
}

/// `logLuminance` with the vector logarithm.
inline float vlogLuminance(float r, float g, float b)
{
    return vlog2Normal(std::max(luminance({r, g, b}), 0.0f) + 0.0005f);
}

/// `logNorm` with the vector logarithm.
inline float vlogNorm(float r, float g, float b)
{
    return vlog2Normal(std::max(norm({r, g, b}), 0.0000153f));
}

} // namespace pipeline::kernels::detail
