#pragma once

#include "pipeline/kernels/detail/KernelMath.h"

#include <algorithm>

namespace pipeline::kernels {

// The per-pixel steps of a guided filter over log brightness (He, Sun and Tang, "Guided Image
// Filtering", 2010), self-guided: box blurs run between the steps. A guide pixel holds the local
// linear model base = a·y + b in red (a) and green (b). Each step returns data, not colour:
// (value, value², 0, 1) pairs for the blur to average, or (a, b, …, 1). Two flavours exist:
// display space (`qvLogLuma`, `qvGuideAB`) over log luminance, and scene space (`rawLogNorm`,
// `rawGuide`, `rawApplyAB`, `rawMidDetail`) over log norm, which keeps saturated colours
// from reading as dark. eps is the edge threshold in stops² (larger: smoother base).
// All structs are immutable, any thread.

namespace detail {

/// The slope a of a guide's local linear model from the blurred mean and mean of squares:
/// variance / (variance + eps), the variance floored at 0 (box blurs leave it a little
/// negative on flat ground). Plain floats, so span loops can use it as it is.
///
/// The subtraction cancels (deep shadows: mean² ≈ 256 for a variance of 0.001), so the rounding
/// of mean² decides the slope there. Its NaN test is a second use of the square that is not an
/// addition, which keeps gcc from fusing it into a multiply-add in FMA builds: every build
/// rounds the square alike and the span and pixel forms agree. (A NaN square gives NaN either
/// way, so the select changes no result.)
inline float guideSlope(float mean, float meanOfSquares, float eps)
{
    const float square = mean * mean;
    const float variance = square != square ? square : std::max(meanOfSquares - square, 0.0f);
    return variance / (variance + eps);
}

} // namespace detail

/// `qvLogLuma`: (y, y², 0, 1) with y = log2(max(luminance, 0) + 0.0005).
struct qvLogLuma {
    Rgba operator()(const Rgba& s) const
    {
        const float y = detail::logLuminance(detail::rgbOf(s));
        return {y, y * y, 0.0f, 1.0f};
    }

    /// The call operator over a span, vectorised (see ColorKernel.h).
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;
};

/// `qvGuideAB`: from blurred (mean, mean of squares) to the model (a, b, 0, 1):
/// a = variance / (variance + eps), b = mean·(1 − a), written as mean − a·mean.
struct qvGuideAB {
    explicit qvGuideAB(float eps)
        : m_eps(eps)
    {
    }

    Rgba operator()(const Rgba& m) const
    {
        const float a = detail::guideSlope(m.r, m.g, m_eps);
        return {a, m.r - a * m.r, 0.0f, 1.0f};
    }

    /// The call operator over a span, vectorised (see ColorKernel.h).
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;

private:
    float m_eps;
};

/// `rawLogNorm`: (y, y², 0, 1) with y = log2 of the colour's norm, floored at 2^-16.
struct rawLogNorm {
    Rgba operator()(const Rgba& s) const
    {
        const float y = detail::logNorm(detail::rgbOf(s));
        return {y, y * y, 0.0f, 1.0f};
    }

    /// The call operator over a span, vectorised (see ColorKernel.h).
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;
};

/// `rawGuide`: from blurred (mean, mean of squares) to (a, mean·(1 − a), 0, 1).
struct rawGuide {
    explicit rawGuide(float eps)
        : m_eps(eps)
    {
    }

    Rgba operator()(const Rgba& s) const
    {
        const float a = detail::guideSlope(s.r, s.g, m_eps);
        return {a, s.r * (1.0f - a), 0.0f, 1.0f};
    }

    /// The call operator over a span, vectorised (see ColorKernel.h).
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;

private:
    float m_eps;
};

/// `rawApplyAB`: evaluates a model ab at the log value y.r: (f, f², 0, 1), f = a·y + b, so a
/// second, coarser scale can be fitted to the first one's output.
struct rawApplyAB {
    Rgba operator()(const Rgba& y, const Rgba& ab) const
    {
        const float f = ab.r * y.r + ab.g;
        return {f, f * f, 0.0f, 1.0f};
    }

    /// The call operator over a span, vectorised (see ColorKernel.h).
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;
};

/// `rawMidDetail`: the model (a, b) with, in blue, the residual of a second scale's value y1.r
/// against it: the mid-scale detail that `rawGain` adds back to lifted shadows.
struct rawMidDetail {
    Rgba operator()(const Rgba& ab, const Rgba& y1) const
    {
        return {ab.r, ab.g, y1.r - (ab.r * y1.r + ab.g), 1.0f};
    }

    /// The call operator over a span, vectorised (see ColorKernel.h).
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;
};

} // namespace pipeline::kernels
