#pragma once

#include <algorithm>

namespace pipeline::kernels {

// The RAW decoder's own scene-to-display tone, our choice (the decoder's look has no source
// here), made to read as a camera's own JPEG does: a contrast curve and a colour lift.
//
// Cameras meter middle grey about three stops below clipping, and their JPEGs show it near
// L* 50. The curve is two cubics (Hermite) meeting there: a toe from black, a little below the
// line through grey so shadows keep depth, and a shoulder that rolls off to white, flat there
// so that holding at white above 1 adds no corner. Sensor white (1) meets display white, as in
// cameras' renderings, so a blown area shows white at exposure 0 and what was rebuilt above it
// returns as exposure comes down. Negative values (colours beyond sRGB) follow the toe's line.
//
// The slopes and the lift were set on camera photos, against each camera's own JPEG of the
// shot: without the lift a sensor's data read duller than the JPEG at any contrast a photo
// bears, since cameras' colour styles add saturation beyond their tone curve. More contrast at
// grey than kRawGreySlope turns fine detail a reduced export could not resolve into bands.
namespace detail {
constexpr float kRawSceneGrey = 0.125f;
constexpr float kRawDisplayGrey = 0.18f;
/// Display per scene unit at black, at middle grey and at white.
constexpr float kRawToeSlope = 0.7f;
constexpr float kRawGreySlope = 1.6f;
constexpr float kRawWhiteSlope = 0;

/// The cubic from (0, y0) to (1, y1) with slopes m0 and m1 (per unit of t) at its ends.
inline float hermite(float t, float y0, float y1, float m0, float m1)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * m0 + (3 * t2 - 2 * t3) * y1 + (t3 - t2) * m1;
}
} // namespace detail

/// How far the display tone moves a colour from the grey of its own luminance.
constexpr float kRawColourLift = 1.4f;

/// Moves a display colour `amount` times as far from the grey of its own (linear) luminance,
/// along the same line, so that hue and luminance hold and greys stay put; 1 / `amount` undoes
/// it.
inline void rawColourLift(float& r, float& g, float& b, float amount)
{
    const float luminance = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    r = luminance + amount * (r - luminance);
    g = luminance + amount * (g - luminance);
    b = luminance + amount * (b - luminance);
}

/// Display value of the scene value x. Monotone (both pieces' end slopes lie within the bounds
/// for a monotone cubic), continuous with its first derivative.
inline float rawDisplayCurve(float x)
{
    using namespace detail;
    constexpr float kShoulderWidth = 1 - kRawSceneGrey;
    const float toeT = std::clamp(x * (1.0f / kRawSceneGrey), 0.0f, 1.0f);
    const float shoulderT = std::clamp((x - kRawSceneGrey) * (1.0f / kShoulderWidth), 0.0f, 1.0f);
    const float toe = hermite(toeT, 0, kRawDisplayGrey, kRawToeSlope * kRawSceneGrey, kRawGreySlope * kRawSceneGrey)
        + kRawToeSlope * std::min(x, 0.0f);
    const float shoulder = hermite(shoulderT, kRawDisplayGrey, 1, kRawGreySlope * kShoulderWidth, kRawWhiteSlope * kShoulderWidth);
    return x < kRawSceneGrey ? toe : shoulder;
}

/// The tone applied to a colour so that its hue holds (as the DNG reference's RGB tone does):
/// the largest and smallest channels follow the curve and the middle one keeps its place
/// between them, so colours whiten as their largest channel reaches white instead of turning
/// towards the primaries. Then the colour lift (`rawColourLift` by `kRawColourLift`).
/// Branch-free, so that row loops vectorise.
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
    rawColourLift(r, g, b, kRawColourLift);
}

} // namespace pipeline::kernels
