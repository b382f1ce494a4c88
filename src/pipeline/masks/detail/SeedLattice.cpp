#include "pipeline/masks/detail/SeedLattice.h"

#include "pipeline/masks/detail/ParabolaEnvelope.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace pipeline::detail {
namespace {

constexpr float kUnreached = std::numeric_limits<float>::infinity();

/// For upward rows first…last, the squared distance to the nearest of `seedYs` (ascending)
/// within reach, else kUnreached; written every `stride` floats.
void nearestInColumn(const std::vector<double>& seedYs, int first, int last, double radius2, float* out,
                     std::size_t stride)
{
    std::size_t k = 0;
    for (int y = first; y <= last; ++y, out += stride) {
        const double rowCentre = y + 0.5;
        while (k + 1 < seedYs.size() && seedYs[k + 1] <= rowCentre)
            ++k;
        double best = (rowCentre - seedYs[k]) * (rowCentre - seedYs[k]);
        if (k + 1 < seedYs.size())
            best = std::min(best, (seedYs[k + 1] - rowCentre) * (seedYs[k + 1] - rowCentre));
        *out = best < radius2 ? static_cast<float>(best) : kUnreached;
    }
}

} // namespace

SeedLattice::SeedLattice(const LayerView& layer, double radius, double cell)
    : m_x0(-radius - 1)
    , m_y0(-radius - 1)
    , m_cell(cell)
    , m_columns(static_cast<int>(std::ceil((layer.width + 2 * radius + 1) / cell)) + 1)
    , m_rows(static_cast<int>(std::ceil((layer.height + 2 * radius + 1) / cell)) + 1)
    , m_bits((static_cast<std::size_t>(m_columns) * m_rows + 63) / 64, 0)
{
}

void SeedLattice::add(double x, double y)
{
    const auto i = static_cast<long>(std::lround((x - m_x0) / m_cell));
    const auto j = static_cast<long>(std::lround((y - m_y0) / m_cell));
    if (i < 0 || j < 0 || i >= m_columns || j >= m_rows)
        return; // beyond the reach: touches nothing
    const std::size_t bit = static_cast<std::size_t>(i) * m_rows + static_cast<std::size_t>(j);
    m_bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

void SeedLattice::collectSeeds(std::vector<int>& columns, std::vector<std::vector<int>>& rows) const
{
    for (std::size_t word = 0; word < m_bits.size(); ++word) {
        for (std::uint64_t bits = m_bits[word]; bits != 0; bits &= bits - 1) {
            const std::size_t bit = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            const int column = static_cast<int>(bit / m_rows);
            if (columns.empty() || columns.back() != column) {
                columns.push_back(column);
                rows.emplace_back();
            }
            rows.back().push_back(static_cast<int>(bit % m_rows));
        }
    }
}

std::optional<DirtyRect> SeedLattice::draw(const LayerView& layer, const DabProfile& profile) const
{
    std::vector<int> columns;
    std::vector<std::vector<int>> seedRows;
    collectSeeds(columns, seedRows);
    if (columns.empty())
        return std::nullopt;

    int lowest = m_rows;
    int highest = -1;
    for (const auto& rows : seedRows) {
        lowest = std::min(lowest, rows.front());
        highest = std::max(highest, rows.back());
    }
    const int firstRow = std::max(static_cast<int>(std::floor(m_y0 + lowest * m_cell - profile.radius)), 0);
    const int lastRow = std::min(layer.height - 1, static_cast<int>(std::ceil(m_y0 + highest * m_cell + profile.radius)));
    if (firstRow > lastRow)
        return std::nullopt;

    // Down the columns: each row's squared distance to the column's nearest point.
    const std::size_t stride = columns.size();
    std::vector<float> columnDistance2(stride * static_cast<std::size_t>(lastRow - firstRow + 1));
    std::vector<double> seedYs;
    for (std::size_t c = 0; c < stride; ++c) {
        seedYs.clear();
        for (const int j : seedRows[c])
            seedYs.push_back(m_y0 + j * m_cell);
        nearestInColumn(seedYs, firstRow, lastRow, profile.radius2, columnDistance2.data() + c, stride);
    }

    // Along the rows: the nearest column's parabola.
    std::optional<DirtyRect> dirty;
    ParabolaEnvelope envelope;
    for (int y = firstRow; y <= lastRow; ++y) {
        const float* distance2 = columnDistance2.data() + static_cast<std::size_t>(y - firstRow) * stride;
        envelope.clear();
        double leftmost = 0;
        double rightmost = 0;
        for (std::size_t c = 0; c < stride; ++c) {
            if (distance2[c] == kUnreached)
                continue;
            const double x = m_x0 + columns[c] * m_cell;
            if (envelope.isEmpty())
                leftmost = x;
            rightmost = x;
            envelope.add(x - 0.5, distance2[c], static_cast<std::uint32_t>(c));
        }
        if (envelope.isEmpty())
            continue;
        const int x0 = std::max(static_cast<int>(std::floor(leftmost - profile.radius)), 0);
        const int x1 = std::min(layer.width - 1, static_cast<int>(std::ceil(rightmost + profile.radius)));
        if (x0 > x1)
            continue;
        std::uint8_t* row = layer.rowUp(y);
        for (int x = x0; x <= x1; ++x) {
            const std::size_t c = envelope.lowestAt(x);
            const double dx = x + 0.5 - (m_x0 + columns[c] * m_cell);
            const double d2 = dx * dx + distance2[c];
            if (profile.reaches(d2))
                row[x] = std::max(row[x], profile.value(d2));
        }
        unite(dirty, layer.storageRect(x0, y, x1, y));
    }
    return dirty;
}

} // namespace pipeline::detail
