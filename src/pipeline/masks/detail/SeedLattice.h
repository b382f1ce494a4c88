#pragma once

#include "pipeline/masks/detail/BrushLayer.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace pipeline::detail {

/// The bounded way to draw a stroke too long or dense to place every dab: points along it
/// are snapped to a lattice of `cell` pixels over the reach of the raster (the raster grown by
/// the radius), so that however many there are, each lattice point counts once, and every
/// pixel takes the dab value of its nearest lattice point (a separable distance transform:
/// one pass down the occupied lattice columns, one lower envelope along each row). The cost
/// is bounded by the lattice and raster sizes; positions move by at most cell / √2.
class SeedLattice {
public:
    SeedLattice(const LayerView& layer, double radius, double cell);

    void add(double x, double y);

    /// Draws into the layer, returning the pixels written (none when nothing was).
    std::optional<DirtyRect> draw(const LayerView& layer, const DabProfile& profile) const;

private:
    /// The occupied lattice columns and, for each, its points' rows in ascending order.
    void collectSeeds(std::vector<int>& columns, std::vector<std::vector<int>>& rows) const;

    double m_x0, m_y0, m_cell;
    int m_columns, m_rows;
    std::vector<std::uint64_t> m_bits; // column-major: a column's points are adjacent
};

} // namespace pipeline::detail
