#pragma once

#include "pipeline/kernels/detail/KernelMath.h"
#include "pipeline/kernels/detail/SceneParameters.h"

#include <cmath>

namespace pipeline::kernels {

/// `rawGain`: shadows and highlights in scene space, steered by a guided-filter base.
///
/// The base of a pixel is the guide's local linear model over its log norm y:
/// d = a·y + b + (1 − a)·shift − log2(0.18), its distance from middle grey in stops (`shift`
/// moves the guide's frame when it was computed before an exposure change). The gain in stops
/// is a shadow lift that fades out between −7 stops and grey (and eases to 60 % in the deepest
/// shadows below −10.5 stops), a highlight term that grows over the first 4 stops above grey,
/// and, for lifted shadows, a little of the guide's mid-scale detail (guide.b) so that lifting
/// does not flatten texture. The colour is scaled by 2^gain, so hue and saturation are kept.
///
/// Inputs: s (the scene image) and guide (red a, green b, blue mid-scale detail). Parameters:
/// sh and hi are the shadows and highlights sliders / 100; shift in stops. Domain: any scene
/// value; premultiplied colour is scaled, alpha kept. All curve constants are our choice,
/// tuned by eye: 3.3 stops of lift at sh = 1 (plus 1.4 per unit beyond), 1.5 stops of
/// darkening at sh = −1, highlights 0.8 stops up or 1.75 down, detail weight 0.4 with a
/// 0.6 soft limit.
///
/// Immutable, any thread.
struct rawGain {
    rawGain(float sh, float hi, float shift)
        : m_shadowStops(shadowEV(sh))
        , m_highlightStops(hi * (hi < 0.0f ? 1.75f : 0.8f))
        , m_shift(shift)
    {
    }

    /// The gain in stops, without the detail term, for a base d stops from middle grey. The
    /// filter graph uses it to move tone endpoints with the pixels they bound.
    float toneStops(float d) const { return shadowStops(d) + highlightStops(d); }

    Rgba operator()(const Rgba& s, const Rgba& guide) const
    {
        using namespace detail;
        const Vec3 c = rgbOf(s);
        const float y = logNorm(c);
        const float d = guide.r * y + guide.g + (1.0f - guide.r) * m_shift - kMiddleGreyStops;
        const float shadow = shadowStops(d);
        const float mid = guide.b / (1.0f + std::abs(guide.b) * 0.6f);
        const float structure = std::max(shadow, 0.0f) * 0.4f * mid;
        return withAlpha(c * std::exp2(shadow + highlightStops(d) + structure), s.a);
    }

    /// The call operator over a span, vectorised (see ColorKernel.h): inputs are s and guide.
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;

    /// What the span loops need.
    detail::RawGainParameters spanParameters() const { return {m_shadowStops, m_highlightStops, m_shift}; }

private:
    static float shadowEV(float sh)
    {
        if (sh > 1.0f)
            return 3.3f + 1.4f * (sh - 1.0f);
        if (sh > 0.0f)
            return sh * 3.3f;
        return sh * 1.5f;
    }

    float shadowStops(float d) const
    {
        using detail::smoothstep;
        const float deep = 0.6f + 0.4f * smoothstep(-10.5f, -7.5f, d);
        return (1.0f - smoothstep(-7.0f, 0.0f, d)) * deep * m_shadowStops;
    }

    float highlightStops(float d) const { return detail::smoothstep(0.0f, 4.0f, d) * m_highlightStops; }

    float m_shadowStops;
    float m_highlightStops;
    float m_shift;
};

} // namespace pipeline::kernels
