#include "pipeline/masks/detail/NearestDabField.h"

#include "pipeline/masks/detail/ParabolaEnvelope.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pipeline::detail {
namespace {

// Rows handled together: a row looks only at the centres reaching its band, so a band not much
// taller than a small dab keeps rows from testing many centres that miss them (a test that
// mispredicts about as often as it fails).
constexpr int kBandRows = 8;

struct PlacedCentre {
    double x, y;
    int firstRow, lastRow; // upward rows the dab can reach
};

/// The centres whose dabs reach the raster, sorted by x, and the union of their bounds.
std::vector<PlacedCentre> placed(const LayerView& layer, double radius, const std::vector<DabCentre>& centres,
                                 std::optional<DirtyRect>& dirty)
{
    std::vector<PlacedCentre> result;
    result.reserve(centres.size());
    for (const DabCentre& c : centres) {
        const int x0 = std::max(static_cast<int>(std::floor(c.x - radius)), 0);
        const int x1 = std::min(layer.width - 1, static_cast<int>(std::ceil(c.x + radius)));
        const int y0 = std::max(static_cast<int>(std::floor(c.y - radius)), 0);
        const int y1 = std::min(layer.height - 1, static_cast<int>(std::ceil(c.y + radius)));
        if (x0 > x1 || y0 > y1)
            continue;
        unite(dirty, layer.storageRect(x0, y0, x1, y1));
        result.push_back({c.x, c.y, y0, y1});
    }
    std::sort(result.begin(), result.end(),
              [](const PlacedCentre& a, const PlacedCentre& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    return result;
}

/// Per-row buffers, as wide as the layer.
struct RowScratch {
    std::vector<std::uint32_t> starts;
    std::vector<double> distances2;
};

void drawRow(const LayerView& layer, const DabProfile& profile, const std::vector<PlacedCentre>& centres,
             const std::vector<std::uint32_t>& band, int y, ParabolaEnvelope& envelope, RowScratch& scratch)
{
    envelope.clear();
    const double rowCentre = y + 0.5;
    double leftmost = 0;
    double rightmost = 0;
    for (const std::uint32_t index : band) {
        const PlacedCentre& c = centres[index];
        const double dy = rowCentre - c.y;
        if (y < c.firstRow || y > c.lastRow || !profile.reaches(dy * dy))
            continue;
        if (envelope.isEmpty())
            leftmost = c.x;
        rightmost = c.x;
        // Pixel x's centre is x + 0.5: the parabola in x has its vertex at c.x − 0.5.
        envelope.add(c.x - 0.5, dy * dy, index);
    }
    if (envelope.isEmpty())
        return;
    const int x0 = std::max(static_cast<int>(std::floor(leftmost - profile.radius)), 0);
    const int x1 = std::min(layer.width - 1, static_cast<int>(std::ceil(rightmost + profile.radius)));
    if (x0 > x1)
        return;
    const auto count = static_cast<std::size_t>(x1 - x0 + 1);
    envelope.markStarts(x0, count, scratch.starts.data());
    std::uint32_t lowest = 0;
    for (std::size_t p = 0; p < count; ++p) {
        lowest = std::max(lowest, scratch.starts[p]);
        const PlacedCentre& c = centres[envelope.tagOf(lowest)];
        // The distance as a single dab measures it, so the bytes match stamping.
        const double dx = x0 + static_cast<double>(p) + 0.5 - c.x;
        const double dy = rowCentre - c.y;
        scratch.distances2[p] = dx * dx + dy * dy;
    }
    shadeRow(profile, scratch.distances2.data(), 1.0, layer.rowUp(y) + x0, count);
}

} // namespace

std::optional<DirtyRect> drawNearestDabs(const LayerView& layer, const DabProfile& profile,
                                         const std::vector<DabCentre>& centres)
{
    std::optional<DirtyRect> dirty;
    const std::vector<PlacedCentre> sorted = placed(layer, profile.radius, centres, dirty);
    if (sorted.empty())
        return dirty;
    const int firstRow = std::min_element(sorted.begin(), sorted.end(), [](auto& a, auto& b) {
                             return a.firstRow < b.firstRow;
                         })->firstRow;
    const int lastRow = std::max_element(sorted.begin(), sorted.end(), [](auto& a, auto& b) {
                            return a.lastRow < b.lastRow;
                        })->lastRow;
    // Each band's centres in ascending x, gathered in one pass over the centres.
    std::vector<std::vector<std::uint32_t>> bands(static_cast<std::size_t>((lastRow - firstRow) / kBandRows + 1));
    for (std::uint32_t i = 0; i < sorted.size(); ++i) {
        for (int b = (sorted[i].firstRow - firstRow) / kBandRows; b <= (sorted[i].lastRow - firstRow) / kBandRows; ++b)
            bands[static_cast<std::size_t>(b)].push_back(i);
    }
    ParabolaEnvelope envelope;
    RowScratch scratch{std::vector<std::uint32_t>(static_cast<std::size_t>(layer.width)),
                       std::vector<double>(static_cast<std::size_t>(layer.width))};
    for (int y = firstRow; y <= lastRow; ++y)
        drawRow(layer, profile, sorted, bands[static_cast<std::size_t>((y - firstRow) / kBandRows)], y, envelope, scratch);
    return dirty;
}

} // namespace pipeline::detail
