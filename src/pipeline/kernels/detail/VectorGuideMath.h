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

/// log2 x for x that is a normal positive float, +∞ or NaN (both give themselves): `vlog2`
/// without its cases for zero, negatives and subnormals, which the guide steps' arguments
/// (floored well above zero) never need.
inline float vlog2Normal(float x)
{
    const float result = log2Centred(x);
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
