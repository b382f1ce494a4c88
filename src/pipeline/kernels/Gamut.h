#pragma once

#include "pipeline/kernels/detail/KernelMath.h"

#include <algorithm>

namespace pipeline::kernels {

/// `qvGamut`: brings colours outside Display P3 inside it, towards grey at constant luminance.
///
/// In linear P3, the colour p is seen as grey L (its luminance, clamped to [0, 1]) plus an
/// offset d = p − L. The offset is scaled by the largest k ≤ 1 that keeps every channel in
/// [0, 1], and the result taken back to linear sRGB. Colours already inside P3 (k ≥ 1) are
/// returned bit-for-bit unchanged, so an untouched image passes through exactly. Pure white lies
/// on P3's boundary: through the seven-digit matrix it reads a hair outside and moves by less
/// than 1e-6, which half-float storage rounds away.
///
/// Domain: extended linear sRGB; alpha kept. Premultiplied colour is treated as colour (the
/// [0, 1] box is the box of opaque pixels).
///
/// Immutable, any thread.
struct qvGamut {
    Rgba operator()(const Rgba& s) const
    {
        using namespace detail;
        const Vec3 c = rgbOf(s);
        const float luma = clamp01(luminance(c));
        const Vec3 d = kP3FromSrgb * c - luma;
        const float hi = maxComponent(d);
        const float lo = minComponent(d);
        float k = 1.0f;
        if (hi > 0.0f)
            k = std::min(k, (1.0f - luma) / hi);
        if (lo < 0.0f)
            k = std::min(k, -luma / lo);
        if (k >= 1.0f)
            return s;
        return withAlpha(kSrgbFromP3 * (d * k + luma), s.a);
    }

    /// Whether the call operator returns c as it is, for certain, found without its divisions:
    /// c's offset from grey fits within the unit cube on both sides. Where this says yes, the
    /// rounded quotients are at least 1 as well; NaN says no.
    static bool keeps(Vec3 c)
    {
        using namespace detail;
        const float luma = clamp01(luminance(c));
        const Vec3 d = kP3FromSrgb * c - luma;
        return (maxComponent(d) <= 1.0f - luma) & (minComponent(d) >= -luma);
    }

    /// The call operator over a span, vectorised (see ColorKernel.h).
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;
};

} // namespace pipeline::kernels
