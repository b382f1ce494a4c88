#pragma once

#include "pipeline/kernels/detail/KernelMath.h"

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

} // namespace pipeline::kernels::detail
