#pragma once

#include "pipeline/masks/detail/BrushLayer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pipeline::detail {

/// The bounded way to draw a stroke too long or dense to place every dab: points along it
/// are snapped to a lattice of `cell` pixels over the reach of the raster (the raster grown by
/// the radius), so that however many there are, each lattice point counts once, and every
/// pixel takes the dab value of its nearest lattice point (a separable distance transform:
/// two sweeps over the lattice rows for each column's nearest point, one lower envelope along
/// each row). The cost is bounded by the lattice and raster sizes; positions move by at most
/// cell / √2. The lattice passes through pixel centres, so at a cell of one pixel every
/// distance is whole and a point on a pixel centre is drawn exactly where stamping puts it.
class SeedLattice {
public:
    /// The cell is raised to radius / 200 when finer: the sweeps count rows in bytes.
    SeedLattice(const LayerView& layer, double radius, double cell);

    /// Adds `count` points: (x, y), then each a step (stepX, stepY) on from the one before.
    void addLine(double x, double y, double stepX, double stepY, std::size_t count);

    /// Draws into the layer, returning the pixels written (none when nothing was).
    std::optional<DirtyRect> draw(const LayerView& layer, const DabProfile& profile) const;

private:
    struct Bounds {
        int firstColumn, lastColumn, firstRow, lastRow;
    };

    /// The lattice columns and rows holding points; none when there are none.
    std::optional<Bounds> bounds() const;
    /// Per lattice point, row-major: lattice rows down to the nearest point, up to 255.
    std::vector<std::uint8_t> distancesDown(const Bounds& b) const;
    template <typename Shade>
    std::optional<DirtyRect> drawRows(const LayerView& layer, double radius, const Bounds& b, const Shade& shade) const;

    double m_x0, m_y0, m_cell, m_inverseCell;
    int m_columns, m_rows;
    std::size_t m_wordsPerRow;
    std::vector<std::uint64_t> m_points; // row-major bits: small enough to stay in cache
};

} // namespace pipeline::detail
