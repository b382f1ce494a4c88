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

/// `qvLogLuma`: (y, y², 0, 1) with y = log2(max(luminance, 0) + 0.0005).
struct qvLogLuma {
    Rgba operator()(const Rgba& s) const
    {
        const float y = detail::logLuminance(detail::rgbOf(s));
        return {y, y * y, 0.0f, 1.0f};
    }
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
        const float variance = std::max(m.g - m.r * m.r, 0.0f);
        const float a = variance / (variance + m_eps);
        return {a, m.r - a * m.r, 0.0f, 1.0f};
    }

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
};

/// `rawGuide`: from blurred (mean, mean of squares) to (a, mean·(1 − a), 0, 1).
struct rawGuide {
    explicit rawGuide(float eps)
        : m_eps(eps)
    {
    }

    Rgba operator()(const Rgba& s) const
    {
        const float variance = std::max(s.g - s.r * s.r, 0.0f);
        const float a = variance / (variance + m_eps);
        return {a, s.r * (1.0f - a), 0.0f, 1.0f};
    }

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
};

/// `rawMidDetail`: the model (a, b) with, in blue, the residual of a second scale's value y1.r
/// against it: the mid-scale detail that `rawGain` adds back to lifted shadows.
struct rawMidDetail {
    Rgba operator()(const Rgba& ab, const Rgba& y1) const
    {
        return {ab.r, ab.g, y1.r - (ab.r * y1.r + ab.g), 1.0f};
    }
};

} // namespace pipeline::kernels
