#pragma once

#include "pipeline/kernels/detail/KernelMath.h"

#include <algorithm>

namespace pipeline::kernels {

/// `sceneHaze`: removes haze (amount > 0) or adds it (amount < 0) with the atmospheric model
/// c = t·J + (1 − t)·air, where air is the airlight colour and t the transmission.
///
/// The haze depth of a pixel (0 clear … 1 fully hazy) comes from a per-region linear model over
/// the pixel's brightness relative to the airlight (`qvHazeDepth`; the model image holds slope,
/// offset and upper bound in red, green, blue). Dehaze estimates t = 1 − 0.85·amount·depth,
/// never below 0.2 (so noise in dense haze is not amplified without bound) and never below the
/// transmission that would push a channel under zero (`qvHazeFloor`), and solves
/// J = (c − air)/t + air; a result with negative luminance becomes black, while single
/// negative channels (valid wide-gamut colours) are kept. Added haze mixes towards the airlight
/// by 0.35·amount²·depth. Amount 0 returns the pixel exactly unchanged.
///
/// Parameters: amount is the dehaze slider / 100; air the airlight (channels ≤ 1 by the
/// caller). Domain: scene values, premultiplied colour treated as colour; alpha kept.
/// Constants 0.85, 0.2 and 0.35 are our choice, tuned by eye.
///
/// Immutable, any thread.
struct sceneHaze {
    sceneHaze(float amount, Vec3 air)
        : m_amount(amount)
        , m_air(air)
    {
    }

    Rgba operator()(const Rgba& s, const Rgba& model) const
    {
        using namespace detail;
        if (m_amount == 0.0f)
            return s;
        Vec3 c = rgbOf(s);
        const float depth = qvHazeDepth(c, model, m_air);
        if (m_amount > 0.0f) {
            const float t = std::max(std::max(1.0f - 0.85f * m_amount * depth, 0.2f), qvHazeFloor(c, m_air));
            c = (c - m_air) / t + m_air;
            if (luminance(c) < 0.0f)
                c = splat(0.0f);
            return withAlpha(c, s.a);
        }
        const float veil = 0.35f * m_amount * m_amount * depth;
        return withAlpha(mix(c, m_air, veil), s.a);
    }

    /// The call operator over a span, vectorised (see ColorKernel.h): inputs are s and model.
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;

private:
    float m_amount;
    Vec3 m_air;
};

} // namespace pipeline::kernels
