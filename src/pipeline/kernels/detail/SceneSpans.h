#pragma once

#include "pipeline/kernels/SceneShoulder.h"
#include "pipeline/kernels/detail/KernelMath.h"
#include "pipeline/kernels/detail/SceneParameters.h"
#include "pipeline/kernels/detail/SpanPixels.h"
#include "pipeline/kernels/detail/VectorMath.h"
#include "pipeline/kernels/detail/VectorToneMath.h"

// The scene-space kernels' spans as gain passes over channel arrays: each pass reads the colours
// and writes one gain per pixel, which `scaleColours` (or `storeScaled`) applies. Each kernel's
// span runs its own pass; the scene tone chain runs several on one span without storing
// between them, with the same results bit for bit. Inline: each span variant compiles them for
// its own instruction set.

namespace pipeline::kernels::detail {

/// c ← c · gain, alpha untouched.
inline void scaleColours(SpanChannels& c, const float* gains, int count)
{
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        c.r[i] *= gains[i];
        c.g[i] *= gains[i];
        c.b[i] *= gains[i];
    }
}

// Pixels at or below the shoulder's knee get a gain of exactly 1, which leaves every channel bit
// for bit as it was, as the call operators' early return does.

inline void bitmapToSceneGains(const SpanChannels& c, int count, float* gains)
{
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float n = norm({c.r[i], c.g[i], c.b[i]});
        const float shoulder = kShoulderKnee + 0.64f * (n - kShoulderKnee) / (1.0f - n);
        const float line = kShoulderSceneEnd * n / kShoulderDisplayEnd;
        const float x = n <= kShoulderDisplayEnd ? shoulder : line;
        gains[i] = n <= kShoulderKnee ? 1.0f : x / n;
    }
}

inline void sceneToBitmapGains(const SpanChannels& c, int count, float* gains)
{
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float x = norm({c.r[i], c.g[i], c.b[i]});
        const float u = x - kShoulderKnee;
        const float shoulder = kShoulderKnee + 0.64f * u / (u + 0.64f);
        const float line = kShoulderDisplayEnd * x / kShoulderSceneEnd;
        const float n = x <= kShoulderSceneEnd ? shoulder : line;
        gains[i] = x <= kShoulderKnee ? 1.0f : n / x;
    }
}

// The passes with exponentials run as short loops of about one logarithm or exponential each:
// out-of-order execution overlaps many pixels of a short loop but few of one long serial chain.

inline void rawGainGains(const RawGainParameters& k, const SpanChannels& c, const SpanChannels& guide, int count,
                         float* gains)
{
    float y[SpanNode::kMaxSpan];
#pragma omp simd
    for (int i = 0; i < count; ++i)
        y[i] = vlog2(std::max(norm({c.r[i], c.g[i], c.b[i]}), 0.0000153f));
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float d = guide.r[i] * y[i] + guide.g[i] + (1.0f - guide.r[i]) * k.shift - kMiddleGreyStops;
        const float deep = 0.6f + 0.4f * smoothstepOver(-10.5f, 1.0f / 3.0f, d);
        const float shadow = (1.0f - smoothstepOver(-7.0f, 1.0f / 7.0f, d)) * deep * k.shadowStops;
        const float highlight = smoothstepOver(0.0f, 0.25f, d) * k.highlightStops;
        const float mid = guide.b[i] / (1.0f + std::abs(guide.b[i]) * 0.6f);
        const float structure = std::max(shadow, 0.0f) * 0.4f * mid;
        gains[i] = vexp2(shadow + highlight + structure);
    }
}

/// `sceneCurve` with the vector exponential.
inline float sceneCurveSpan(float d, float k)
{
    const float u = clamp(d / 1.6f, -9.0f, 9.0f);
    const float e = vexp(2.0f * u);
    return d + (k - 1.0f) * 1.6f * ((e - 1.0f) / (e + 1.0f));
}

inline void sceneToneGains(const SceneToneParameters& k, const SpanChannels& c, int count, float* gains)
{
    float luma[SpanNode::kMaxSpan];
    float y[SpanNode::kMaxSpan];
    float d[SpanNode::kMaxSpan];
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        luma[i] = luminance({c.r[i], c.g[i], c.b[i]});
        y[i] = vlog2(std::max(luma[i], 0.0000001f));
    }
#pragma omp simd
    for (int i = 0; i < count; ++i)
        d[i] = sceneCurveSpan(y[i] - kMiddleGreyStops, k.slope);
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float dark = 1.0f - smoothstepOver(k.black, k.inverseBlackBand, d[i]);
        const float bright = smoothstepOver(k.whiteBottom, k.inverseWhiteBand, d[i]);
        const float stops = kMiddleGreyStops + d[i] - y[i] + k.blackGain * dark + k.whiteGain * bright;
        gains[i] = luma[i] <= 0.0f ? 1.0f : vexp2(stops);
    }
}

} // namespace pipeline::kernels::detail
