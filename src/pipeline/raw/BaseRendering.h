#pragma once

#include "pipeline/engine/Texture.h"
#include "pipeline/raw/PixelSize.h"

namespace pipeline {

/// The decoder's own look after the linear-space hook, in one pass over the linear image:
/// false-colour suppression (away from the left and right edges, red and blue become green plus
/// the median of their differences to green over the 3 × 3 neighbourhood: the thin lines of
/// colour a demosaic leaves along edges go, colours wider than a line stay), sharpening, the
/// DNG baseline exposure, the RAW display tone (`rawDisplayTone`: sensor white to display white)
/// and the turn upright.
struct BaseRenderSettings {
    /// Sharpening: the luminance high-pass (centre minus a 3 × 3 binomial blur) times this amount,
    /// cored against noise and kept within the 3 × 3 neighbourhood's luminance range (no halos),
    /// changes the pixel's luminance only: red, green and blue are scaled alike, so every colour
    /// keeps its chromaticity and no edge gains colour. Luminance never goes below zero; a pixel
    /// without luminance is unchanged. 0 skips it. Negative channels of the linear image (colours
    /// outside sRGB) keep their sign.
    float sharpnessAmount = 0;
    /// Linear gain of the baseline exposure (2^EV); 1 without one.
    float baselineGain = 1;
    /// EXIF orientation code of the stored image.
    int orientation = 1;
};

/// The upright size of the rendering of `linear`.
PixelSize uprightSizeOf(const Texture& linear, int orientation);

/// Renders `linear` (stored frame, row 0 = bottom) into `target` (of `uprightSizeOf`, every
/// pixel overwritten). Rows run in parallel (oneTBB); any thread, no locks; `linear` is only read.
void renderBase(const Texture& linear, const BaseRenderSettings& settings, Texture& target);

} // namespace pipeline
