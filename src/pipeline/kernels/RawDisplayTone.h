#pragma once

#include <algorithm>

namespace pipeline::kernels {

// The RAW decoder's own scene-to-display tone, our choice (the decoder's look has no source
// here). Sensor white (1) meets display white, as in cameras' own renderings, so a blown area
// shows white at exposure 0 and what was rebuilt above it returns as exposure comes down.
// Below the knee the scene is lifted by kRawMidGain (about a third of a stop: cameras place
// middle grey lower in the raw data than in their JPEGs); from display kRawKnee a cubic
// shoulder (Hermite: the line's slope at the knee, flat at white) rolls off to 1, held above.
// Negative values (colours beyond sRGB) follow the line.
namespace detail {
constexpr float kRawMidGain = 1.3f;
constexpr float kRawKnee = 0.45f;
constexpr float kRawKneeScene = kRawKnee / kRawMidGain;
/// The shoulder's slope at its start over t ∈ [0, 1], continuing the line's.
constexpr float kRawShoulderSlope = kRawMidGain * (1 - kRawKneeScene) / (1 - kRawKnee);
} // namespace detail

/// Display value of the scene value x. Monotone, continuous with its first derivative.
inline float rawDisplayCurve(float x)
{
    using namespace detail;
    const float t = std::clamp((x - kRawKneeScene) * (1.0f / (1.0f - kRawKneeScene)), 0.0f, 1.0f);
    const float m = kRawShoulderSlope;
    const float shoulder = kRawKnee + (1 - kRawKnee) * (((m - 2) * t + (3 - 2 * m)) * t + m) * t;
    return x < kRawKneeScene ? kRawMidGain * x : shoulder;
}

/// The tone applied to a colour so that its hue holds (as the DNG reference's RGB tone does):
/// the largest and smallest channels follow the curve and the middle one keeps its place
/// between them, so colours whiten as their largest channel reaches white instead of turning
/// towards the primaries. Branch-free, so that row loops vectorise.
inline void rawDisplayTone(float& r, float& g, float& b)
{
    const float hi = std::max(r, std::max(g, b));
    const float lo = std::min(r, std::min(g, b));
    const float toneHi = rawDisplayCurve(hi);
    const float toneLo = rawDisplayCurve(lo);
    const float spread = hi - lo;
    const float slope = spread > 1e-12f ? (toneHi - toneLo) / spread : 0.0f;
    r = toneLo + (r - lo) * slope;
    g = toneLo + (g - lo) * slope;
    b = toneLo + (b - lo) * slope;
}

} // namespace pipeline::kernels
