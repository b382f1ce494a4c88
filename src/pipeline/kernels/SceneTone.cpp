/*
 * Tones a span in one pass: the kernel's precomputed curve and band values go by value to the
 * body, which derives one gain per pixel and scales the input by it.
 */
#include "pipeline/kernels/SceneTone.h"

#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SceneSpans.h"

namespace pipeline::kernels {

namespace {

void sceneToneBody(detail::SceneToneParameters k, const Rgba* in, int count, Rgba* out)
{
    using namespace detail;
    // `count` must not exceed `SpanNode::kMaxSpan`, the size of `gains`.
    SpanChannels c;
    loadPixels(in, count, c);
    float gains[SpanNode::kMaxSpan];
    sceneToneGains(k, c, count, StoreGains{gains});
    storeScaled(in, gains, count, out);
}

} // namespace

detail::SceneToneParameters sceneTone::spanParameters() const
{
    // Initialised by position, so the order matters; a black band from -4 to -2 gives 1 / 2 = 0.5.
    return {m_slope,
            m_black,
            1.0f / (m_blackTop - m_black),
            m_whiteBottom,
            1.0f / (m_white - m_whiteBottom),
            m_blackGain,
            m_whiteGain};
}

void sceneTone::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    // The position goes unused, as the tone depends on colour alone.
    pipeline::detail::runSpanVariant<sceneToneBody>(spanParameters(), inputs[0], count, out);
}

} // namespace pipeline::kernels
