#include "pipeline/masks/detail/SeedLattice.h"

#include "pipeline/masks/detail/LatticeEnvelope.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace pipeline::detail {
namespace {

// A row count of "no point within reach": the sweeps saturate there.
constexpr std::uint8_t kFar = 255;
// The reach in lattice rows stays below it, so a saturated count is always out of reach.
constexpr double kMaxReachCells = 200;

std::uint8_t oneFurther(std::uint8_t rows)
{
    return static_cast<std::uint8_t>(rows + (rows < kFar ? 1 : 0));
}

/// Lattice rows to the nearest point, one row on from `from` (`pointsAt`: 0 at the points).
void stepRows(const std::uint8_t* from, const std::uint8_t* pointsAt, std::uint8_t* to, int first, int last)
{
#pragma omp simd
    for (int i = first; i <= last; ++i)
        to[i] = pointsAt[i] == 0 ? 0 : oneFurther(from[i]);
}

// A shade draws a row of pixels from their squared distances to the nearest lattice point, in
// lattice units: each pixel keeps the higher of its value and the dab's there.

/// At a one-pixel cell: the distances between pixel centres and lattice points are whole, so a
/// table holds every value there is.
class WholeDistanceShade {
public:
    explicit WholeDistanceShade(const DabProfile& profile)
        : m_values(static_cast<std::size_t>(profile.radius2) + 2, 0)
        , m_last(static_cast<float>(m_values.size() - 1))
    {
        for (std::size_t d2 = 0; d2 + 1 < m_values.size(); ++d2) {
            if (profile.reaches(static_cast<double>(d2)))
                m_values[d2] = profile.value(static_cast<double>(d2));
        }
    }

    void operator()(const float* distance2, std::uint8_t* row, std::size_t count) const
    {
        // Past the radius the last entry, 0, leaves the pixel as it is.
        for (std::size_t p = 0; p < count; ++p)
            row[p] = std::max(row[p], m_values[static_cast<std::size_t>(std::min(distance2[p], m_last))]);
    }

private:
    std::vector<std::uint8_t> m_values;
    float m_last;
};

/// At any cell: shadeRow in floats (the snapping to the lattice moves values far more than
/// float rounding does).
struct ScaledDistanceShade {
    const DabProfile& profile;
    float cell2;

    void operator()(const float* distance2, std::uint8_t* row, std::size_t count) const
    {
        shadeRow(profile, distance2, cell2, row, count);
    }
};

/// One pixel row's view down the lattice columns: each column's distance to its nearest point,
/// as a parabola of the row's lower envelope.
class ColumnsAlongRow {
public:
    ColumnsAlongRow(double reach, int firstColumn, int lastColumn)
        : envelope(static_cast<std::size_t>(lastColumn - firstColumn + 1))
        , m_reach(reach)
        , m_first(firstColumn)
        , m_count(static_cast<std::size_t>(lastColumn - firstColumn + 1))
        , m_heights(m_count + 2 * kNeighbours, kUnreached)
        , m_candidates(m_count)
    {
    }

    /// From the rows counted down (`below`) and up (`above`) to the nearest point, and how far
    /// the pixel row lies from the lattice rows they count from (0 on a one-pixel cell: whole
    /// rows). Whether any column is within reach.
    bool gather(const std::uint8_t* below, double belowOffset, const std::uint8_t* above, double aboveOffset)
    {
        below += m_first;
        above += m_first;
        double* heights = m_heights.data() + kNeighbours; // with unreached columns either side
#pragma omp simd
        for (std::size_t i = 0; i < m_count; ++i) {
            const double d = std::min(belowOffset + below[i], aboveOffset + above[i]);
            heights[i] = d < m_reach ? d * d : kUnreached;
        }
        std::size_t candidates = 0;
        for (std::size_t i = 0; i < m_count; ++i) {
            m_candidates[candidates] = static_cast<std::uint32_t>(i);
            candidates += mayBeLowest(heights + i) ? 1 : 0;
        }
        envelope.clear();
        for (std::size_t k = 0; k < candidates; ++k)
            envelope.add(m_first + static_cast<int>(m_candidates[k]), heights[m_candidates[k]]);
        if (candidates == 0)
            return false;
        // The outermost columns in reach are always candidates: nothing beyond them hides them.
        leftmost = m_first + static_cast<int>(m_candidates[0]);
        rightmost = m_first + static_cast<int>(m_candidates[candidates - 1]);
        return true;
    }

