#pragma once

#include "pipeline/masks/detail/BrushLayer.h"
#include "pipeline/masks/detail/DabPath.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace pipeline::detail {

struct StampResult {
    std::optional<DirtyRect> dirty; ///< covers every layer pixel written
    std::uint64_t dabs = 0;         ///< dabs the runs hold
};

/// Draws the runs of one stroke's dabs into its layer (each pixel keeps the highest value any
/// dab leaves there). Bounded whatever the stroke: few or small dabs are stamped one by one;
/// many wide ones are drawn from their nearest centres, to the same bytes; past a budget of
/// centres the path is drawn through a lattice (SeedLattice), within a fraction of a pixel of
/// the dabs for small brushes and of 1/90 of the radius for large ones.
StampResult stampRuns(const LayerView& layer, const DabProfile& profile, double spacing,
                      const std::vector<DabRun>& runs);

/// One dab, as the walk places it, the pixels it covers; none when it misses the raster.
std::optional<DirtyRect> stampDab(const LayerView& layer, const DabProfile& profile, double cx, double cy);

} // namespace pipeline::detail
