#pragma once

#include "pipeline/kernels/GamutEdge.h"
#include "pipeline/kernels/detail/KernelMath.h"

namespace pipeline::kernels {

/// `qvOutputGamut`: maps colours into an output space's [0, 1] box by reducing Oklab chroma at
/// constant lightness and hue, rather than clipping channels (which shifts hue).
///
/// `toOutput` (rows r0, r1, r2) takes a working colour into the output space's linear values:
/// the identity for sRGB, the sRGB → Display P3 matrix for P3. A colour within the box (0.0005
/// tolerance, `qvOutside`) is returned unchanged; otherwise `steps` bisection steps (14 unless
/// told; `kEightBitSteps` and `kDraftSteps` are the other counts) find the largest chroma scale
/// in [0, 1] that fits (to 2^-steps). Lightness at or below 0 gives black; at or above 1 no
/// chroma can fit, so the colour is left as it is (the output clips it).
///
/// Domain: extended linear sRGB; alpha kept. The result stays in the working space.
///
/// Immutable, any thread.
struct qvOutputGamut {
    static constexpr int kFullSteps = 14;
    /// Enough for 8-bit output: a step's chroma is below what the box's tolerance lets pass,
    /// and three fewer steps take a fifth off the cost of a vivid frame.
    static constexpr int kEightBitSteps = 11;
    /// For a picture shown for a moment while a control moves: the chroma of a colour outside
    /// the box comes out at most 1/128 of itself short, far below what the eye tells apart, and
    /// a vivid frame's mapping costs a third less.
    static constexpr int kDraftSteps = 7;

    qvOutputGamut(Vec3 r0, Vec3 r1, Vec3 r2, int steps = kFullSteps)
        : m_toOutput{r0, r1, r2}
        , m_steps(steps == kEightBitSteps || steps == kDraftSteps ? steps : kFullSteps)
    {
    }

    Rgba operator()(const Rgba& s) const
    {
        using namespace detail;
        const Vec3 c = rgbOf(s);
        if (qvOutside(c, m_toOutput) <= 0.0f)
            return s;
        const Vec3 lab = qvToLab(c);
        if (lab.x <= 0.0f)
            return {0.0f, 0.0f, 0.0f, s.a};
        if (lab.x >= 1.0f)
            return s;
        float lo = 0.0f;
        float hi = 1.0f;
        for (int i = 0; i < m_steps; ++i) {
            const float mid = (lo + hi) * 0.5f;
            if (qvOutside(qvToRGB(lab.x, lab.y * mid, lab.z * mid), m_toOutput) > 0.0f)
                hi = mid;
            else
                lo = mid;
        }
        return withAlpha(qvToRGB(lab.x, lab.y * lo, lab.z * lo), s.a);
    }

    /// The call operator over a span (see ColorKernel.h): the box test is vectorised, colours
    /// outside the box take the call operator.
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;

private:
    Mat3 m_toOutput;
    int m_steps;
};

/// The output stage: `gamutEdge` and then `qvOutputGamut`, into the same box, as one kernel.
/// Both return a colour inside the box bit for bit by the same test, so one pass of it serves
/// both: a span whose colours are all inside is copied once, not tested and copied twice. Spans
/// with a colour outside take the two kernels in turn. Agrees with them bit for bit.
///
/// `toOutput` and `fromOutput` as for `gamutEdge`, `steps` as for `qvOutputGamut`. Domain:
/// extended linear sRGB; alpha kept. Immutable, any thread.
struct edgedOutputGamut {
    edgedOutputGamut(const Mat3& toOutput, const Mat3& fromOutput, int steps = qvOutputGamut::kFullSteps)
        : m_edge(toOutput, fromOutput)
        , m_mapping(toOutput.r0, toOutput.r1, toOutput.r2, steps)
        , m_toOutput(toOutput)
    {
    }

    Rgba operator()(const Rgba& s) const { return m_mapping(m_edge(s)); }

    /// The call operator over a span (see ColorKernel.h).
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;

private:
    gamutEdge m_edge;
    qvOutputGamut m_mapping;
    Mat3 m_toOutput;
};

} // namespace pipeline::kernels
