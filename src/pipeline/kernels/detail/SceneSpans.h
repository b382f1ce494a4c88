#pragma once

#include "pipeline/kernels/SceneShoulder.h"
#include "pipeline/kernels/detail/KernelMath.h"
#include "pipeline/kernels/detail/SceneParameters.h"
#include "pipeline/kernels/detail/SpanPixels.h"
#include "pipeline/kernels/detail/VectorMath.h"
#include "pipeline/kernels/detail/VectorToneMath.h"

// The scene-space kernels' spans as gain passes over channel arrays: each pass reads the colours
// and hands one gain per pixel to a sink, which stores it (for `storeScaled`) or scales the
// colours by it. Each kernel's span runs its own pass; the scene tone chain runs several on one
// span, scaling in place between them, with the same results bit for bit. Inline: each span
// variant compiles them for its own instruction set.

namespace pipeline::kernels::detail {

/// A gain sink that keeps each pixel's gain.
struct StoreGains {
    float* gains;
    void operator()(int i, float gain) const { gains[i] = gain; }
};

/// A gain sink that scales each pixel's colour by its gain, alpha untouched.
struct ScaleColours {
    SpanChannels& c;
    void operator()(int i, float gain) const
    {
        c.r[i] *= gain;
        c.g[i] *= gain;
        c.b[i] *= gain;
    }
};

// Pixels at or below the shoulder's knee get a gain of exactly 1, which leaves every channel bit
// for bit as it was, as the call operators' early return does. Each shoulder's gain is written
// over one denominator and the lines' gains are constants: one division a pixel instead of
// three, an ulp or so from the call operators' order of operations. The line's `v - v` keeps
// NaN and infinite norms giving NaN, as x/n does there.

/// 1 − 2·knee and knee², the shoulder's gains over one denominator.
inline constexpr float kShoulderSlope = 1.0f - 2.0f * kShoulderKnee;
inline constexpr float kShoulderKneeSquared = kShoulderKnee * kShoulderKnee;

template <class Sink>
void bitmapToSceneGains(const SpanChannels& c, int count, Sink sink)
{
    // x/n = (knee + (1 − knee)(n − knee)/(1 − n))/n = ((1 − 2·knee)·n + knee²)/(n·(1 − n)).
    constexpr float kLineGain = kShoulderSceneEnd / kShoulderDisplayEnd;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float n = norm({c.r[i], c.g[i], c.b[i]});
        const float shoulder = (kShoulderSlope * n + kShoulderKneeSquared) / (n * (1.0f - n));
        const float line = kLineGain + (n - n);
        const float gain = n <= kShoulderDisplayEnd ? shoulder : line;
        sink(i, n <= kShoulderKnee ? 1.0f : gain);
    }
}

template <class Sink>
void sceneToBitmapGains(const SpanChannels& c, int count, Sink sink)
{
    // n/x = (knee + (1 − knee)·u/(u + 1 − knee))/x with u = x − knee = (x − knee²)/(x·(x + 1 − 2·knee)).
    constexpr float kLineGain = kShoulderDisplayEnd / kShoulderSceneEnd;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float x = norm({c.r[i], c.g[i], c.b[i]});
        const float shoulder = (x - kShoulderKneeSquared) / (x * (x + kShoulderSlope));
        const float line = kLineGain + (x - x);
        const float gain = x <= kShoulderSceneEnd ? shoulder : line;
        sink(i, x <= kShoulderKnee ? 1.0f : gain);
    }
}

// The passes with exponentials run as short loops of about one logarithm or exponential each:
// out-of-order execution overlaps many pixels of a short loop but few of one long serial chain.

template <class Sink>
void rawGainGains(const RawGainParameters& k, const SpanChannels& c, const SpanChannels& guide, int count, Sink sink)
{
    // log2 of the norm as half the log2 of its square, (r² + g² + b²)/3: no square root.
    constexpr float kNormFloor = 0.0000153f;
    float y[SpanNode::kMaxSpan];
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float squared = (c.r[i] * c.r[i] + c.g[i] * c.g[i] + c.b[i] * c.b[i]) * (1.0f / 3.0f);
        y[i] = 0.5f * vlog2AboveFloor(std::max(squared, kNormFloor * kNormFloor));
    }
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float d = guide.r[i] * y[i] + guide.g[i] + (1.0f - guide.r[i]) * k.shift - kMiddleGreyStops;
        const float deep = 0.6f + 0.4f * smoothstepOver(-10.5f, 1.0f / 3.0f, d);
        const float shadow = (1.0f - smoothstepOver(-7.0f, 1.0f / 7.0f, d)) * deep * k.shadowStops;
        const float highlight = smoothstepOver(0.0f, 0.25f, d) * k.highlightStops;
        const float mid = guide.b[i] / (1.0f + std::abs(guide.b[i]) * 0.6f);
        const float structure = std::max(shadow, 0.0f) * 0.4f * mid;
        sink(i, vexp2(shadow + highlight + structure));
    }
}

/// `sceneCurve` with the span tanh, and the division by 1.6 as a multiplication.
inline float sceneCurveSpan(float d, float k)
{
    const float u = clamp(d * (1.0f / 1.6f), -9.0f, 9.0f);
    return d + (k - 1.0f) * 1.6f * tanhSpan(u);
}

template <class Sink>
void sceneToneGains(const SceneToneParameters& k, const SpanChannels& c, int count, Sink sink)
{
    float luma[SpanNode::kMaxSpan];
    float y[SpanNode::kMaxSpan];
    float d[SpanNode::kMaxSpan];
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        luma[i] = luminance({c.r[i], c.g[i], c.b[i]});
        y[i] = vlog2AboveFloor(std::max(luma[i], 0.0000001f));
    }
#pragma omp simd
    for (int i = 0; i < count; ++i)
        d[i] = sceneCurveSpan(y[i] - kMiddleGreyStops, k.slope);
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float dark = 1.0f - smoothstepOver(k.black, k.inverseBlackBand, d[i]);
        const float bright = smoothstepOver(k.whiteBottom, k.inverseWhiteBand, d[i]);
        const float stops = kMiddleGreyStops + d[i] - y[i] + k.blackGain * dark + k.whiteGain * bright;
        sink(i, luma[i] <= 0.0f ? 1.0f : vexp2(stops));
    }
}

} // namespace pipeline::kernels::detail
