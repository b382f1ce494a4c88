#pragma once

#include "pipeline/kernels/detail/KernelMath.h"

namespace pipeline::kernels {

/// `qvMono`: black and white by Oklab lightness. The grey keeps the pixel's perceived
/// lightness L, written back as linear light L³ on all channels (the Oklab grey axis).
/// Domain: extended linear sRGB (negative lightness stays negative); alpha kept.
///
/// Immutable, any thread.
struct qvMono {
    Rgba operator()(const Rgba& s) const
    {
        const float lightness = detail::qvToLab(detail::rgbOf(s)).x;
        const float grey = lightness * lightness * lightness;
        return {grey, grey, grey, s.a};
    }

    /// The call operator over a span, vectorised (see ColorKernel.h).
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;
};

} // namespace pipeline::kernels
