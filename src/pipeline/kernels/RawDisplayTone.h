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
// (skin, sky, foliage), easing to none as the smallest channel nears black; none while it lies
// within kLiftCastFrom of it (a grey under a light's leftover cast: a cast is not a colour, and
// lifted it turns a wall lilac), easing in to all of it at kLiftCastTo; and only from
// kLiftShadowTo of display luminance (L* 24) up, none at kLiftShadowFrom (L* 4.5).
namespace detail {
constexpr float kLiftCastFrom = 0.04f;
constexpr float kLiftCastTo = 0.14f;
constexpr float kLiftVividFrom = 0.3f;
constexpr float kLiftShadowFrom = 0.005f;
constexpr float kLiftShadowTo = 0.04f;
} // namespace detail

/// The lift (1 to `amount`, at most 1.5) a display colour of luminance `luminance` and smallest
/// channel `lo` takes. Near-greys take none, so a cast stays as small as the balance left it.
/// Vivid colours take less: lifted whole, a blue or red already near the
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
    constexpr float kCastReach = 1 / (kLiftCastTo - kLiftCastFrom);
    constexpr float kShadowReach = 1 / (kLiftShadowTo - kLiftShadowFrom);
    const float fromGrey = std::max(luminance - lo, 0.0f) / std::max(luminance, 1e-12f);
    const float vivid = clamp01((fromGrey - kLiftVividFrom) * kVividReach);
    const float coloured = clamp01((fromGrey - kLiftCastFrom) * kCastReach);
    const float lit = clamp01((luminance - kLiftShadowFrom) * kShadowReach);
    const float kept = (1 - vivid * vivid * (3 - 2 * vivid)) * (coloured * coloured * (3 - 2 * coloured))
                       * (lit * lit * (3 - 2 * lit));
    return 1 + (amount - 1) * kept;
}

namespace detail {
/// The curve's two pieces as cubics c0 + c1 u + c2 u² + c3 u³ from their ends' values and
/// slopes (y0, m0 at u = 0; y1, m1 at u = 1; per unit of u), each with u running over the piece
/// from its outer end: the toe's from black, the shoulder's from white, so that near white the
/// value is 1 minus a small term and rounds as finely as the display tells values apart.
struct CurvePiece {
    float c0, c1, c2, c3;
};
constexpr CurvePiece cubicOf(float y0, float y1, float m0, float m1)
{
    return {y0, m0, -3 * y0 - 2 * m0 + 3 * y1 - m1, 2 * y0 + m0 - 2 * y1 + m1};
}
constexpr CurvePiece kToe = cubicOf(0, kRawDisplayGrey, kRawToeSlope * kRawSceneGrey, kRawGreySlope * kRawSceneGrey);
constexpr CurvePiece kShoulder =
    cubicOf(1, kRawDisplayGrey, -kRawWhiteSlope * (1 - kRawSceneGrey), -kRawGreySlope * (1 - kRawSceneGrey));
} // namespace detail

/// Display value of the scene value x. Monotone (both pieces' end slopes lie within the bounds
/// for a monotone cubic), continuous with its first derivative.
[[gnu::always_inline]] inline float rawDisplayCurve(float x)
{
    using namespace detail;
    // One cubic per value, its piece's coefficients chosen: a row loop evaluates one, not both.
    const bool isToe = x < kRawSceneGrey;
    const float from = isToe ? 0.0f : 1.0f;
    const float scale = isToe ? 1 / kRawSceneGrey : -1 / (1 - kRawSceneGrey);
    const float u = std::clamp((x - from) * scale, 0.0f, 1.0f);
    const CurvePiece p = isToe ? kToe : kShoulder;
    return p.c0 + u * (p.c1 + u * (p.c2 + u * p.c3)) + kRawToeSlope * std::min(x, 0.0f);
}

