#pragma once

#include "pipeline/kernels/detail/KernelMath.h"

#include <algorithm>
#include <cmath>

namespace pipeline::kernels {

/// `vellomarineGrain`: film-like grain, deterministic in full-resolution pixel positions.
///
/// Three layers of value noise (fine at the grain size, medium at twice and coarse at four
/// times it, each offset so they do not align) are mixed by the layer weights and scaled by
/// 1.4. Each layer is attenuated by min(1, its size on screen in pixels), so a reduced preview
/// shows the average of what the full-size render shows rather than aliasing. The noise is
/// added to the display value l = L^(1/2.2), strongest in the mid-tones (strength 0.3 at black
/// and white, 0.9 at l = 0.5), then applied as a luminance gain (at most 64×); whatever the gain
/// cannot give a black pixel is added equally to all channels.
///
/// Parameters: g = (amount = slider / 100, grain size in full-resolution pixels, render scale,
/// unused), m = weights of the fine, medium and coarse layers. Reads the output position P.
/// Domain: any values; alpha kept. Layer offsets, 1.4, 0.14 and the strength curve are our
/// choice.
///
/// Immutable, any thread.
struct vellomarineGrain {
    vellomarineGrain(Vec4 g, Vec3 m)
        : m_amount(g.x)
        , m_invScale(1.0f / g.z)
        , m_fineStep(1.0f / g.y)
        , m_mediumStep(1.0f / (2.0f * g.y))
        , m_coarseStep(1.0f / (4.0f * g.y))
        , m_fineWeight(m.x * std::min(1.0f, g.y * g.z))
        , m_mediumWeight(m.y * std::min(1.0f, 2.0f * g.y * g.z))
        , m_coarseWeight(m.z * std::min(1.0f, 4.0f * g.y * g.z))
    {
    }

    Rgba operator()(const Rgba& s, Vec2 p) const
    {
        using namespace detail;
        const float x = p.x * m_invScale;
        const float y = p.y * m_invScale;
        const float fine = qvValueNoise(x * m_fineStep, y * m_fineStep);
        const float medium = qvValueNoise(x * m_mediumStep + 41.0f, y * m_mediumStep + 17.0f);
        const float coarse = qvValueNoise(x * m_coarseStep - 23.0f, y * m_coarseStep + 59.0f);
        const float n = 1.4f * (m_fineWeight * fine + m_mediumWeight * medium + m_coarseWeight * coarse);

        const Vec3 c0 = rgbOf(s);
        const float luma = luminance(c0);
        const float l = std::pow(std::max(luma, 0.0f) + 0.000001f, 1.0f / 2.2f);
        const float lc = clamp01(l);
        const float strength = 0.3f + 2.4f * lc * (1.0f - lc);
        const float ln = std::max(l + n * m_amount * 0.14f * strength, 0.0f);
        const float target = std::pow(ln, 2.2f);
        Vec3 c = c0 * std::min(target / std::max(luma, 0.000001f), 64.0f);
        c = c + std::max(target - luminance(c), 0.0f);
        return withAlpha(c, s.a);
    }

    /// The call operator over a span, vectorised (see ColorKernel.h); the same grain pattern.
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;

private:
    float m_amount;
    float m_invScale;
    float m_fineStep;
    float m_mediumStep;
    float m_coarseStep;
    float m_fineWeight;
    float m_mediumWeight;
    float m_coarseWeight;
};

} // namespace pipeline::kernels