    LatticeEnvelope envelope;
    int leftmost = 0;
    int rightmost = 0;

private:
    static constexpr double kUnreached = std::numeric_limits<double>::infinity();
    static constexpr std::size_t kNeighbours = 1;

    /// Whether the parabola of height h[0] can be below both its neighbours' (the columns one
    /// apart) somewhere: most columns of a dense field are not, and adding them to the envelope
    /// would cost a mispredicted branch each. It is below the left one's past (h[0] − h[−1] − 1) / 2
    /// from its vertex and below the right one's before (h[1] − h[0] + 1) / 2. Never hidden so is
    /// the leftmost of the columns lowest at a point, so the envelope keeps every lowest value.
    static bool mayBeLowest(const double* h) { return h[0] - h[-1] - 1 < h[1] - h[0] + 1; }

    double m_reach; // in lattice units
    int m_first;
    std::size_t m_count;
    std::vector<double> m_heights;
    std::vector<std::uint32_t> m_candidates;
};

} // namespace

SeedLattice::SeedLattice(const LayerView& layer, double radius, double cell)
    // A point further out than half a pixel beyond the radius reaches no pixel centre.
    : m_x0(std::floor(-radius) - 0.5)
    , m_y0(m_x0)
    , m_cell(std::max(cell, radius / kMaxReachCells))
    , m_inverseCell(1 / m_cell)
    , m_columns(static_cast<int>(std::ceil((layer.width + radius - m_x0) / m_cell)) + 1)
    , m_rows(static_cast<int>(std::ceil((layer.height + radius - m_y0) / m_cell)) + 1)
    , m_wordsPerRow((static_cast<std::size_t>(m_columns) + 63) / 64)
    , m_points(m_wordsPerRow * static_cast<std::size_t>(m_rows), 0)
{
}

void SeedLattice::addLine(double x, double y, double stepX, double stepY, std::size_t count)
{
    // In lattice units, shifted by half a cell so that truncating rounds to the nearest point.
    const double u0 = (x - m_x0) * m_inverseCell + 0.5;
    const double v0 = (y - m_y0) * m_inverseCell + 0.5;
    const double du = stepX * m_inverseCell;
    const double dv = stepY * m_inverseCell;
    std::uint64_t* points = m_points.data();
    for (std::size_t k = 0; k < count; ++k) {
        // From the start each time: adding the step on would chain every point to the last.
        const double u = u0 + static_cast<double>(k) * du;
        const double v = v0 + static_cast<double>(k) * dv;
        if (!(u >= 0 && v >= 0 && u < m_columns && v < m_rows))
            continue; // beyond the reach (or not a number): touches nothing
        const auto column = static_cast<std::size_t>(u);
        const auto row = static_cast<std::size_t>(v);
        points[row * m_wordsPerRow + column / 64] |= std::uint64_t{1} << (column % 64);
    }
}

std::optional<SeedLattice::Bounds> SeedLattice::bounds() const
{
    std::vector<std::uint64_t> columns(m_wordsPerRow, 0); // every row's points together
    Bounds b{m_columns, -1, m_rows, -1};
    for (int j = 0; j < m_rows; ++j) {
        std::uint64_t any = 0;
        for (std::size_t word = 0; word < m_wordsPerRow; ++word) {
            const std::uint64_t bits = m_points[static_cast<std::size_t>(j) * m_wordsPerRow + word];
            columns[word] |= bits;
            any |= bits;
        }
        if (any != 0) {
            b.firstRow = std::min(b.firstRow, j);
            b.lastRow = j;
        }
    }
    if (b.lastRow < 0)
        return std::nullopt;
    for (std::size_t word = 0; word < m_wordsPerRow; ++word) {
        if (columns[word] == 0)
            continue;
        const auto base = static_cast<int>(word * 64);
        b.firstColumn = std::min(b.firstColumn, base + std::countr_zero(columns[word]));
        b.lastColumn = base + 63 - std::countl_zero(columns[word]);
    }
    return b;
}

