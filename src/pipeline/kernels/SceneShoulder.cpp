#include "pipeline/kernels/SceneShoulder.h"

#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SceneSpans.h"

namespace pipeline::kernels {

namespace {

void bitmapToSceneBody(const Rgba* in, int count, Rgba* out)
{
    using namespace detail;
    SpanChannels c;
    loadPixels(in, count, c);
    float gains[SpanNode::kMaxSpan];
    bitmapToSceneGains(c, count, gains);
    storeScaled(in, gains, count, out);
}

void sceneToBitmapBody(const Rgba* in, int count, Rgba* out)
{
    using namespace detail;
    SpanChannels c;
    loadPixels(in, count, c);
    float gains[SpanNode::kMaxSpan];
    sceneToBitmapGains(c, count, gains);
    storeScaled(in, gains, count, out);
}

} // namespace

void bitmapToScene::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    pipeline::detail::runSpanVariant<bitmapToSceneBody>(inputs[0], count, out);
}

void sceneToBitmap::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    pipeline::detail::runSpanVariant<sceneToBitmapBody>(inputs[0], count, out);
}

} // namespace pipeline::kernels
