#pragma once

#include "pipeline/kernels/SceneShoulder.h"
#include "pipeline/kernels/detail/KernelMath.h"
#include "pipeline/kernels/detail/SceneParameters.h"
#include "pipeline/kernels/detail/SpanPixels.h"
#include "pipeline/kernels/detail/VectorMath.h"
#include "pipeline/kernels/detail/VectorToneMath.h"

// The scene-space kernels' spans as passes over channel arrays. The shoulders give a gain per
// pixel; the raw gain and the scene tone give stops, log2 of their gains, from a log2 norm or
// log2 luminance per pixel. A gain pass hands each pixel's gain to a sink, which stores it (for
// `storeScaled`) or scales the colours by it. The scene tone chain instead adds up its stages'
// stops in the log domain and takes one exponential. Inline: each span variant compiles them
// for its own instruction set.

namespace pipeline::kernels::detail {

/// A gain sink that keeps each pixel's gain.
struct StoreGains {
    float* gains;
    void operator()(int i, float gain) const { gains[i] = gain; }
};

// Pixels at or below the shoulder's knee get a gain of exactly 1, which leaves every channel bit
// for bit as it was, as the call operators' early return does. Each shoulder's gain is written
// over one denominator and the lines' gains are constants: one division a pixel instead of
// three, an ulp or so from the call operators' order of operations. The line's `v - v` keeps
// NaN and infinite norms giving NaN, as x/n does there.

/// 1 − 2·knee and knee², the shoulder's gains over one denominator.
inline constexpr float kShoulderSlope = 1.0f - 2.0f * kShoulderKnee;
inline constexpr float kShoulderKneeSquared = kShoulderKnee * kShoulderKnee;

/// `bitmapToScene`'s gain x/n for a display norm n:
/// (knee + (1 − knee)(n − knee)/(1 − n))/n = ((1 − 2·knee)·n + knee²)/(n·(1 − n)).
inline float bitmapToSceneGain(float n)
{
    constexpr float kLineGain = kShoulderSceneEnd / kShoulderDisplayEnd;
    const float shoulder = (kShoulderSlope * n + kShoulderKneeSquared) / (n * (1.0f - n));
    const float line = kLineGain + (n - n);
    const float gain = n <= kShoulderDisplayEnd ? shoulder : line;
    return n <= kShoulderKnee ? 1.0f : gain;
}

/// `sceneToBitmap`'s gain n/x for a scene norm x: with u = x − knee,
/// (knee + (1 − knee)·u/(u + 1 − knee))/x = (x − knee²)/(x·(x + 1 − 2·knee)).
inline float sceneToBitmapGain(float x)
{
    constexpr float kLineGain = kShoulderDisplayEnd / kShoulderSceneEnd;
    const float shoulder = (x - kShoulderKneeSquared) / (x * (x + kShoulderSlope));
    const float line = kLineGain + (x - x);
    const float gain = x <= kShoulderSceneEnd ? shoulder : line;
    return x <= kShoulderKnee ? 1.0f : gain;
}

template <class Sink>
void bitmapToSceneGains(const SpanChannels& c, int count, Sink sink)
{
#pragma omp simd
    for (int i = 0; i < count; ++i)
        sink(i, bitmapToSceneGain(norm({c.r[i], c.g[i], c.b[i]})));
}

template <class Sink>
void sceneToBitmapGains(const SpanChannels& c, int count, Sink sink)
{
#pragma omp simd
    for (int i = 0; i < count; ++i)
        sink(i, sceneToBitmapGain(norm({c.r[i], c.g[i], c.b[i]})));
}

// The passes with exponentials run as short loops of about one logarithm or exponential each:
// out-of-order execution overlaps many pixels of a short loop but few of one long serial chain.

/// Where `rawGain` floors the norm before its logarithm.
inline constexpr float kRawGainNormFloor = 0.0000153f;

/// `rawGain`'s log2 norm of each pixel, as half the log2 of its square, (r² + g² + b²)/3: no
/// square root.
inline void rawGainLogNorms(const SpanChannels& c, int count, float* y)
{
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float squared = (c.r[i] * c.r[i] + c.g[i] * c.g[i] + c.b[i] * c.b[i]) * (1.0f / 3.0f);
        y[i] = 0.5f * vlog2AboveFloor(std::max(squared, kRawGainNormFloor * kRawGainNormFloor));
    }
}

/// `rawGain`'s stops for pixels of floored log2 norm y[i] under guide pixels.
inline void rawGainStops(const RawGainParameters& k, const float* y, const SpanChannels& guide, int count,
                         float* stops)
{
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float d = guide.r[i] * y[i] + guide.g[i] + (1.0f - guide.r[i]) * k.shift - kMiddleGreyStops;
        const float deep = 0.6f + 0.4f * smoothstepOver(-10.5f, 1.0f / 3.0f, d);
        const float shadow = (1.0f - smoothstepOver(-7.0f, 1.0f / 7.0f, d)) * deep * k.shadowStops;
        const float highlight = smoothstepOver(0.0f, 0.25f, d) * k.highlightStops;
        const float mid = guide.b[i] / (1.0f + std::abs(guide.b[i]) * 0.6f);
        const float structure = std::max(shadow, 0.0f) * 0.4f * mid;
        stops[i] = shadow + highlight + structure;
    }
}

template <class Sink>
void rawGainGains(const RawGainParameters& k, const SpanChannels& c, const SpanChannels& guide, int count, Sink sink)
{
    float y[SpanNode::kMaxSpan];
    rawGainLogNorms(c, count, y);
    rawGainStops(k, y, guide, count, y);
#pragma omp simd
    for (int i = 0; i < count; ++i)
        sink(i, vexp2(y[i]));
}

/// `sceneCurve` with the span tanh, and the division by 1.6 as a multiplication.
inline float sceneCurveSpan(float d, float k)
{
    const float u = clamp(d * (1.0f / 1.6f), -9.0f, 9.0f);
    return d + (k - 1.0f) * 1.6f * tanhSpan(u);
}

/// log2 of where `sceneTone` floors the luminance, 1e−7.
inline constexpr float kSceneToneLogLumaFloor = -23.2534966f;

/// `sceneTone`'s stops for pixels of floored log2 luminance y[i] (pixels of luminance ≤ 0,
/// which it leaves as they are, are the caller's to pick out).
inline void sceneToneStops(const SceneToneParameters& k, const float* y, int count, float* stops)
{
    float d[SpanNode::kMaxSpan];
#pragma omp simd
    for (int i = 0; i < count; ++i)
        d[i] = sceneCurveSpan(y[i] - kMiddleGreyStops, k.slope);
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float dark = 1.0f - smoothstepOver(k.black, k.inverseBlackBand, d[i]);
        const float bright = smoothstepOver(k.whiteBottom, k.inverseWhiteBand, d[i]);
        stops[i] = kMiddleGreyStops + d[i] - y[i] + k.blackGain * dark + k.whiteGain * bright;
    }
}

template <class Sink>
void sceneToneGains(const SceneToneParameters& k, const SpanChannels& c, int count, Sink sink)
{
    float luma[SpanNode::kMaxSpan];
    float y[SpanNode::kMaxSpan];
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        luma[i] = luminance({c.r[i], c.g[i], c.b[i]});
        y[i] = vlog2AboveFloor(std::max(luma[i], 0.0000001f));
    }
    sceneToneStops(k, y, count, y);
#pragma omp simd
    for (int i = 0; i < count; ++i)
        sink(i, luma[i] <= 0.0f ? 1.0f : vexp2(y[i]));
}

} // namespace pipeline::kernels::detail
