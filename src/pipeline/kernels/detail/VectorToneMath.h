#pragma once

#include "pipeline/kernels/detail/KernelMath.h"
#include "pipeline/kernels/detail/VectorMath.h"

#include <limits>

// Span-loop forms of the tone kernels' shared helpers (see VectorMath.h for the reasoning). The
// smoothsteps trade a division by a constant for a multiplication by its reciprocal, which is an
// ulp or so from the helper they stand for; the rest do with fewer operations what the tone
// kernels' spans would otherwise take from VectorMath.h.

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

/// tanh x for |x| ≤ 9, where callers clamp as their references do; NaN propagates. A rational
/// fit x·P(x²)/Q(x²), degree 4 over 4 in x² (our fit; relative error ≈ 4e−7, and up to 2e−7
/// above 1 near 9): half the operations of (e − 1)/(e + 1) through an exponential, and no
/// cancellation near 0.
inline float tanhSpan(float x)
{
    const float t = x * x;
    float p = 1.335545452e-8f;
    p = p * t + 2.060967745e-5f;
    p = p * t + 3.495625220e-3f;
    p = p * t + 1.338105798e-1f;
    p = p * t + 1.0f;
    float q = 7.776889674e-7f;
    q = q * t + 3.285694693e-4f;
    q = q * t + 2.587712370e-2f;
    q = q * t + 4.671437144e-1f;
    q = q * t + 1.0f;
    return x * p / q;
}

} // namespace pipeline::kernels::detail
