#pragma once

#include "pipeline/engine/Texture.h"
#include "pipeline/raw/PixelSize.h"
#include "pipeline/raw/RawMosaic.h"

#include <array>

namespace pipeline {

/// Everything one development of a mosaic into scene-linear sRGB needs, resolved once so that
/// the row loops are plain arithmetic.
///
/// Per photosite: v = min((raw − black) · cellGain, clipLevel), where cellGain folds the
/// normalisation to the white level and the white-balance multiplier of the cell's colour.
/// clipLevel is the highest value the mosaic's data can hold (its peak level, above white
/// where highlights were rebuilt, see HighlightReconstruction), so it only bounds stray
/// photosites and interpolation. Then the demosaiced camera RGB goes through `srgbFromCamera`,
/// which already carries the exposure gain.
struct LinearDevelopSettings {
    /// 1 demosaics at full size; 2, 4, 8 … develop reduced: one pixel per reduction × reduction
    /// block of photosites, each colour filtered to the block's centre.
    int reduction = 1;
    /// At full size: bilinear instead of the ratio-corrected demosaic.
    bool draft = false;
    /// At full size outside draft mode: how much of the capture sharpening the ratio-corrected
    /// demosaic gives back, 0 (none) to 1 (all).
    float captureShare = 1;
    /// Indexed by pattern cell [y & 1][x & 1].
    float black[2][2] = {};
    float cellGain[2][2] = {};
    float clipLevel = 1;
    std::array<std::array<float, 3>, 3> srgbFromCamera{};
    /// The exposure gain `srgbFromCamera` carries: what depends on levels rather than ratios
    /// (capture sharpening's thresholds) reads the image without it, so that a development at
    /// one exposure is a development at another times the gains' ratio.
    float exposureGain = 1;

    /// Settings for `mosaic` at white-balance multipliers `multipliers` (per camera channel,
    /// green = 1) and a linear exposure gain.
    static LinearDevelopSettings make(const RawMosaic& mosaic, int reduction, bool draft, CameraRgb multipliers,
                                      float exposureGain);
};

/// The size of the linear image for a reduction: whole blocks only, at least 1 × 1.
int reducedSide(int side, int reduction);

/// The linear image's size for the settings' reduction (stored frame).
PixelSize linearSizeOf(const RawMosaic& mosaic, const LinearDevelopSettings& settings);

/// Develops the mosaic into `target` (of `linearSizeOf`, every pixel overwritten) in the stored
/// (unturned) frame, row 0 = the stored image's bottom row, alpha 1. Runs its rows in parallel
/// (oneTBB); any thread, no locks.
void developLinear(const RawMosaic& mosaic, const LinearDevelopSettings& settings, Texture& target);

namespace detail {
// The paths of developLinear, one file each: full size (draft bilinear, otherwise
// ratio-corrected) and reduced.
void demosaicFullSize(const RawMosaic& mosaic, const LinearDevelopSettings& settings, Texture& target);
void demosaicRatioCorrected(const RawMosaic& mosaic, const LinearDevelopSettings& settings, Texture& target);
void developReduced(const RawMosaic& mosaic, const LinearDevelopSettings& settings, Texture& target);
} // namespace detail

} // namespace pipeline
