#pragma once

#include "pipeline/kernels/detail/KernelMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pipeline::kernels {

/// `qvColour`: hue rotation, saturation and vibrance in Oklab, with a soft Display P3 limit.
///
/// The Oklab opponent pair (a, b) of a pixel is rotated by `angle` and scaled by a chroma factor
/// k = max(1 + sat + vib·(1 − c^|vib|)·(1 − skin), 0) at constant lightness, where c is the
/// chroma relative to 0.3 (capped at 1), so vibrance acts mostly on muted colours, and skin (up
/// to 0.65) shields hues near 0.87 rad (skin tones, Gaussian width² 0.12) from added vibrance.
/// When boosting (k > 1) would leave Display P3, the largest in-gamut factor is found by 10
/// bisection steps and k is compressed softly into it: the last 20 % of the room follows
/// 1 − e^−x. A colour already outside P3 is not boosted. When the rotation alone carries an
/// in-gamut colour outside P3, 12 bisection steps reduce chroma until it fits, instead of
/// clipping channels. Greys (chroma < 0.000001) and non-positive lightness pass unchanged.
///
/// Parameters: angle in radians (hue / 100 · π/2), sat and vib the sliders / 100. Domain:
/// extended linear sRGB; alpha kept. The skin hue, the 0.3 chroma scale and the 0.8 soft knee
/// are our choice; iteration counts bound the cost of the pixels that need them.
///
/// Immutable, any thread.
struct qvColour {
    qvColour(float angle, float sat, float vib)
        : m_rotates(angle != 0.0f)
        , m_cos(std::cos(angle))
        , m_sin(std::sin(angle))
        , m_sat(sat)
        , m_vib(vib)
        , m_vibExponent(std::abs(vib))
    {
    }

    Rgba operator()(const Rgba& s) const
    {
        using namespace detail;
        const Vec3 rgb = rgbOf(s);
        const Vec3 lab = qvToLab(rgb);
        const float chroma = std::sqrt(lab.y * lab.y + lab.z * lab.z);
        if (chroma < 0.000001f || lab.x <= 0.0f)
            return s;
        OpponentPair ab{lab.y, lab.z};
        if (m_rotates)
            ab = {m_cos * ab.a - m_sin * ab.b, m_sin * ab.a + m_cos * ab.b};
        float k = chromaFactor(chroma, ab);
        if (k > 1.0f)
            k = limitBoost(lab.x, ab, k);
        if (qvP3Min(rgb) >= 0.0f && isOutsideP3(lab.x, ab, k))
            k = bisectInGamut<12>(lab.x, ab, {0.0f, k}).lo;
        return withAlpha(qvToRGB(lab.x, ab.a * k, ab.b * k), s.a);
    }

    /// The call operator over a span, vectorised (see ColorKernel.h).
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;

private:
    struct OpponentPair {
        float a, b;
    };

    static bool isOutsideP3(float lightness, OpponentPair ab, float k)
    {
        return detail::qvP3Min(detail::qvToRGB(lightness, ab.a * k, ab.b * k)) < 0.0f;
    }

    struct Interval {
        float lo, hi;
    };

    /// Narrows [lo, hi] onto the largest chroma factor that stays inside P3 (lo inside, hi
    /// outside, unless a bound never moved). Steps are selects, not branches, so that the span
    /// form can run this same arithmetic a vector at a time.
    template <int Iterations>
    static Interval bisectInGamut(float lightness, OpponentPair ab, Interval range)
    {
#pragma GCC unroll 12
        for (int i = 0; i < Iterations; ++i) {
            const float mid = (range.lo + range.hi) * 0.5f;
            const bool outside = isOutsideP3(lightness, ab, mid);
            range.hi = outside ? mid : range.hi;
            range.lo = outside ? range.lo : mid;
        }
        return range;
    }

    float chromaFactor(float chroma, OpponentPair ab) const
    {
        const float c = std::min(chroma / 0.3f, 1.0f);
        float skin = 0.0f;
        if (m_vib > 0.0f) {
            const float h = std::atan2(ab.b, ab.a) - 0.87f;
            skin = 0.65f * std::exp(-(h * h) / 0.12f);
        }
        return std::max(1.0f + m_sat + m_vib * (1.0f - std::pow(c, m_vibExponent)) * (1.0f - skin), 0.0f);
    }

    /// A boost k > 1 eased into the room Display P3 leaves, or 1 for a colour already outside.
    static float limitBoost(float lightness, OpponentPair ab, float k)
    {
        if (isOutsideP3(lightness, ab, 1.0f))
            return 1.0f;
        if (!isOutsideP3(lightness, ab, k))
            return k;
        return easeIntoRoom(k, bisectInGamut<10>(lightness, ab, {1.0f, k}));
    }

    /// A boost k that would leave P3 eased into `fit`, the bisected room: the last 20 % of the
    /// room follows 1 − e^−x.
    static float easeIntoRoom(float k, Interval fit)
    {
        // Rounding can collapse the interval onto 1: nothing to ease into then.
        if (fit.hi == 1.0f)
            return 1.0f;
        const float soft = 1.0f + 0.8f * (fit.lo - 1.0f);
        const float room = fit.lo - soft;
        if (k > soft)
            k = soft + room * (1.0f - std::exp(-(k - soft) / std::max(room, 0.000001f)));
        return k;
    }

    /// `bisectInGamut` over [from, to[j]] for each pixel j < count whose `takes` is set, into
    /// fitLo[j] and fitHi[j] (the others' entries untouched). Those pixels are gathered first,
    /// so the steps run a vector at a time over them alone.
    template <int Iterations>
    static void bisectWhere(const std::int32_t* takes, int count, const float* lightness, const float* a,
                            const float* b, float from, const float* to, float* fitLo, float* fitHi);

    /// The span form's second pass: the call operator for the `count` pixels of `in` at `index`,
    /// its bisections run a vector at a time in the baseline build (see Colour.cpp).
    void applyWithBisections(const Rgba* in, const int* index, int count, Rgba* out) const;

    bool m_rotates;
    float m_cos;
    float m_sin;
    float m_sat;
    float m_vib;
    float m_vibExponent;
};

} // namespace pipeline::kernels
