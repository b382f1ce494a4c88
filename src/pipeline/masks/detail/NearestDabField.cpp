#include "pipeline/masks/detail/NearestDabField.h"

#include "pipeline/masks/detail/ParabolaEnvelope.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pipeline::detail {
namespace {

// Rows handled together: each band first narrows the centres to those reaching it, so a row
// looks only at the centres of its band.
constexpr int kBandRows = 32;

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

void drawRow(const LayerView& layer, const DabProfile& profile, const std::vector<PlacedCentre>& centres,
             const std::vector<std::uint32_t>& band, int y, ParabolaEnvelope& envelope)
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
    std::uint8_t* row = layer.rowUp(y);
    for (int x = x0; x <= x1; ++x) {
        const PlacedCentre& c = centres[envelope.lowestAt(x)];
        // The distance as a single dab measures it, so the bytes match stamping.
        const double dx = x + 0.5 - c.x;
        const double dy = rowCentre - c.y;
        const double distance2 = dx * dx + dy * dy;
        if (profile.reaches(distance2))
            row[x] = std::max(row[x], profile.value(distance2));
    }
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
    std::vector<std::uint32_t> band;
    ParabolaEnvelope envelope;
    for (int bandStart = firstRow; bandStart <= lastRow; bandStart += kBandRows) {
        const int bandEnd = std::min(bandStart + kBandRows - 1, lastRow);
        band.clear();
        for (std::uint32_t i = 0; i < sorted.size(); ++i) {
            if (sorted[i].firstRow <= bandEnd && sorted[i].lastRow >= bandStart)
                band.push_back(i);
        }
        for (int y = bandStart; y <= bandEnd; ++y)
            drawRow(layer, profile, sorted, band, y, envelope);
    }
    return dirty;
}

} // namespace pipeline::detail
