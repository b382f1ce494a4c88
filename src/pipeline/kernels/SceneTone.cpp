#include "pipeline/kernels/SceneTone.h"

#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SpanPixels.h"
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

/// Short loops of about one logarithm or exponential each: out-of-order execution overlaps many
/// pixels of a short loop but few of one long serial chain.
void sceneToneBody(SceneToneSpan k, const Rgba* in, int count, Rgba* out)
{
    using namespace detail;
    SpanChannels c;
    loadPixels(in, count, c);
    float luma[SpanNode::kMaxSpan];
    float y[SpanNode::kMaxSpan];
    float d[SpanNode::kMaxSpan];
    float gains[SpanNode::kMaxSpan];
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
    storeScaled(in, gains, count, out);
}

} // namespace

void sceneTone::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    const float inverseBlackBand = 1.0f / (m_blackTop - m_black);
    const float inverseWhiteBand = 1.0f / (m_white - m_whiteBottom);
    const SceneToneSpan k{m_slope, m_black, inverseBlackBand, m_whiteBottom, inverseWhiteBand, m_blackGain, m_whiteGain};
    pipeline::detail::runSpanVariant<sceneToneBody>(k, inputs[0], count, out);
}

} // namespace pipeline::kernels
