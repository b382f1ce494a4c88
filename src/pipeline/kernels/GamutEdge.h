#pragma once

#include "pipeline/kernels/detail/KernelMath.h"

namespace pipeline::kernels {

/// `gamutEdge`: brings colours just outside an output space's [0, 1] box onto it by clipping
/// their channels there, ahead of `qvOutputGamut`, which maps what is still outside.
///
/// Why: sensor noise scatters a flat saturated colour around a corner of the box. Near a
/// primary, the Oklab hue and lightness of a colour with a slightly negative channel swing
/// widely, so mapping each noisy pixel at its own lightness and hue sends neighbours to far
/// apart colours and mottles the patch; a clip moves each of them by no more than its own
/// excess. Far outside, where a clip would bend hues, the colour passes on as it is and the
/// hue-keeping mapping takes it. In between, a smooth step in the excess (relative to the
/// colour's largest channel, from `kClipUpTo` to `kMapFrom`) blends the clipped colour with the
/// colour itself, so that neighbouring colours are moved alike.
///
/// `toOutput` takes a working colour into the output space's linear values and `fromOutput`
/// back (identities for sRGB; the sRGB ↔ Display P3 matrices for P3): the box is the output's
/// own. Colours inside it (0.0005 tolerance, `qvOutside`) are returned bit for bit, so colours
/// that fit the output, and every bitmap pixel that was not edited, stay as they are. NaN
/// passes on to the mapping.
///
/// Domain: extended linear sRGB; alpha kept. Immutable, any thread.
struct gamutEdge {
    /// Relative excess up to which a colour is clipped, and from which it is left to the mapping.
    static constexpr float kClipUpTo = 0.1f;
    static constexpr float kMapFrom = 0.35f;

    gamutEdge(const Mat3& toOutput, const Mat3& fromOutput)
        : m_toOutput(toOutput)
        , m_fromOutput(fromOutput)
    {
    }

    Rgba operator()(const Rgba& s) const
    {
        using namespace detail;
        const Vec3 c = rgbOf(s);
        const Vec3 t = m_toOutput * c;
        if (qvOutsideBox(t) <= 0.0f)
            return s;
        return withAlpha(edged(c, t, m_fromOutput), s.a);
    }

    /// The colour c of an output colour t = toOutput · c that lies outside the box, clipped
    /// onto it as far as its excess says. Plain arithmetic: the span form runs it a vector at a
    /// time, and without fused multiply-adds each lane gives the call operator's bits.
    static Vec3 edged(Vec3 c, Vec3 t, const Mat3& fromOutput)
    {
        using namespace detail;
        const float top = maxComponent(t);
        const float excess = std::max(-minComponent(t), 0.0f) + std::max(top - 1.0f, 0.0f);
        const float keep = smoothstep(kClipUpTo, kMapFrom, excess / std::max(top, 1e-6f));
        const Vec3 clipped = fromOutput * Vec3{clamp01(t.x), clamp01(t.y), clamp01(t.z)};
        return mix(clipped, c, keep);
    }

    /// The call operator over a span (see ColorKernel.h), vectorised: spans with every colour
    /// inside are copied.
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;

private:
    Mat3 m_toOutput;
    Mat3 m_fromOutput;
};

} // namespace pipeline::kernels
