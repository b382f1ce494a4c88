/*
 * Applies the two shoulder curves, display to scene and back, to spans of pixels. Both share one
 * body that computes a gain per pixel and scales the original pixels by it; they differ only in
 * the gain function passed as a template argument.
 */
#include "pipeline/kernels/SceneShoulder.h"

#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SceneSpans.h"

namespace pipeline::kernels {

namespace {

/// A shoulder over a span: its gains, then the colours scaled by them.
template <void (*Gains)(const detail::SpanChannels&, int, detail::StoreGains)>
void shoulderBody(const Rgba* in, int count, Rgba* out)
{
    detail::SpanChannels c;
    detail::loadPixels(in, count, c);
    // One gain per pixel, so count must stay within SpanNode::kMaxSpan.
    float gains[SpanNode::kMaxSpan];
    Gains(c, count, detail::StoreGains{gains});
    detail::storeScaled(in, gains, count, out);
}

} // namespace

void bitmapToScene::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    constexpr auto gains = &detail::bitmapToSceneGains<detail::StoreGains>;
    pipeline::detail::runSpanVariant<shoulderBody<gains>>(inputs[0], count, out);
}

void sceneToBitmap::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    constexpr auto gains = &detail::sceneToBitmapGains<detail::StoreGains>;
    pipeline::detail::runSpanVariant<shoulderBody<gains>>(inputs[0], count, out);
}

} // namespace pipeline::kernels
