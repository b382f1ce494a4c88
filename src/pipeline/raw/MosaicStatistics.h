#pragma once

#include "pipeline/raw/CameraColour.h"

#include <array>
#include <optional>

namespace pipeline {

class RawMosaic;

/// Measurements over the data of a mosaic whose layout and black levels are read; they run
/// while the mosaic is opened (rows in parallel, oneTBB), any thread.

/// The raw levels the sensor actually saturates at when they are below `nominalWhite`, over all
/// photosites and per colour (0 red, 1 green, 2 blue): the top of the highest spike in the
/// histogram's top quarter (a level many photosites share, far more than just below it). Stuck
/// photosites above it are ignored; none when the data reach the nominal level or their bright
/// end is a smooth tail (an unclipped photo or channel).
struct SaturationLevels {
    std::optional<float> overall;
    std::array<std::optional<float>, 3> channel;
};
SaturationLevels measuredSaturationLevels(const RawMosaic& mosaic, float nominalWhite);

/// A grey-world estimate of the light's neutral (raw response to grey, green = 1) over 2 × 2
/// cells that are neither clipped nor lost in noise. Robust to large coloured areas: a second
/// pass averages only the cells within a factor of two of the first estimate's neutral. Uses
/// the mosaic's white level. None when too few cells can be measured.
std::optional<CameraRgb> greyWorldNeutral(const RawMosaic& mosaic);

} // namespace pipeline
