/*
 * Scales a span of scene pixels in three passes: image and guide are split into channels, a gain
 * per pixel is computed from both, then the original pixels are multiplied by those gains.
 */
#include "pipeline/kernels/RawGain.h"

#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SceneSpans.h"

namespace pipeline::kernels {

namespace {

void rawGainBody(detail::RawGainParameters k, const Rgba* in, const Rgba* guide, int count, Rgba* out)
{
    using namespace detail;
    SpanChannels c;
    SpanChannels g;
    loadPixels(in, count, c);
    loadPixels(guide, count, g);
    // Fixed stack storage, so count must not exceed SpanNode::kMaxSpan.
    float gains[SpanNode::kMaxSpan];
    rawGainGains(k, c, g, count, StoreGains{gains});
    storeScaled(in, gains, count, out);
}

} // namespace

void rawGain::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    pipeline::detail::runSpanVariant<rawGainBody>(spanParameters(), inputs[0], inputs[1], count, out);
}

} // namespace pipeline::kernels
