#pragma once

#include "pipeline/kernels/detail/KernelMath.h"
#include "pipeline/kernels/detail/SceneParameters.h"

#include <algorithm>
#include <cmath>

namespace pipeline::kernels {

/// `sceneTone`: contrast, whites and blacks in scene space, on the luminance in stops.
///
/// A pixel's luminance, as d stops from middle grey, goes through `sceneCurve` (slope k at grey,
/// k = 2^(0.75·contrast) when raising contrast, 2^(0.6·contrast) when lowering). The endpoints
/// e = (black, white, black band width, white band width), in stops from grey, go through the
/// same curve; within the black band (from the black endpoint up) the blacks slider adds up to
/// gb stops, within the white band (down from the white endpoint) the whites slider adds up to
/// gw stops, each faded in with a smoothstep. Raising blacks or lowering whites is limited to
/// half the band (at most 1.5 stops) so the band cannot fold over itself; lowering blacks takes
/// 2.5 stops per unit, raising whites 1.25. The colour is scaled, so chromaticity is kept.
///
/// Parameters: contrast, whites and blacks are the sliders / 100; e as above, band widths > 0.
/// Domain: any scene value; pixels with luminance ≤ 0 pass unchanged (log undefined).
/// Luminance is floored at 1e-7 for the log. Constants are our choice, tuned by eye.
///
/// Immutable, any thread.
struct sceneTone {
    sceneTone(float contrast, float whites, float blacks, Vec4 e)
        : m_slope(std::exp2(contrast * (contrast > 0.0f ? 0.75f : 0.6f)))
        , m_black(detail::sceneCurve(e.x, m_slope))
        , m_blackTop(detail::sceneCurve(e.x + e.z, m_slope))
        , m_white(detail::sceneCurve(e.y, m_slope))
        , m_whiteBottom(detail::sceneCurve(e.y - e.w, m_slope))
        , m_blackGain(blacks > 0.0f ? blacks * std::min(1.5f, 0.5f * (m_blackTop - m_black)) : blacks * 2.5f)
        , m_whiteGain(whites < 0.0f ? whites * std::min(1.5f, 0.5f * (m_white - m_whiteBottom)) : whites * 1.25f)
    {
    }

    Rgba operator()(const Rgba& s) const
    {
        using namespace detail;
        const Vec3 c = rgbOf(s);
        const float luma = luminance(c);
        if (luma <= 0.0f)
            return s;
        const float y = std::log2(std::max(luma, 0.0000001f));
        const float d = sceneCurve(y - kMiddleGreyStops, m_slope);
        const float dark = 1.0f - smoothstep(m_black, m_blackTop, d);
        const float bright = smoothstep(m_whiteBottom, m_white, d);
        const float stops = kMiddleGreyStops + d - y + m_blackGain * dark + m_whiteGain * bright;
        return withAlpha(c * std::exp2(stops), s.a);
    }

    /// The call operator over a span, vectorised (see ColorKernel.h).
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;

    /// What the span loops need: the band edges as reciprocal widths.
    detail::SceneToneParameters spanParameters() const;

private:
    float m_slope;
    float m_black;
    float m_blackTop;
    float m_white;
    float m_whiteBottom;
    float m_blackGain;
    float m_whiteGain;
};

} // namespace pipeline::kernels
