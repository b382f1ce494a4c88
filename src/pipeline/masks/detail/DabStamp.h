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
/// dab leaves there), in time bounded whatever the stroke: few small dabs are stamped one by
/// one; more are drawn from their nearest centres, to the same bytes; past a budget of centres
/// and the rows they span (a scribble of dozens of passes across the frame, or a hostile one)
/// the path is drawn through a lattice (SeedLattice), which moves a dab by at most 0.71 pixels
/// for small brushes and 1/180 of the radius for large ones, more only past four million
/// lattice points of path.
StampResult stampRuns(const LayerView& layer, const DabProfile& profile, double spacing,
                      const std::vector<DabRun>& runs);

/// One dab, as the walk places it, the pixels it covers; none when it misses the raster.
std::optional<DirtyRect> stampDab(const LayerView& layer, const DabProfile& profile, double cx, double cy);

} // namespace pipeline::detail
