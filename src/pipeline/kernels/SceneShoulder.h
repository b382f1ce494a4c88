#pragma once

#include "pipeline/kernels/detail/KernelMath.h"

namespace pipeline::kernels {

// The display shoulder of bitmaps (RAW development has its own display tone, RawDisplayTone.h,
// that brings sensor white to display white): display-referred values up to a
// norm of 0.36 are taken as scene values as they are; above it a rational shoulder maps display
// norm n ∈ (0.36, 0.98] to scene norm x = 0.36 + 0.64·(n − 0.36)/(1 − n) ∈ (0.36, 20.2], and
// beyond that a straight line through the origin, x = 20.2·n/0.98, keeps the map invertible for
// display values above white. The curve has slope 1 at 0.36, so the knee is smooth. The colour is
// scaled by x/n, keeping chromaticity; alpha is kept. Knee 0.36 and the meeting point
// 0.98 ↔ 20.2 (about 6.8 stops above grey) are fixed: the filter graph's scene stages read
// bitmaps through them.

namespace detail {
constexpr float kShoulderKnee = 0.36f;
constexpr float kShoulderDisplayEnd = 0.98f;
constexpr float kShoulderSceneEnd = 20.2f;
} // namespace detail

/// `bitmapToScene`: expands display-referred highlights into scene values (see above).
/// Immutable, any thread.
struct bitmapToScene {
    Rgba operator()(const Rgba& s) const
    {
        using namespace detail;
        const Vec3 c = rgbOf(s);
        const float n = norm(c);
        if (n <= kShoulderKnee)
            return s;
        const float x = n <= kShoulderDisplayEnd
            ? kShoulderKnee + 0.64f * (n - kShoulderKnee) / (1.0f - n)
            : kShoulderSceneEnd * n / kShoulderDisplayEnd;
        return withAlpha(c * (x / n), s.a);
    }

    /// The call operator over a span, vectorised (see ColorKernel.h).
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;
};

/// `sceneToBitmap`: the exact inverse of `bitmapToScene`, compressing scene highlights back
/// into display values. Immutable, any thread.
struct sceneToBitmap {
    Rgba operator()(const Rgba& s) const
    {
        using namespace detail;
        const Vec3 c = rgbOf(s);
        const float x = norm(c);
        if (x <= kShoulderKnee)
            return s;
        const float u = x - kShoulderKnee;
        const float n = x <= kShoulderSceneEnd
            ? kShoulderKnee + 0.64f * u / (u + 0.64f)
            : kShoulderDisplayEnd * x / kShoulderSceneEnd;
        return withAlpha(c * (n / x), s.a);
    }

    /// The call operator over a span, vectorised (see ColorKernel.h).
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;
};

} // namespace pipeline::kernels
