#pragma once

#include "pipeline/engine/Rect.h"
#include "pipeline/kernels/detail/KernelMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace pipeline::kernels {

/// `vellomarineTone`: clarity and brightness on display-referred images.
///
/// Clarity scales local contrast: the detail of a pixel is its log luminance y minus the local
/// base. With a guide (guide flag > 0.5), the base is the guide's model a·y0 + b over the
/// original image's log luminance y0, plus whatever earlier stages changed (y − y0) so that
/// their edit passes unfiltered; without one the base is y and clarity does nothing. The colour
/// is scaled by 2^(clarity·0.7·softLimit(detail)·mid), where mid weights the mid-tones of the
/// base (as a display value, 2^base^(1/2.2)) and the soft limit keeps large edges from haloing.
/// Brightness is a power curve on the display value l = L^(1/2.2): l ↦ l^(2^(−0.9·brightness)),
/// for 0 < L and l < 1, applied as a luminance gain.
///
/// Samplers: src (s), original (o) and guide (g, red a, green b), each sampled at the output
/// position in its own working-space coordinates. Parameters p = (brightness / 100,
/// clarity / 100, guide flag 1 or 0, unused). Domain: any values; alpha of src kept.
/// Constants (0.7 clarity strength, 2.2 display gamma, 0.9 brightness strength) are our choice.
///
/// Immutable, any thread.
struct vellomarineTone {
    /// Number of sampler inputs: src, original, guide.
    static constexpr std::size_t kInputCount = 3;

    /// The region each input must provide for an output region: exactly the same rectangle,
    /// since every sampler is read at the output position only, so tiles need no margins.
    static Rect regionOfInterest(std::size_t /*inputIndex*/, const Rect& outputRect) { return outputRect; }

    explicit vellomarineTone(Vec4 p)
        : m_brightness(p.x)
        , m_clarity(p.y)
        , m_hasGuide(p.z > 0.5f)
        , m_brightnessExponent(std::exp2(-0.9f * p.x))
    {
    }

    template <class SrcSampler, class OriginalSampler, class GuideSampler>
    Rgba operator()(const SrcSampler& src, const OriginalSampler& original, const GuideSampler& guide,
                    Vec2 p) const
    {
        const Rgba s = src.sample(p);
        Vec3 c = detail::rgbOf(s);
        if (m_clarity != 0.0f)
            c = applyClarity(c, original.sample(p), guide.sample(p));
        if (m_brightness != 0.0f)
            c = applyBrightness(c);
        return detail::withAlpha(c, s.a);
    }

    /// The call operator over a span, vectorised (see ColorKernel.h): inputs are src, original
    /// and guide, each sampled at the output pixels.
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;

private:
    Vec3 applyClarity(Vec3 c, const Rgba& o, const Rgba& g) const
    {
        using namespace detail;
        const float y = logLuminance(c);
        float base = y;
        if (m_hasGuide) {
            const float originalY = logLuminance(rgbOf(o));
            base = g.r * originalY + g.g + (y - originalY);
        }
        const float detailStops = y - base;
        const float pb = std::pow(std::min(std::exp2(base), 1.0f), 1.0f / 2.2f);
        return c * std::exp2(m_clarity * 0.7f * qvSoftLimit(detailStops) * midToneWeight(pb));
    }

    Vec3 applyBrightness(Vec3 c) const
    {
        const float luma = std::max(detail::luminance(c), 0.0f);
        const float l = std::pow(luma, 1.0f / 2.2f);
        if (!(luma > 0.000001f && l < 1.0f))
            return c;
        return c * (std::pow(std::pow(l, m_brightnessExponent), 2.2f) / luma);
    }

    float m_brightness;
    float m_clarity;
    bool m_hasGuide;
    float m_brightnessExponent;
};

} // namespace pipeline::kernels