namespace detail {

/// A colour's largest and smallest channels and their display values.
struct ToneEnds {
    float hi;
    float lo;
    float toneHi;
    float toneLo;
};

[[gnu::always_inline]] inline ToneEnds toneEndsOf(float r, float g, float b)
{
    const float hi = std::max(r, std::max(g, b));
    const float lo = std::min(r, std::min(g, b));
    return ToneEnds{hi, lo, rawDisplayCurve(hi), rawDisplayCurve(lo)};
}

/// Sets the largest and smallest channels to their display values and the middle one at its
/// place between them; returns the luminance of the result.
[[gnu::always_inline]] inline float toneAtHue(const ToneEnds& e, float& r, float& g, float& b)
{
    const float spread = e.hi - e.lo;
    const float slope = spread > 1e-12f ? (e.toneHi - e.toneLo) / spread : 0.0f;
    r = e.toneLo + (r - e.lo) * slope;
    g = e.toneLo + (g - e.lo) * slope;
    b = e.toneLo + (b - e.lo) * slope;
    return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}

/// How far (0 to 1) the colour of scene channels `r`, `g`, `b`, toned at its hue to
/// `luminance`, whitens: 0 unless its largest channel is beyond white.
[[gnu::always_inline]] inline float whiteningOf(const ToneEnds& e, float r, float g, float b, float luminance)
{
    // Held at white: the same tone of the colour with every channel at most 1. The curve is flat
    // above 1, so its smallest and largest channels tone as before and are what each channel
    // through the curve would give; only the middle one differs. Luminances below are kept
    // times the held colour's spread, so that one division serves.
    const float mid = std::min(r + g + b - e.hi - e.lo, 1.0f);
    const float heldLo = std::min(e.lo, 1.0f);
    const float heldSpread = std::min(e.hi, 1.0f) - heldLo;
    const float toneSpread = e.toneHi - e.toneLo;
    const float heldLuminance = e.toneLo * heldSpread
        + (0.2126f * std::min(r, 1.0f) + 0.7152f * std::min(g, 1.0f) + 0.0722f * std::min(b, 1.0f) - heldLo) * toneSpread;
    // Ties leave the middle channel equal to another, whose weight then serves as well.
    const float midWeight = r != e.hi && r != e.lo ? 0.2126f : (g != e.hi && g != e.lo ? 0.7152f : 0.0722f);
    const float ownExcess = midWeight * ((rawDisplayCurve(mid) - e.toneLo) * heldSpread - (mid - heldLo) * toneSpread);
    const float beyond = clamp01(e.hi - 1);
    const float target = heldLuminance + beyond * beyond * (3 - 2 * beyond) * ownExcess;
    // Nothing is held where the held colour has no spread: every channel is at white already.
    return e.hi > 1 ? clamp01((target - luminance * heldSpread) / std::max((1 - luminance) * heldSpread, 1e-12f)) : 0.0f;
}

} // namespace detail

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
/// Branch-free, so that row loops vectorise; `rawDisplayToneSpan` tones rows faster.
[[gnu::always_inline]] inline void rawDisplayTone(float& r, float& g, float& b)
{
    const detail::ToneEnds ends = detail::toneEndsOf(r, g, b);
    const float sceneR = r;
    const float sceneG = g;
    const float sceneB = b;
    const float luminance = detail::toneAtHue(ends, r, g, b);
    const float whiten = detail::whiteningOf(ends, sceneR, sceneG, sceneB, luminance);
    r += whiten * (1 - r);
    g += whiten * (1 - g);
    b += whiten * (1 - b);
    // The smallest channel, toned to toneLo, whitens like the others.
    const float whitened = luminance + whiten * (1 - luminance);
    rawColourLift(r, g, b, rawColourLiftOf(whitened, ends.toneLo + whiten * (1 - ends.toneLo), kRawColourLift));
}

/// `rawDisplayTone` of a colour none of whose channels is beyond white (its largest at most 1):
/// the same bits without the whitening, which leaves such a colour as it is.
[[gnu::always_inline]] inline void rawDisplayToneWithinWhite(float& r, float& g, float& b)
{
    const detail::ToneEnds ends = detail::toneEndsOf(r, g, b);
    const float luminance = detail::toneAtHue(ends, r, g, b);
    rawColourLift(r, g, b, rawColourLiftOf(luminance, ends.toneLo, kRawColourLift));
}

/// `rawDisplayTone` of `count` pixels of planes, in place: the same bits. A run none of whose
/// channels is beyond white (most of most photos) skips the whitening.
[[gnu::always_inline]] inline void rawDisplayToneSpan(float* red, float* green, float* blue, int count)
{
    int beyondWhite = 0;
#pragma omp simd reduction(| : beyondWhite)
    for (int x = 0; x < count; ++x)
        beyondWhite |= std::max(red[x], std::max(green[x], blue[x])) > 1 ? 1 : 0;
    if (beyondWhite) {
#pragma omp simd
        for (int x = 0; x < count; ++x)
            rawDisplayTone(red[x], green[x], blue[x]);
    } else {
#pragma omp simd
        for (int x = 0; x < count; ++x)
            rawDisplayToneWithinWhite(red[x], green[x], blue[x]);
    }
}

} // namespace pipeline::kernels
