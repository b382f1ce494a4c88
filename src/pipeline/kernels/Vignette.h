#pragma once

#include "pipeline/kernels/Gamut.h"
#include "pipeline/kernels/detail/KernelMath.h"

#include <algorithm>
#include <cmath>

namespace pipeline::kernels {

/// `qvVignette`: darkens (amount < 0) or brightens (amount > 0) towards the corners of the crop.
///
/// The output position is turned into the straightened frame about the image centre, moved to
/// the crop's centre and divided by the crop's half size, so the crop's corners sit at radius
/// √2 and are normalised to 1. The mask rises from 0 at radius 0.35 to 1 at the corners with
/// the smootherstep polynomial t³(6t² − 15t + 10). The gain is 2^(2·amount·mask); when
/// brightening, bright pixels get less of it (gain / (1 + y·(gain − 1)), never below 1), so
/// highlights are not pushed far past white.
///
/// Parameters: centre (the image's centre, the rotation centre), crop = (crop centre minus image
/// centre, crop half size), turn = (cos, sin) of the straighten angle, amount = slider / 100.
/// Half sizes below 1 pixel count as 1. Reads the output position P. Domain: any values; alpha
/// kept. The 0.35 inner radius and the strength of 2 stops are our choice.
///
/// Immutable, any thread.
struct qvVignette {
    qvVignette(Vec2 centre, Vec4 crop, Vec2 turn, float amount)
        : m_centre(centre)
        , m_cropOffset{crop.x, crop.y}
        , m_invHalfSize{1.0f / std::max(crop.z, 1.0f), 1.0f / std::max(crop.w, 1.0f)}
        , m_turn(turn)
        , m_amount(amount)
    {
    }

    Rgba operator()(const Rgba& s, Vec2 p) const
    {
        using namespace detail;
        const float dx = p.x - m_centre.x;
        const float dy = p.y - m_centre.y;
        const float qx = (m_turn.x * dx - m_turn.y * dy - m_cropOffset.x) * m_invHalfSize.x;
        const float qy = (m_turn.y * dx + m_turn.x * dy - m_cropOffset.y) * m_invHalfSize.y;
        const float radius = std::sqrt(qx * qx + qy * qy) / std::sqrt(2.0f);
        const float t = clamp01((radius - 0.35f) / 0.65f);
        const float mask = t * t * t * (t * (6.0f * t - 15.0f) + 10.0f);
        float gain = std::exp2(2.0f * m_amount * mask);
        if (m_amount > 0.0f) {
            const float y = std::max(luminance(rgbOf(s)), 0.0f);
            gain = std::max(1.0f, gain / (1.0f + y * (gain - 1.0f)));
        }
        return {s.r * gain, s.g * gain, s.b * gain, s.a};
    }

    /// The call operator over a span, vectorised (see ColorKernel.h).
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;

private:
    friend struct vignetteThenGamut;

    Vec2 m_centre;
    Vec2 m_cropOffset;
    Vec2 m_invHalfSize;
    Vec2 m_turn;
    float m_amount;
};

/// `qvVignette` and then `qvGamut`, as one kernel: the graph's last two stages when no grain
/// lies between them. The gamut's test runs on the vignetted colours while they are still at
/// hand, so a span is read and written once; spans with a colour outside Display P3 go on
/// through `qvGamut`'s span form. The span form gives the two span forms' pixels applied in
/// turn, bit for bit.
///
/// Immutable, any thread.
struct vignetteThenGamut {
    explicit vignetteThenGamut(const qvVignette& vignette)
        : m_vignette(vignette)
    {
    }

    Rgba operator()(const Rgba& s, Vec2 p) const { return qvGamut{}(m_vignette(s, p)); }

    /// The call operator over a span (see ColorKernel.h).
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;

private:
    qvVignette m_vignette;
};

} // namespace pipeline::kernels
