#include "pipeline/kernels/RawGain.h"

#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SpanPixels.h"
#include "pipeline/kernels/detail/VectorMath.h"
#include "pipeline/kernels/detail/VectorToneMath.h"

namespace pipeline::kernels {

namespace {

struct RawGainSpan {
    float shadowStops, highlightStops, shift;
};

void rawGainBody(RawGainSpan k, const Rgba* in, const Rgba* guide, int count, Rgba* out)
{
    using namespace detail;
    SpanChannels c;
    SpanChannels g;
    loadPixels(in, count, c);
    loadPixels(guide, count, g);
    // Short loops (the logarithm, then the rest): see SceneTone.cpp.
    float y[SpanNode::kMaxSpan];
    float gains[SpanNode::kMaxSpan];
#pragma omp simd
    for (int i = 0; i < count; ++i)
        y[i] = vlog2(std::max(norm({c.r[i], c.g[i], c.b[i]}), 0.0000153f));
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float d = g.r[i] * y[i] + g.g[i] + (1.0f - g.r[i]) * k.shift - kMiddleGreyStops;
        const float deep = 0.6f + 0.4f * smoothstepOver(-10.5f, 1.0f / 3.0f, d);
        const float shadow = (1.0f - smoothstepOver(-7.0f, 1.0f / 7.0f, d)) * deep * k.shadowStops;
        const float highlight = smoothstepOver(0.0f, 0.25f, d) * k.highlightStops;
        const float mid = g.b[i] / (1.0f + std::abs(g.b[i]) * 0.6f);
        const float structure = std::max(shadow, 0.0f) * 0.4f * mid;
        gains[i] = vexp2(shadow + highlight + structure);
    }
    storeScaled(in, gains, count, out);
}

} // namespace

void rawGain::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    const RawGainSpan k{m_shadowStops, m_highlightStops, m_shift};
    pipeline::detail::runSpanVariant<rawGainBody>(k, inputs[0], inputs[1], count, out);
}

} // namespace pipeline::kernels
