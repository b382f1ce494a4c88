#pragma once

#include "pipeline/kernels/detail/KernelMath.h"

#include <algorithm>
#include <cmath>

namespace pipeline::kernels {

// The kernels that draw and combine local-mask coverage. Coverage is a value in [0, 1] returned
// as an opaque grey pixel (w, w, w, 1); combining kernels read it from the red channel. Shapes
// are generators: they read only the output position P (working-space pixels). All structs are
// immutable, any thread.

/// `qvMaskLinear`: a linear gradient, full coverage on the start side of the start point
/// (line.xy), none beyond the end point (line.zw), a smoothstep between. invert 1 swaps the
/// sides (values between blend). The squared length is floored at 0.000001 so a zero-length
/// line divides by nothing: it covers the whole image.
struct qvMaskLinear {
    qvMaskLinear(Vec4 line, float invert)
        : m_start{line.x, line.y}
        , m_direction{line.z - line.x, line.w - line.y}
        , m_invLengthSquared(1.0f / std::max(m_direction.x * m_direction.x + m_direction.y * m_direction.y, 0.000001f))
        , m_invert(invert)
    {
    }

    Rgba operator()(Vec2 p) const
    {
        using namespace detail;
        const float t = ((p.x - m_start.x) * m_direction.x + (p.y - m_start.y) * m_direction.y) * m_invLengthSquared;
        const float w = 1.0f - smoothstep(0.0f, 1.0f, t);
        return coverage(mix(w, 1.0f - w, m_invert));
    }

    /// The call operator over a span of positions, vectorised (see ColorKernel.h); no inputs.
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;

private:
    Vec2 m_start;
    Vec2 m_direction;
    float m_invLengthSquared;
    float m_invert;
};

/// `qvMaskRadial`: an ellipse, full coverage inside, falling off to none at its edge over the
/// last `feather` of the normalised radius (at least 0.002, so the edge is never a hard step).
/// e = (centre x, centre y, radius x, radius y), r = (cos, sin of the ellipse's rotation,
/// feather, invert). Radii below 0.001 pixels count as 0.001.
struct qvMaskRadial {
    qvMaskRadial(Vec4 e, Vec4 r)
        : m_centre{e.x, e.y}
        , m_invRadius{1.0f / std::max(e.z, 0.001f), 1.0f / std::max(e.w, 0.001f)}
        , m_turn{r.x, r.y}
        , m_edgeStart(1.0f - std::max(r.z, 0.002f))
        , m_invert(r.w)
    {
    }

    Rgba operator()(Vec2 p) const
    {
        using namespace detail;
        const float dx = p.x - m_centre.x;
        const float dy = p.y - m_centre.y;
        const float qx = (m_turn.x * dx + m_turn.y * dy) * m_invRadius.x;
        const float qy = (-m_turn.y * dx + m_turn.x * dy) * m_invRadius.y;
        const float w = 1.0f - smoothstep(m_edgeStart, 1.0f, std::sqrt(qx * qx + qy * qy));
        return coverage(mix(w, 1.0f - w, m_invert));
    }

    /// The call operator over a span of positions, vectorised (see ColorKernel.h); no inputs.
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;

private:
    Vec2 m_centre;
    Vec2 m_invRadius;
    Vec2 m_turn;
    float m_edgeStart;
    float m_invert;
};

/// `qvMaskCombine`: joins two coverages: mode < 0.5 adds (max), < 1.5 subtracts b from a
/// (a·(1 − b)), otherwise intersects (a·b).
struct qvMaskCombine {
    explicit qvMaskCombine(float mode)
        : m_mode(mode)
    {
    }

    Rgba operator()(const Rgba& a, const Rgba& b) const
    {
        if (m_mode < 0.5f)
            return detail::coverage(std::max(a.r, b.r));
        if (m_mode < 1.5f)
            return detail::coverage(a.r * (1.0f - b.r));
        return detail::coverage(a.r * b.r);
    }

    /// The call operator over a span, vectorised (see ColorKernel.h).
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;

private:
    float m_mode;
};

/// `qvMaskFinish`: a mask's final coverage: optionally inverted (invert 1), clamped to [0, 1],
/// scaled by the mask's amount.
struct qvMaskFinish {
    qvMaskFinish(float invert, float amount)
        : m_invert(invert)
        , m_amount(amount)
    {
    }

    Rgba operator()(const Rgba& a) const
    {
        using namespace detail;
        return coverage(clamp01(mix(a.r, 1.0f - a.r, m_invert)) * m_amount);
    }

    /// The call operator over a span, vectorised (see ColorKernel.h).
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;

private:
    float m_invert;
    float m_amount;
};

} // namespace pipeline::kernels
