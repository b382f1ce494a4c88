#pragma once

#include "pipeline/masks/detail/BrushLayer.h"

#include <optional>
#include <vector>

namespace pipeline::detail {

struct DabCentre {
    double x, y; // raster pixels, y up
};

/// Draws dabs of one profile at `centres` into the layer, byte for byte as stamping them one by
/// one would: each pixel takes the value of its nearest centre, since a dab's value never rises
/// with the distance. Found row by row from the lower envelope of the centres' distance
/// parabolas, it costs each centre the rows it spans plus each touched row its width once,
/// where stamping would pay every dab's whole area: far cheaper for wide, overlapping dabs.
/// Returns the pixels the dabs' bounds cover (none when no dab reaches the raster).
std::optional<DirtyRect> drawNearestDabs(const LayerView& layer, const DabProfile& profile,
                                         const std::vector<DabCentre>& centres);

} // namespace pipeline::detail
