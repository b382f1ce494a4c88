#include "pipeline/kernels/SceneShoulder.h"

#include "pipeline/kernels/detail/SpanVariants.h"

namespace pipeline::kernels {

namespace {

// Pixels at or below the knee get a gain of exactly 1, which leaves every channel bit for bit
// as it was, as the call operators' early return does.

void bitmapToSceneBody(const Rgba* in, int count, Rgba* out)
{
    using namespace detail;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const Rgba s = in[i];
        const float n = norm({s.r, s.g, s.b});
        const float shoulder = kShoulderKnee + 0.64f * (n - kShoulderKnee) / (1.0f - n);
        const float line = kShoulderSceneEnd * n / kShoulderDisplayEnd;
        const float x = n <= kShoulderDisplayEnd ? shoulder : line;
        const float gain = n <= kShoulderKnee ? 1.0f : x / n;
        out[i] = {s.r * gain, s.g * gain, s.b * gain, s.a};
    }
}

void sceneToBitmapBody(const Rgba* in, int count, Rgba* out)
{
    using namespace detail;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const Rgba s = in[i];
        const float x = norm({s.r, s.g, s.b});
        const float u = x - kShoulderKnee;
        const float shoulder = kShoulderKnee + 0.64f * u / (u + 0.64f);
        const float line = kShoulderDisplayEnd * x / kShoulderSceneEnd;
        const float n = x <= kShoulderSceneEnd ? shoulder : line;
        const float gain = x <= kShoulderKnee ? 1.0f : n / x;
        out[i] = {s.r * gain, s.g * gain, s.b * gain, s.a};
    }
}

} // namespace

void bitmapToScene::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    detail::runSpanVariant<bitmapToSceneBody>(inputs[0], count, out);
}

void sceneToBitmap::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    detail::runSpanVariant<sceneToBitmapBody>(inputs[0], count, out);
}

} // namespace pipeline::kernels
