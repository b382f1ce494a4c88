#pragma once

#include "pipeline/raw/detail/HaloLimit.h"

#include <algorithm>

// Capture sharpening: gives back the detail that the lens, the sensor's low-pass filter and
// interpolation soften in a full-size development. The luminance is lifted from a Gaussian blur
// of σ = 1 pixel by kCaptureAmount of its difference, less where it darkens (a single pass does
// within a few per cent what rounds of Richardson–Lucy deconvolution do on real files):
//   - only where the pixel's 3 × 3 neighbourhood shows detail rather than noise: a relative
//     contrast (hi − lo) / (hi + lo + kCaptureShadowFloor), whose floor keeps the shadows'
//     noise, large beside their level, flat;
//   - fading out as the neighbourhood's brightest nears white (kCaptureBrightFrom … To): the
//     display's shoulder flattens detail there anyway, while sharpening glints on metal and
//     glass lifts their colour into specks;
//   - kept within the neighbourhood's range (`withinHaloLimit`), so no edge gains a halo and no
//     clipped highlight a dark rim;
//   - applied by scaling red, green and blue alike, so every colour keeps its chromaticity: no
//     edge gains colour, and negative channels keep their sign;
//   - never taking a pixel below kCapturePitFloor of the blur around it, so no dark speck opens
//     between bright strands (tinsel, engraved ridges); what that floor holds back comes as
//     grey (`captureChange`).
// Constants are our choices, measured beside other developers on real files.

namespace pipeline::detail {

/// The blur's reach each way, in pixels.
constexpr int kCaptureRadius = 2;
/// Its taps from the centre out (a Gaussian of σ = 1 pixel, summing to 1 over both sides).
constexpr float kCaptureTaps[kCaptureRadius + 1] = {0.40262f, 0.24420f, 0.05449f};
constexpr float kCaptureAmount = 1.8f;
/// Darkening goes at this share of the amount: a dark side loses L* faster than a bright side
/// gains it, and darkened detail reads as colour lost.
constexpr float kCaptureDarkening = 0.6f;
constexpr float kCaptureDetailFrom = 0.03f;
constexpr float kCaptureDetailTo = 0.10f;
constexpr float kCaptureShadowFloor = 0.01f;
constexpr float kCaptureBrightFrom = 0.4f;
constexpr float kCaptureBrightTo = 0.8f;
constexpr float kCapturePitFloor = 0.5f;
/// Luminance below which a pixel carries nothing to restore (far below one raw unit).
constexpr float kCaptureFaintest = 1e-9f;

/// What capture sharpening does to one pixel: its colour scaled by `factor`, then `grey` of
/// luminance added as neutral.
struct CaptureChange {
    float factor;
    float grey;
};

/// The change that takes a pixel of luminance `centre` to its capture-sharpened luminance, from
/// its neighbourhood's Gaussian blur `blurred` and 3 × 3 range [lo, hi], at `share` (0 … 1) of
/// the full amount. What the pit floor holds back comes as grey: a pit's colour is mostly the
/// demosaic's, and scaled up it would read as a fleck.
inline CaptureChange captureChange(float centre, float blurred, float lo, float hi, float share)
{
    const float contrast = (hi - lo) / (hi + lo + kCaptureShadowFloor);
    const float detail = std::clamp((contrast - kCaptureDetailFrom) * (1.0f / (kCaptureDetailTo - kCaptureDetailFrom)),
                                    0.0f, 1.0f);
    const float belowWhite = std::clamp((kCaptureBrightTo - hi) * (1.0f / (kCaptureBrightTo - kCaptureBrightFrom)),
                                        0.0f, 1.0f);
    const float difference = centre - blurred;
    const float amount = difference < 0 ? kCaptureDarkening * kCaptureAmount : kCaptureAmount;
    const float lifted = centre + belowWhite * detail * share * amount * difference;
    const float limited = std::max(withinHaloLimit(lifted, lo, hi), 0.0f);
    const float held = std::max(limited, std::min(centre, kCapturePitFloor * blurred));
    return centre > kCaptureFaintest ? CaptureChange{limited / centre, held - limited} : CaptureChange{1.0f, 0.0f};
}

} // namespace pipeline::detail
