#pragma once

#include "pipeline/raw/CameraColour.h"
#include "pipeline/raw/RawMosaic.h"

#include <memory>

namespace pipeline {

/// Blown highlights rebuilt on the mosaic itself, before any demosaic or binning, so every
/// development of it (full size, draft, reduced) sees the same photosites.
///
/// Each colour clips at its own saturation level (`RawMosaic::saturationLevel`). Where one or
/// two colours of a 2 × 2 cell clip, they are rebuilt from the ones that did not, through the
/// colour ratios of the unclipped photosites nearby (a coarse map of the brightest unclipped
/// cells' log ratios, filled into blown areas by push–pull): in the manner of published ratio
/// and colour-propagation methods. As every colour of a cell approaches its clip, the cell is
/// blended towards a neutral as bright as its brightest rebuilt colour (at least sensor white),
/// so a fully blown area is white and never darker than the partly clipped ones around it.
/// What each cell works out reaches its photosites bilinearly from the clipping cells around
/// it, so the rebuilt level does not step with the 2 × 2 pattern where a light falls off.
/// Rebuilt values may exceed the white level (up to the 16-bit ceiling); `peakLevel` of the
/// result tells the highest.
///
/// What rebuilding needs of a mosaic whatever the white balance: which rows clip and the
/// colour ratios around them. Immutable once made, any thread.
struct HighlightMap;

/// The highlight map of `mosaic`, made once per mosaic; none when no photosite is near its
/// clip. Rows run in parallel (oneTBB); any thread, no locks; `mosaic` is only read.
std::shared_ptr<const HighlightMap> mapHighlights(const RawMosaic& mosaic);

/// `mosaic` with its highlights rebuilt for `multipliers`, the white balance of the development
/// (per camera channel, green = 1): neutral is judged in balanced values. `highlights` must be
/// `mosaic`'s map. Rows run in parallel (oneTBB); any thread, no locks.
std::shared_ptr<const RawMosaic> reconstructHighlights(std::shared_ptr<const RawMosaic> mosaic,
                                                       const HighlightMap& highlights, CameraRgb multipliers);

} // namespace pipeline
