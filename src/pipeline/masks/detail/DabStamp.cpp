#include "pipeline/masks/detail/DabStamp.h"

#include "pipeline/masks/detail/NearestDabField.h"
#include "pipeline/masks/detail/SeedLattice.h"

#include <algorithm>
#include <cmath>

namespace pipeline::detail {
namespace {

// Work budgets, in pixel visits, each a few milliseconds on one core. Stamping pays every dab's
// whole area; the nearest-centre field pays each centre its rows (some 20 ns a row, the
// envelope's division and mispredicted branches), plus sorting the centres. Past the field's
// budget the lattice, some 30 ms at worst, is the cheaper.
constexpr double kStampBudget = 1e6;
constexpr double kFieldBudget = 1e6;
constexpr std::uint64_t kMaxFieldCentres = 1 << 16;
// Points the lattice takes along the path at most; past it they are spaced wider.
constexpr double kMaxLatticePoints = 4e6;

/// Calls `visit(x, y)` for each dab of the runs, at the positions the walk gives them.
template <typename Visit>
void forEachDab(const std::vector<DabRun>& runs, double spacing, Visit&& visit)
{
    for (const DabRun& run : runs) {
        for (double distance = run.first; distance <= run.last; distance += spacing)
            visit(run.xAt(distance), run.yAt(distance));
    }
}

/// The lattice cell: fine enough that snapping moves a dab by a small part of its radius,
/// coarse enough that the lattice stays near the raster's size (its rows cost as much again).
double latticeCell(double radius)
{
    return std::max(1.0, radius / 128);
}

std::optional<DirtyRect> drawThroughLattice(const LayerView& layer, const DabProfile& profile, double spacing,
                                            const std::vector<DabRun>& runs)
{
    double pathLength = 0;
    for (const DabRun& run : runs)
        pathLength += run.last - run.first;
    double cell = latticeCell(profile.radius);
    // Sparse dabs keep their places; dense ones are taken a lattice cell apart, which is all
    // the lattice can tell apart.
    double step = std::max(spacing, cell);
    if (pathLength / step > kMaxLatticePoints) {
        step = pathLength / kMaxLatticePoints;
        cell = std::max(cell, step);
    }
    SeedLattice lattice(layer, profile.radius, cell);
    for (const DabRun& run : runs) {
        const auto samples = static_cast<std::size_t>(std::floor((run.last - run.first) / step));
        const double stepX = run.dx / run.length * step;
        const double stepY = run.dy / run.length * step;
        lattice.addLine(run.xAt(run.first), run.yAt(run.first), stepX, stepY, samples + 1);
    }
    return lattice.draw(layer, profile);
}

} // namespace

std::optional<DirtyRect> stampDab(const LayerView& layer, const DabProfile& profile, double cx, double cy)
{
    const double r = profile.radius;
    const int firstColumn = std::max(static_cast<int>(std::floor(cx - r)), 0);
    const int lastColumn = std::min(layer.width - 1, static_cast<int>(std::ceil(cx + r)));
    const int firstRow = std::max(static_cast<int>(std::floor(cy - r)), 0);
    const int lastRow = std::min(layer.height - 1, static_cast<int>(std::ceil(cy + r)));
    if (firstColumn > lastColumn || firstRow > lastRow)
        return std::nullopt;

    for (int y = firstRow; y <= lastRow; ++y) {
        const double dy = y + 0.5 - cy;
        if (!profile.reaches(dy * dy))
            continue;
        const double half = std::sqrt(profile.radius2 - dy * dy);
        const int x0 = std::max(firstColumn, static_cast<int>(std::floor(cx - half)));
        const int x1 = std::min(lastColumn, static_cast<int>(std::ceil(cx + half)));
        std::uint8_t* row = layer.rowUp(y);
        for (int x = x0; x <= x1; ++x) {
            const double dx = x + 0.5 - cx;
            const double distance2 = dx * dx + dy * dy;
            if (profile.reaches(distance2))
                row[x] = std::max(row[x], profile.value(distance2));
        }
    }
    return layer.storageRect(firstColumn, firstRow, lastColumn, lastRow);
}

StampResult stampRuns(const LayerView& layer, const DabProfile& profile, double spacing,
                      const std::vector<DabRun>& runs)
{
    StampResult result;
    for (const DabRun& run : runs)
        result.dabs += run.count;
    const double span = 2 * profile.radius + 2;
    const double rowsPerDab = std::min<double>(span, layer.height);
    const double areaPerDab = rowsPerDab * std::min<double>(span, layer.width);
    const auto dabs = static_cast<double>(result.dabs);

    if (dabs * areaPerDab <= kStampBudget) {
        forEachDab(runs, spacing, [&](double x, double y) {
            if (const auto touched = stampDab(layer, profile, x, y))
                unite(result.dirty, *touched);
        });
        return result;
    }
    if (result.dabs <= kMaxFieldCentres && dabs * rowsPerDab <= kFieldBudget) {
        std::vector<DabCentre> centres;
        centres.reserve(result.dabs + 1);
        forEachDab(runs, spacing, [&](double x, double y) { centres.push_back({x, y}); });
        result.dirty = drawNearestDabs(layer, profile, centres);
        return result;
    }
    result.dirty = drawThroughLattice(layer, profile, spacing, runs);
    return result;
}

} // namespace pipeline::detail
