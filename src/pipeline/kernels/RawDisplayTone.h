#pragma once

#include "pipeline/kernels/detail/KernelMath.h"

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

// How much of the colour lift a display colour takes, our choices (set on the same camera photos
// as the lift): all of it while its smallest channel is within kLiftVividFrom of its luminance
// (skin, sky, foliage), easing to none as the smallest channel nears black; and only from
// kLiftShadowTo of display luminance (L* 24) up, none at kLiftShadowFrom (L* 4.5).
namespace detail {
constexpr float kLiftVividFrom = 0.3f;
constexpr float kLiftShadowFrom = 0.005f;
constexpr float kLiftShadowTo = 0.04f;
} // namespace detail

/// The lift (1 to `amount`, at most 1.5) a display colour of luminance `luminance` and smallest
/// channel `lo` takes. Vivid colours take less: lifted whole, a blue or red already near the
/// display's edge would leave it (its weakest channel cut to 0 downstream, its brightness and
/// hue with it) and drift towards the primaries, the way a camera's own rendering never shows
/// them. Their distance from grey still grows with the scene's, and no channel is lifted below
/// black (a colour whose smallest channel is already negative is not lifted at all). Deep
/// shadows take less too: their colour is mostly the sensor's noise, which a lift would turn
/// into blotches of colour. Continuous.
[[gnu::always_inline]] inline float rawColourLiftOf(float luminance, float lo, float amount)
{
    using namespace detail;
    // Smoothsteps written with their constant reciprocals: a division per pixel shows in a frame.
    constexpr float kVividReach = 1 / (1 - kLiftVividFrom);
    constexpr float kShadowReach = 1 / (kLiftShadowTo - kLiftShadowFrom);
    const float fromGrey = std::max(luminance - lo, 0.0f) / std::max(luminance, 1e-12f);
    const float vivid = clamp01((fromGrey - kLiftVividFrom) * kVividReach);
    const float lit = clamp01((luminance - kLiftShadowFrom) * kShadowReach);
    const float kept = (1 - vivid * vivid * (3 - 2 * vivid)) * (lit * lit * (3 - 2 * lit));
    return 1 + (amount - 1) * kept;
}

/// Display value of the scene value x. Monotone (both pieces' end slopes lie within the bounds
/// for a monotone cubic), continuous with its first derivative.
[[gnu::always_inline]] inline float rawDisplayCurve(float x)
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
/// towards the primaries.
///
/// A colour whose largest channel is beyond white (a partly clipped highlight, rebuilt or not)
/// cannot keep both its hue and its brightness: held at its hue, the curve would set its
/// largest channel at white and draw the others down with it, so the brighter a blue specular
/// the darker it would come out. It keeps its hue and whitens instead, towards the luminance
/// its channels would show each through the curve on its own (as a camera's rendering shows a
/// highlight it clipped): from the luminance of its hue held at white, where its largest
/// channel reaches white, wholly once that channel is a stop beyond. A highlight is then never
/// darker than what the display shows of it held at white. Colours within white are unchanged.
///
/// Then the colour lift (`rawColourLift` by `kRawColourLift`, as much as `rawColourLiftOf` gives).
/// Branch-free, so that row loops vectorise.
[[gnu::always_inline]] inline void rawDisplayTone(float& r, float& g, float& b)
{
    const float hi = std::max(r, std::max(g, b));
    const float lo = std::min(r, std::min(g, b));
    const float toneHi = rawDisplayCurve(hi);
    const float toneLo = rawDisplayCurve(lo);
    const float spread = hi - lo;
    const float slope = spread > 1e-12f ? (toneHi - toneLo) / spread : 0.0f;
    // Held at white: the same tone of the colour with every channel at most 1. The curve is flat
    // above 1, so its smallest and largest channels tone as before and are what each channel
    // through the curve would give; only the middle one differs. Luminances below are kept
    // times the held colour's spread, so that one division serves.
    const float mid = std::min(r + g + b - hi - lo, 1.0f);
    const float heldLo = std::min(lo, 1.0f);
    const float heldSpread = std::min(hi, 1.0f) - heldLo;
    const float toneSpread = toneHi - toneLo;
    const float heldLuminance = toneLo * heldSpread
        + (0.2126f * std::min(r, 1.0f) + 0.7152f * std::min(g, 1.0f) + 0.0722f * std::min(b, 1.0f) - heldLo) * toneSpread;
    // Ties leave the middle channel equal to another, whose weight then serves as well.
    const float midWeight = r != hi && r != lo ? 0.2126f : (g != hi && g != lo ? 0.7152f : 0.0722f);
    const float ownExcess = midWeight * ((rawDisplayCurve(mid) - toneLo) * heldSpread - (mid - heldLo) * toneSpread);
    const float beyond = detail::clamp01(hi - 1);
    const float target = heldLuminance + beyond * beyond * (3 - 2 * beyond) * ownExcess;
    r = toneLo + (r - lo) * slope;
    g = toneLo + (g - lo) * slope;
    b = toneLo + (b - lo) * slope;
    const float luminance = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    // Nothing is held where the held colour has no spread: every channel is at white already.
    const float whiten =
        hi > 1 ? detail::clamp01((target - luminance * heldSpread) / std::max((1 - luminance) * heldSpread, 1e-12f)) : 0.0f;
    r += whiten * (1 - r);
    g += whiten * (1 - g);
    b += whiten * (1 - b);
    // The smallest channel, toned to toneLo, whitens like the others.
    const float whitened = luminance + whiten * (1 - luminance);
    rawColourLift(r, g, b, rawColourLiftOf(whitened, toneLo + whiten * (1 - toneLo), kRawColourLift));
}

} // namespace pipeline::kernels
