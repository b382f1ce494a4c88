/*
 * Reduces an area of an image to a strip of histogram bins or to a single mean pixel, as graph
 * nodes that do their work when rendered. The two factory functions reject bad arguments before
 * building a node, so the nodes divide by the pixel count and index bins without checking again. A
 * shared base class requests the whole area as input and walks its pixels; each node then
 * accumulates in locals and writes the output pixels its tile covers.
 */
#include "pipeline/engine/AreaReductions.h"

#include "pipeline/engine/ImageNode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace pipeline {

namespace {

constexpr int kMaxBins = 2048;
// The area is rendered whole into one scratch tile; this bounds it (an 8k × 8k area, 1 GiB).
constexpr std::int64_t kMaxAreaPixels = std::int64_t(1) << 26;

/// Shared shape of the reductions: the output, wherever it is asked for, needs the whole area.
class AreaReductionNode : public RegionNode {
public:
    AreaReductionNode(const Image& input, const IntRect& area, int outputWidth)
        : RegionNode({0, 0, double(outputWidth), 1}, {input})
        , m_area(area)
    {
    }

    IntRect regionOfInterest(std::size_t, const IntRect& output) const override
    {
        // One output pixel depends on the entire area, so a request touching the strip cannot be
        // narrowed; one that misses it needs no input.
        return output.intersected(pixelExtent()).isEmpty() ? IntRect{} : m_area;
    }

protected:
    const IntRect& area() const { return m_area; }

    /// Calls visit(pixel) for each pixel of the area inside the tile; returns how many pixels
    /// of the area lie outside it (transparent).
    template <class Visit>
    std::int64_t forEachPixel(const Tile& tile, Visit&& visit) const
    {
        // The tile may cover only part of the area. With 100 pixels in the area and 60 in the
        // tile, the visitor runs 60 times and 40 is returned.
        const IntRect inside = tile.region().intersected(m_area);
        for (int y = inside.y; y < inside.top(); ++y) {
            const Rgba* row = &tile.at(inside.x, y);
            for (int i = 0; i < inside.width; ++i) {
                visit(row[i]);
            }
        }
        return m_area.pixelCount() - inside.pixelCount();
    }

private:
    IntRect m_area;
};

class HistogramNode final : public AreaReductionNode {
public:
    HistogramNode(const Image& input, const IntRect& area, int binCount, float scale)
        : AreaReductionNode(input, area, binCount)
        , m_bins(binCount)
        , m_scale(scale)
    {
    }

    void renderTile(std::span<const Tile> inputs, Tile& output) const override
    {
        // Integer counts stay exact, where a float counter would stop growing at 2^24, below the
        // largest permitted area.
        std::vector<std::array<std::int64_t, 4>> counts(static_cast<std::size_t>(m_bins));
        const std::int64_t outside = forEachPixel(inputs.front(), [&](const Rgba& p) {
            ++counts[bin(p.r)][0];
            ++counts[bin(p.g)][1];
            ++counts[bin(p.b)][2];
            ++counts[bin(p.a)][3];
        });
        // Transparent pixels are zero in all four channels, so they belong in bin 0 of each;
        // without them the shares would not add up to the scale.
        for (auto& channel : counts.front()) {
            channel += outside;
        }
        const IntRect bins = output.region().intersected(pixelExtent());
        const double perPixel = double(m_scale) / double(area().pixelCount());
        for (int x = bins.x; x < bins.right(); ++x) {
            const auto& c = counts[static_cast<std::size_t>(x)];
            output.at(x, 0) = {float(c[0] * perPixel), float(c[1] * perPixel), float(c[2] * perPixel), float(c[3] * perPixel)};
        }
    }

private:
    std::size_t bin(float v) const
    {
        // Written as a negation so that NaN, which fails every comparison, also lands in bin 0.
        if (!(v > 0)) {
            return 0;
        }
        // The limit is applied before the cast because converting infinity or a huge double to an
        // integer is undefined. With 256 bins, 0.5 gives 128, while 1.0 gives 256 and is held at
        // 255.
        return static_cast<std::size_t>(std::min(static_cast<double>(m_bins - 1), std::floor(double(v) * m_bins)));
    }

    int m_bins;
    float m_scale;
};

class AverageNode final : public AreaReductionNode {
public:
    AverageNode(const Image& input, const IntRect& area) : AreaReductionNode(input, area, 1) {}

    void renderTile(std::span<const Tile> inputs, Tile& output) const override
    {
        double sum[4] = {0, 0, 0, 0};
        // The returned outside count can be ignored: transparent pixels add nothing to the sums,
        // yet still dilute the mean through the full-area divisor. An area half covered by ones
        // averages 0.5.
        forEachPixel(inputs.front(), [&](const Rgba& p) {
            sum[0] += p.r;
            sum[1] += p.g;
            sum[2] += p.b;
            sum[3] += p.a;
        });
        const double n = double(area().pixelCount());
        if (output.region().contains({0, 0, 1, 1})) {
            output.at(0, 0) = {float(sum[0] / n), float(sum[1] / n), float(sum[2] / n), float(sum[3] / n)};
        }
    }
};

} // namespace

Image areaHistogram(const Image& image, const Rect& area, int binCount, float scale)
{
    const IntRect pixels = area.integral();
    // Rejecting an empty area here is what keeps the node's division by the pixel count valid.
    if (image.isNull() || pixels.isEmpty() || pixels.pixelCount() > kMaxAreaPixels || binCount < 1 || binCount > kMaxBins || !std::isfinite(scale)) {
        return {};
    }
    return Image(std::make_shared<HistogramNode>(image, pixels, binCount, scale));
}

Image areaAverage(const Image& image, const Rect& area)
{
    const IntRect pixels = area.integral();
    if (image.isNull() || pixels.isEmpty() || pixels.pixelCount() > kMaxAreaPixels) {
        return {};
    }
    return Image(std::make_shared<AverageNode>(image, pixels));
}

} // namespace pipeline
