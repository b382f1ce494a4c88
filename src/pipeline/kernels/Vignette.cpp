#include "pipeline/kernels/Vignette.h"

#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SpanPixels.h"
#include "pipeline/kernels/detail/VectorMath.h"

namespace pipeline::kernels {

namespace {

struct VignetteSpan {
    Vec2 centre, cropOffset, invHalfSize, turn;
    float amount;
};

/// Brightening holds highlights back with a division per pixel that darkening does without, so
/// each gets its own loop.
template <bool Brightening>
void vignetteBody(VignetteSpan k, const Rgba* in, Vec2 first, int count, Rgba* out)
{
    using namespace detail;
    constexpr float kInvSqrt2 = 0.70710678f;
    constexpr float kInvRamp = 1.0f / 0.65f;
    const float dy = first.y - k.centre.y;
    SpanChannels c;
    if constexpr (Brightening)
        loadPixels(in, count, c);
    float gains[SpanNode::kMaxSpan];
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float dx = first.x + static_cast<float>(i) - k.centre.x;
        const float qx = (k.turn.x * dx - k.turn.y * dy - k.cropOffset.x) * k.invHalfSize.x;
        const float qy = (k.turn.y * dx + k.turn.x * dy - k.cropOffset.y) * k.invHalfSize.y;
        const float radius = std::sqrt(qx * qx + qy * qy) * kInvSqrt2;
        const float t = clamp01((radius - 0.35f) * kInvRamp);
        const float mask = t * t * t * (t * (6.0f * t - 15.0f) + 10.0f);
        const float gain = vexp2(2.0f * k.amount * mask);
        float g = gain;
        if constexpr (Brightening) {
            const float y = std::max(luminance({c.r[i], c.g[i], c.b[i]}), 0.0f);
            g = std::max(1.0f, gain / (1.0f + y * (gain - 1.0f)));
        }
        gains[i] = g;
    }
    storeScaled(in, gains, count, out);
}

} // namespace

void qvVignette::applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const
{
    const VignetteSpan k{m_centre, m_cropOffset, m_invHalfSize, m_turn, m_amount};
    if (m_amount > 0.0f)
        pipeline::detail::runSpanVariant<vignetteBody<true>>(k, inputs[0], first, count, out);
    else
        pipeline::detail::runSpanVariant<vignetteBody<false>>(k, inputs[0], first, count, out);
}

} // namespace pipeline::kernels
