#pragma once

#include "pipeline/kernels/detail/KernelMath.h"
#include "pipeline/kernels/detail/VectorMath.h"

#include <limits>

// Span-loop forms of the tone kernels' shared helpers (see VectorMath.h for the reasoning).
// Each trades a division by a constant for a multiplication by its reciprocal, which is an ulp
// or so from the helper it stands for.

namespace pipeline::kernels::detail {

/// `smoothstep(e0, e1, x)` given e0 and 1 / (e1 − e0).
inline float smoothstepOver(float e0, float inverseWidth, float x)
{
    const float t = clamp01((x - e0) * inverseWidth);
    return t * t * (3.0f - 2.0f * t);
}

/// `midToneWeight(b)`.
inline float midToneWeightSpan(float b)
{
    return smoothstepOver(0.02f, 1.0f / 0.23f, b) * (1.0f - smoothstepOver(0.75f, 4.0f, b));
}

/// `vlog2` of a floored value: x ≥ 2^−126, +∞ or NaN (both given back). The same bits as
/// `vlog2` there, without its selects for zero and negative inputs.
inline float vlog2AboveFloor(float x)
{
    const float result = log2Centred(x);
    return x < std::numeric_limits<float>::infinity() ? result : x;
}

} // namespace pipeline::kernels::detail