std::vector<std::uint8_t> SeedLattice::distancesDown(const Bounds& b) const
{
    std::vector<std::uint8_t> distances(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows), kFar);
    for (int j = b.firstRow; j < m_rows; ++j) {
        std::uint8_t* row = distances.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(m_columns);
        if (j > b.firstRow)
            stepRows(row - m_columns, row, row, b.firstColumn, b.lastColumn); // no points on it yet
        if (j > b.lastRow)
            continue;
        const std::uint64_t* points = m_points.data() + static_cast<std::size_t>(j) * m_wordsPerRow;
        for (std::size_t word = 0; word < m_wordsPerRow; ++word) {
            for (std::uint64_t bits = points[word]; bits != 0; bits &= bits - 1)
                row[word * 64 + static_cast<std::size_t>(std::countr_zero(bits))] = 0;
        }
    }
    return distances;
}

template <typename Shade>
std::optional<DirtyRect> SeedLattice::drawRows(const LayerView& layer, double radius, const Bounds& b,
                                               const Shade& shade) const
{
    const int firstRow = std::max(static_cast<int>(std::floor(m_y0 + b.firstRow * m_cell - radius)), 0);
    const int lastRow = std::min(layer.height - 1, static_cast<int>(std::ceil(m_y0 + b.lastRow * m_cell + radius)));
    const std::vector<std::uint8_t> down = distancesDown(b);
    const auto rowOf = [&](int j) { return down.data() + static_cast<std::size_t>(j) * m_columns; };
    std::vector<std::uint8_t> above(static_cast<std::size_t>(m_columns), kFar); // at lattice row `aboveRow`
    int aboveRow = m_rows;
    ColumnsAlongRow columns(radius * m_inverseCell, b.firstColumn, b.lastColumn);
    std::vector<std::uint32_t> starts(static_cast<std::size_t>(layer.width));
    std::vector<float> distances2(static_cast<std::size_t>(layer.width)); // whole ones stay exact
    std::optional<DirtyRect> dirty;
    // Downwards, so that `above` follows from the row before.
    for (int y = lastRow; y >= firstRow; --y) {
        // The pixel row between lattice rows `lower` and `upper` (one row when it lies on one).
        const double t = (y + 0.5 - m_y0) * m_inverseCell;
        const int lower = static_cast<int>(std::floor(t));
        const int upper = t > lower ? lower + 1 : lower;
        for (; aboveRow > upper; --aboveRow)
            stepRows(above.data(), rowOf(aboveRow - 1), above.data(), b.firstColumn, b.lastColumn);
        if (!columns.gather(rowOf(lower), t - lower, above.data(), upper - t))
            continue;

        // Along the row: the nearest column's parabola.
        const int x0 = std::max(static_cast<int>(std::floor(m_x0 + columns.leftmost * m_cell - radius)), 0);
        const int x1 = std::min(layer.width - 1, static_cast<int>(std::ceil(m_x0 + columns.rightmost * m_cell + radius)));
        if (x0 > x1)
            continue;
        const double first = (x0 + 0.5 - m_x0) * m_inverseCell;
        const auto count = static_cast<std::size_t>(x1 - x0 + 1);
        columns.envelope.markStarts(first, m_cell, count, starts.data());
        std::uint32_t lowest = 0;
        for (std::size_t p = 0; p < count; ++p) {
            lowest = std::max(lowest, starts[p]);
            const double dx = first + static_cast<double>(p) * m_inverseCell - columns.envelope.vertex(lowest);
            distances2[p] = static_cast<float>(dx * dx + columns.envelope.height(lowest));
        }
        shade(distances2.data(), layer.rowUp(y) + x0, count);
        unite(dirty, layer.storageRect(x0, y, x1, y));
    }
    return dirty;
}

std::optional<DirtyRect> SeedLattice::draw(const LayerView& layer, const DabProfile& profile) const
{
    const auto occupied = bounds();
    if (!occupied)
        return std::nullopt;
    if (m_cell == 1)
        return drawRows(layer, profile.radius, *occupied, WholeDistanceShade(profile));
    return drawRows(layer, profile.radius, *occupied, ScaledDistanceShade{profile, static_cast<float>(m_cell * m_cell)});
}

} // namespace pipeline::detail
