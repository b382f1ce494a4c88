#include "pipeline/kernels/Vignette.h"

#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SpanPixels.h"
#include "pipeline/kernels/detail/VectorMath.h"

#include <cstring>

namespace pipeline::kernels {

namespace {

using detail::SpanChannels;

struct VignetteSpan {
    Vec2 centre, cropOffset, invHalfSize, turn;
    float amount;
};

/// Fills `ramp` with each pixel's place on the vignette's ramp: 0 in the clear centre, 1 at the
/// crop's corners. Returns how many pixels lie past the clear centre. With none, every gain is
/// 1 exactly (2^0 and, when brightening, 1/1), so the span keeps its pixels as they are.
int rampOf(const VignetteSpan& k, Vec2 first, int count, float* ramp)
{
    using namespace detail;
    constexpr float kInvSqrt2 = 0.70710678f;
    constexpr float kInvRamp = 1.0f / 0.65f;
    const float dy = first.y - k.centre.y;
    // Counted, not or-ed: gcc reduces a vector of ors lane by lane, a sum with shuffles.
    int past = 0;
#pragma omp simd reduction(+ : past)
    for (int i = 0; i < count; ++i) {
        const float dx = first.x + static_cast<float>(i) - k.centre.x;
        const float qx = (k.turn.x * dx - k.turn.y * dy - k.cropOffset.x) * k.invHalfSize.x;
        const float qy = (k.turn.y * dx + k.turn.x * dy - k.cropOffset.y) * k.invHalfSize.y;
        const float radius = std::sqrt(qx * qx + qy * qy) * kInvSqrt2;
        const float t = clamp01((radius - 0.35f) * kInvRamp);
        ramp[i] = t;
        past += static_cast<int>(!(t <= 0.0f));
    }
    return past;
}

/// The gain of each pixel from its place on the ramp. Brightening holds highlights back with a
/// division per pixel that darkening does without, so each gets its own loop.
template <bool Brightening>
void gainsOf(float amount, const float* ramp, const SpanChannels& c, int count, float* gains)
{
    using namespace detail;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float t = ramp[i];
        const float mask = t * t * t * (t * (6.0f * t - 15.0f) + 10.0f);
        const float gain = vexp2(2.0f * amount * mask);
        float g = gain;
        if constexpr (Brightening) {
            const float y = std::max(luminance({c.r[i], c.g[i], c.b[i]}), 0.0f);
            g = std::max(1.0f, gain / (1.0f + y * (gain - 1.0f)));
        }
        gains[i] = g;
    }
}

template <bool Brightening>
void vignetteBody(VignetteSpan k, const Rgba* in, Vec2 first, int count, Rgba* out)
{
    using namespace detail;
    float ramp[SpanNode::kMaxSpan];
    if (rampOf(k, first, count, ramp) == 0) {
        std::memcpy(out, in, sizeof(Rgba) * static_cast<std::size_t>(count));
        return;
    }
    SpanChannels c;
    if constexpr (Brightening)
        loadPixels(in, count, c);
    float gains[SpanNode::kMaxSpan];
    gainsOf<Brightening>(k.amount, ramp, c, count, gains);
    storeScaled(in, gains, count, out);
}

/// The vignette, then the gamut's test on the vignetted colours: sets `kept` to whether
/// `qvGamut` keeps every one of them as it is.
template <bool Brightening>
void vignetteThenTestBody(VignetteSpan k, const Rgba* in, Vec2 first, int count, Rgba* out, int* kept)
{
    using namespace detail;
    SpanChannels c;
    loadPixels(in, count, c);
    float ramp[SpanNode::kMaxSpan];
    if (rampOf(k, first, count, ramp) != 0) {
        float gains[SpanNode::kMaxSpan];
        gainsOf<Brightening>(k.amount, ramp, c, count, gains);
#pragma omp simd
        for (int i = 0; i < count; ++i) {
            c.r[i] *= gains[i];
            c.g[i] *= gains[i];
            c.b[i] *= gains[i];
        }
    }
    int keeps = 0;
#pragma omp simd reduction(+ : keeps)
    for (int i = 0; i < count; ++i)
        keeps += static_cast<int>(qvGamut::keeps({c.r[i], c.g[i], c.b[i]}));
    storePixels(c, count, out);
    *kept = static_cast<int>(keeps == count);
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

void vignetteThenGamut::applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const
{
    using pipeline::detail::runSpanVariant;
    const qvVignette& v = m_vignette;
    const VignetteSpan k{v.m_centre, v.m_cropOffset, v.m_invHalfSize, v.m_turn, v.m_amount};
    int kept = 0;
    if (v.m_amount > 0.0f)
        runSpanVariant<vignetteThenTestBody<true>>(k, inputs[0], first, count, out, &kept);
    else
        runSpanVariant<vignetteThenTestBody<false>>(k, inputs[0], first, count, out, &kept);
    if (kept != 0)
        return;
    SpanBuffer vignetted;
    std::memcpy(vignetted.data(), out, sizeof(Rgba) * static_cast<std::size_t>(count));
    const Rgba* const span = vignetted.data();
    qvGamut{}.applySpan(&span, first, count, out);
}

} // namespace pipeline::kernels
