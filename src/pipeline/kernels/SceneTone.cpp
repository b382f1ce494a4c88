#include "pipeline/kernels/SceneTone.h"

#include "pipeline/kernels/detail/SpanPixels.h"
#include "pipeline/kernels/detail/SpanVariants.h"
#include "pipeline/kernels/detail/VectorMath.h"
#include "pipeline/kernels/detail/VectorToneMath.h"

namespace pipeline::kernels {

namespace {

struct SceneToneSpan {
    float slope, black, inverseBlackBand, whiteBottom, inverseWhiteBand, blackGain, whiteGain;
};

/// `detail::sceneCurve` with the vector exponential.
inline float sceneCurveSpan(float d, float k)
{
    const float u = detail::clamp(d / 1.6f, -9.0f, 9.0f);
    const float e = detail::vexp(2.0f * u);
    return d + (k - 1.0f) * 1.6f * ((e - 1.0f) / (e + 1.0f));
}

void sceneToneBody(SceneToneSpan k, const Rgba* in, int count, Rgba* out)
{
    using namespace detail;
    SpanChannels c;
    loadPixels(in, count, c);
    float gains[SpanNode::kMaxSpan];
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float luma = luminance({c.r[i], c.g[i], c.b[i]});
        const float y = vlog2(std::max(luma, 0.0000001f));
        const float d = sceneCurveSpan(y - kMiddleGreyStops, k.slope);
        const float dark = 1.0f - smoothstepOver(k.black, k.inverseBlackBand, d);
        const float bright = smoothstepOver(k.whiteBottom, k.inverseWhiteBand, d);
        const float stops = kMiddleGreyStops + d - y + k.blackGain * dark + k.whiteGain * bright;
        gains[i] = luma <= 0.0f ? 1.0f : vexp2(stops);
    }
    storeScaled(in, gains, count, out);
}

} // namespace

void sceneTone::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    const float inverseBlackBand = 1.0f / (m_blackTop - m_black);
    const float inverseWhiteBand = 1.0f / (m_white - m_whiteBottom);
    const SceneToneSpan k{m_slope, m_black, inverseBlackBand, m_whiteBottom, inverseWhiteBand, m_blackGain, m_whiteGain};
    detail::runSpanVariant<sceneToneBody>(k, inputs[0], count, out);
}

} // namespace pipeline::kernels
