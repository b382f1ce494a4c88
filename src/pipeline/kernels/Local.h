#pragma once

#include "pipeline/kernels/detail/KernelMath.h"

#include <algorithm>
#include <cmath>

namespace pipeline::kernels {

/// `qvLocal`: one local adjustment, weighted per pixel by its mask's coverage w.
///
/// In order, each scaled by w: exposure (2^(stops·w)); white balance as channel gains
/// (red/blue ±0.35 stops per unit of temperature, green −0.25 per unit of tint) renormalised to
/// the previous luminance; highlights (above display value 0.35) and shadows (below 0.55) as
/// luminance gains of up to 0.8 stops up or 1.2 down for highlights and 1.4 stops for shadows;
/// clarity from the guide (as `vellomarineTone`, detail of the original image against the
/// guide's base); contrast as a rational S-curve on the display value about the pivot 0.46,
/// slope 2^(1.2·contrast·w) there, gain at most 64×; saturation as a linear push from
/// luminance, channels floored at 0; the result limited to the working range (the masks' gains
/// stack). Coverage ≤ 0 (or NaN) returns the pixel exactly unchanged.
///
/// Inputs: s (the image), m (coverage in red), g (guide: red a, green b), o (the original,
/// pre-graph image). Parameters p = (exposure in stops, temperature, tint, contrast),
/// q = (highlights, shadows, clarity, saturation), the last seven being slider / 100.
/// Domain: any values; alpha of s kept. Constants are our choice, matching the global
/// controls' feel.
///
/// Immutable, any thread.
struct qvLocal {
    qvLocal(Vec4 p, Vec4 q)
        : m_exposure(p.x)
        , m_temperature(p.y)
        , m_tint(p.z)
        , m_contrast(p.w)
        , m_highlights(q.x * (q.x < 0.0f ? 1.2f : 0.8f))
        , m_shadows(q.y * 1.4f)
        , m_clarity(q.z)
        , m_saturation(q.w)
    {
    }

    Rgba operator()(const Rgba& s, const Rgba& m, const Rgba& g, const Rgba& o) const
    {
        using namespace detail;
        const float w = clamp01(m.r);
        if (!(w > 0.0f))
            return s;
        Vec3 c = rgbOf(s) * std::exp2(m_exposure * w);
        if (m_temperature != 0.0f || m_tint != 0.0f)
            c = whiteBalance(c, w);
        if (m_highlights != 0.0f || m_shadows != 0.0f)
            c = highlightsShadows(c, w);
        if (m_clarity != 0.0f)
            c = clarity(c, w, g, o);
        if (m_contrast != 0.0f)
            c = contrast(c, w);
        if (m_saturation != 0.0f)
            c = saturation(c, w);
        return withAlpha({limitedToWorkingRange(c.x), limitedToWorkingRange(c.y), limitedToWorkingRange(c.z)}, s.a);
    }

    /// The call operator over a span, vectorised (see ColorKernel.h).
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;

private:
    Vec3 whiteBalance(Vec3 c, float w) const
    {
        using namespace detail;
        const float before = luminance(c);
        c = c * Vec3{std::exp2(0.35f * m_temperature * w), std::exp2(-0.25f * m_tint * w),
                     std::exp2(-0.35f * m_temperature * w)};
        const float after = luminance(c);
        return after > 0.000001f ? c * before / after : c;
    }

    Vec3 highlightsShadows(Vec3 c, float w) const
    {
        using namespace detail;
        const float l = std::pow(std::max(luminance(c), 0.0f), 1.0f / 2.2f);
        const float hi = smoothstep(0.35f, 1.0f, l);
        const float sh = 1.0f - smoothstep(0.0f, 0.55f, l);
        return c * std::exp2(w * (m_highlights * hi + m_shadows * sh));
    }

    Vec3 clarity(Vec3 c, float w, const Rgba& g, const Rgba& o) const
    {
        using namespace detail;
        const float y0 = logLuminance(rgbOf(o));
        const float detailStops = (1.0f - g.r) * y0 - g.g;
        const float b = std::pow(clamp01(std::exp2(g.r * y0 + g.g)), 1.0f / 2.2f);
        return c * std::exp2(m_clarity * w * 0.7f * qvSoftLimit(detailStops) * midToneWeight(b));
    }

    Vec3 contrast(Vec3 c, float w) const
    {
        using namespace detail;
        constexpr float kPivot = 0.46f;
        const float luma = std::max(luminance(c), 0.0f);
        const float l = std::pow(luma, 1.0f / 2.2f);
        if (!(luma > 0.000001f && l < 1.0f))
            return c;
        const float k = std::exp2(m_contrast * w * 1.2f);
        float n;
        if (l < kPivot) {
            const float t = l / kPivot;
            n = kPivot * t / (k + (1.0f - k) * t);
        } else {
            const float t = (1.0f - l) / (1.0f - kPivot);
            n = 1.0f - (1.0f - kPivot) * t / (k + (1.0f - k) * t);
        }
        return c * std::min(std::pow(n, 2.2f) / luma, 64.0f);
    }

    Vec3 saturation(Vec3 c, float w) const
    {
        using namespace detail;
        const float luma = luminance(c);
        return max((c - luma) * std::max(1.0f + m_saturation * w, 0.0f) + luma, 0.0f);
    }

    float m_exposure;
    float m_temperature;
    float m_tint;
    float m_contrast;
    float m_highlights;
    float m_shadows;
    float m_clarity;
    float m_saturation;
};

} // namespace pipeline::kernels
