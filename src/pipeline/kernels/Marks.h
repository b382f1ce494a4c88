#pragma once

#include "pipeline/kernels/detail/KernelMath.h"

#include <algorithm>

namespace pipeline::kernels {

// Marks the editor canvas draws over the photo. Both structs are immutable, any thread.

/// `qvMaskOverlay`: tints the photo orange where a mask covers it (55 % at full coverage), so
/// the user sees the mask over the image. m holds coverage in red. The tint (1.0, 0.17, 0.0) is
/// the linear-light value of the sRGB colour (255, 116, 0); it is premultiplied by the photo's
/// alpha so transparent margins stay transparent. Alpha kept.
struct qvMaskOverlay {
    Rgba operator()(const Rgba& s, const Rgba& m) const
    {
        using namespace detail;
        const float a = 0.55f * clamp01(m.r) * s.a;
        const Vec3 tint = Vec3{1.0f, 0.17f, 0.0f} * s.a;
        return withAlpha(mix(rgbOf(s), tint, a), s.a);
    }

    /// The call operator over a span, vectorised (see ColorKernel.h).
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;
};

/// `qvClipping`: shows clipped pixels as they will appear on the display: red (1, 0.02, 0.02)
/// where a channel reaches 0.998 or more, blue (0, 0.25, 1) where every channel is at or below
/// 0.0002, in the display's linear space given by `toDisplay` (working sRGB → display). Other
/// pixels, and pixels that are not opaque (alpha < 0.999: margins, edges), pass unchanged.
struct qvClipping {
    explicit qvClipping(const Mat3& toDisplay)
        : m_toDisplay(toDisplay)
    {
    }

    /// Marks for a Display P3 screen.
    static qvClipping forDisplayP3() { return qvClipping(detail::kP3FromSrgb); }
    /// Marks for an sRGB screen (the working space itself), as our canvas presents.
    static qvClipping forSrgb() { return qvClipping(detail::kIdentity); }

    Rgba operator()(const Rgba& s) const
    {
        using namespace detail;
        if (s.a < 0.999f)
            return s;
        const float brightest = maxComponent(m_toDisplay * rgbOf(s));
        if (brightest >= 0.998f)
            return {1.0f, 0.02f, 0.02f, 1.0f};
        if (brightest <= 0.0002f)
            return {0.0f, 0.25f, 1.0f, 1.0f};
        return s;
    }

    /// The call operator over a span, vectorised (see ColorKernel.h).
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;

private:
    Mat3 m_toDisplay;
};

} // namespace pipeline::kernels
