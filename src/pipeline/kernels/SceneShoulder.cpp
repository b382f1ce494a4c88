#include "pipeline/kernels/SceneShoulder.h"

#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SpanPixels.h"

namespace pipeline::kernels {

namespace {

// Pixels at or below the knee get a gain of exactly 1, which leaves every channel bit for bit
// as it was, as the call operators' early return does.

void bitmapToSceneBody(const Rgba* in, int count, Rgba* out)
{
    using namespace detail;
    SpanChannels c;
    loadPixels(in, count, c);
    float gains[SpanNode::kMaxSpan];
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float n = norm({c.r[i], c.g[i], c.b[i]});
        const float shoulder = kShoulderKnee + 0.64f * (n - kShoulderKnee) / (1.0f - n);
        const float line = kShoulderSceneEnd * n / kShoulderDisplayEnd;
        const float x = n <= kShoulderDisplayEnd ? shoulder : line;
        gains[i] = n <= kShoulderKnee ? 1.0f : x / n;
    }
    storeScaled(in, gains, count, out);
}

void sceneToBitmapBody(const Rgba* in, int count, Rgba* out)
{
    using namespace detail;
    SpanChannels c;
    loadPixels(in, count, c);
    float gains[SpanNode::kMaxSpan];
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float x = norm({c.r[i], c.g[i], c.b[i]});
        const float u = x - kShoulderKnee;
        const float shoulder = kShoulderKnee + 0.64f * u / (u + 0.64f);
        const float line = kShoulderDisplayEnd * x / kShoulderSceneEnd;
        const float n = x <= kShoulderSceneEnd ? shoulder : line;
        gains[i] = x <= kShoulderKnee ? 1.0f : n / x;
    }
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
