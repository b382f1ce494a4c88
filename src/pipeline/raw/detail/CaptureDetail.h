#pragma once

#include "pipeline/raw/detail/HaloLimit.h"

#include <algorithm>

// Capture sharpening: gives back the detail that the lens, the sensor's low-pass filter and
// interpolation soften in a full-size development. The luminance is lifted from a Gaussian blur
// of kCaptureSigma pixels by kCaptureAmount of its difference (a single pass does within a few
// per cent what rounds of Richardson–Lucy deconvolution do on real files):
//   - only where the pixel's 3 × 3 neighbourhood shows detail rather than noise: a relative
//     contrast (hi − lo) / (hi + lo + kShadowFloor), whose floor keeps the shadows' noise,
//     large beside their level, flat;
//   - kept within that neighbourhood's range (`withinHaloLimit`), so no edge gains a halo and no
//     clipped highlight a dark rim;
//   - applied by scaling red, green and blue alike, so every colour keeps its chromaticity: no
//     edge gains colour, and negative channels keep their sign.
// Constants are our choices, measured beside other developers on real files.

namespace pipeline::detail {

/// The blur's reach each way, in pixels.
constexpr int kCaptureRadius = 2;
/// Its taps from the centre out (a Gaussian of σ = 1 pixel, summing to 1 over both sides).
constexpr float kCaptureTaps[kCaptureRadius + 1] = {0.40262f, 0.24420f, 0.05449f};
constexpr float kCaptureAmount = 1.0f;
constexpr float kCaptureDetailFrom = 0.05f;
constexpr float kCaptureDetailTo = 0.15f;
constexpr float kCaptureShadowFloor = 0.01f;
/// Luminance below which a pixel carries nothing to restore (far below one raw unit).
constexpr float kCaptureFaintest = 1e-9f;

/// The factor that scales a pixel of luminance `centre` to its capture-sharpened luminance, from
/// its neighbourhood's Gaussian blur `blurred` and 3 × 3 range [lo, hi], at `share` (0 … 1) of
/// the full amount.
inline float captureFactor(float centre, float blurred, float lo, float hi, float share)
{
    const float contrast = (hi - lo) / (hi + lo + kCaptureShadowFloor);
    const float detail = std::clamp((contrast - kCaptureDetailFrom) * (1.0f / (kCaptureDetailTo - kCaptureDetailFrom)),
                                    0.0f, 1.0f);
    const float sharpened = withinHaloLimit(centre + detail * share * kCaptureAmount * (centre - blurred), lo, hi);
    return centre > kCaptureFaintest ? std::max(sharpened, 0.0f) / centre : 1.0f;
}

} // namespace pipeline::detail
