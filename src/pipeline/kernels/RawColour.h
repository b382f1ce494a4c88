#pragma once

#include "pipeline/kernels/detail/KernelMath.h"

#include <cmath>

namespace pipeline::kernels {

/// `rawColour`: keeps the colour of a reference rendering in shadows that a later stage lifted.
///
/// Deep shadows of RAW data are noisy in chromaticity; when a pixel came out brighter than the
/// reference (after > before), its colour is pulled towards the reference's chromaticity at the
/// new luminance, (ref / before)·after. The pull grows over the first half stop of lift, fades
/// out as the reference approaches 0.18 (from 0.09), and fades in above a reference luminance
/// of 0.00001 (to 0.0001): a reference at black carries no usable chromaticity.
///
/// Inputs: s (the lifted image) and ref (the reference). Pixels pass unchanged unless the
/// reference luminance is in (0.00001, 0.18) and the sample is brighter; the tests are written
/// so that a NaN reference fails them. Domain: any values; alpha of s kept. Constants are our
/// choice.
///
/// Immutable, any thread.
struct rawColour {
    Rgba operator()(const Rgba& s, const Rgba& ref) const
    {
        using namespace detail;
        const Vec3 c = rgbOf(s);
        const Vec3 reference = rgbOf(ref);
        const float before = luminance(reference);
        const float after = luminance(c);
        if (!(before > 0.00001f && before < 0.18f && after > before))
            return s;
        const float lift = std::log2(after) - std::log2(before);
        const float weight = smoothstep(0.0f, 0.5f, lift) * (1.0f - smoothstep(0.09f, 0.18f, before))
            * smoothstep(0.00001f, 0.0001f, before);
        const Vec3 stable = (reference / before) * after;
        return withAlpha(mix(c, stable, weight), s.a);
    }

    /// The call operator over a span, vectorised (see ColorKernel.h): inputs are s and ref.
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;
};

} // namespace pipeline::kernels
