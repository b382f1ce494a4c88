#include "pipeline/kernels/SceneToneChain.h"

#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SceneSpans.h"

#include <algorithm>

namespace pipeline::kernels {

namespace {

struct ChainSpan {
    bool fromBitmap, gains, tones, toBitmap;
    detail::RawGainParameters gain;
    detail::SceneToneParameters tone;
};

using Floats = float[SpanNode::kMaxSpan];

/// The shoulder in: the gain into scene values and the scene norm of each pixel. Without it the
/// gain is 1 and the norm is taken only when the shoulder out needs it.
void sceneGainsAndNorms(const ChainSpan& k, const detail::SpanChannels& c, int count, float* gains, float* norms)
{
    using namespace detail;
    if (k.fromBitmap) {
#pragma omp simd
        for (int i = 0; i < count; ++i) {
            const float n = norm({c.r[i], c.g[i], c.b[i]});
            gains[i] = bitmapToSceneGain(n);
            norms[i] = n * gains[i];
        }
        return;
    }
#pragma omp simd
    for (int i = 0; i < count; ++i)
        gains[i] = 1.0f;
    if (k.toBitmap) {
#pragma omp simd
        for (int i = 0; i < count; ++i)
            norms[i] = norm({c.r[i], c.g[i], c.b[i]});
    }
}

/// Adds the scene tone's stops for the pixels in scene values (colour c · sceneGains, raised by
/// `stops` so far): their log luminance is that of the scene colour plus those stops.
void addSceneToneStops(const detail::SceneToneParameters& k, const detail::SpanChannels& c, const float* sceneGains,
                       int count, float* stops)
{
    using namespace detail;
    Floats luma, y, toneStops;
#pragma omp simd
    for (int i = 0; i < count; ++i)
        luma[i] = luminance({c.r[i], c.g[i], c.b[i]}) * sceneGains[i];
#pragma omp simd
    for (int i = 0; i < count; ++i)
        y[i] = std::max(vlog2(luma[i]) + stops[i], kSceneToneLogLumaFloor);
    sceneToneStops(k, y, count, toneStops);
    // Pixels of luminance ≤ 0 the tone leaves as they are.
#pragma omp simd
    for (int i = 0; i < count; ++i)
        stops[i] += luma[i] <= 0.0f ? 0.0f : toneStops[i];
}

// The stages' gains multiply, so the chain adds the raw gain's and the scene tone's stops and
// takes one exponential, then applies the product of all gains to the input once. Its pixels
// are the stages' applied one after another up to float rounding.
void chainBody(ChainSpan k, const Rgba* in, const Rgba* guide, int count, Rgba* out)
{
    using namespace detail;
    SpanChannels c;
    loadPixels(in, count, c);
    Floats sceneGains, sceneNorms, stops, gains;
    sceneGainsAndNorms(k, c, count, sceneGains, sceneNorms);
#pragma omp simd
    for (int i = 0; i < count; ++i)
        stops[i] = 0.0f;
    if (k.gains) {
        SpanChannels g;
        loadPixels(guide, count, g);
        Floats y;
        if (k.fromBitmap) {
#pragma omp simd
            for (int i = 0; i < count; ++i)
                y[i] = vlog2AboveFloor(std::max(sceneNorms[i], kRawGainNormFloor));
        } else {
            rawGainLogNorms(c, count, y);
        }
        rawGainStops(k.gain, y, g, count, stops);
    }
    if (k.tones)
        addSceneToneStops(k.tone, c, sceneGains, count, stops);
    if (k.gains || k.tones) {
#pragma omp simd
        for (int i = 0; i < count; ++i)
            stops[i] = vexp2(stops[i]);
    } else {
        std::fill_n(stops, count, 1.0f);
    }
    const float* const toneGains = stops;
    if (k.toBitmap) {
        // The scene norm scales with the tone gains.
#pragma omp simd
        for (int i = 0; i < count; ++i)
            gains[i] = sceneGains[i] * toneGains[i] * sceneToBitmapGain(sceneNorms[i] * toneGains[i]);
    } else {
#pragma omp simd
        for (int i = 0; i < count; ++i)
            gains[i] = sceneGains[i] * toneGains[i];
    }
    storeScaled(in, gains, count, out);
}

} // namespace

void sceneToneChain::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    ChainSpan k{m_stages.fromBitmap, m_stages.gain.has_value(), m_stages.tone.has_value(), m_stages.toBitmap, {}, {}};
    if (m_stages.gain)
        k.gain = m_stages.gain->spanParameters();
    if (m_stages.tone)
        k.tone = m_stages.tone->spanParameters();
    pipeline::detail::runSpanVariant<chainBody>(k, inputs[0], inputs[1], count, out);
}

} // namespace pipeline::kernels
