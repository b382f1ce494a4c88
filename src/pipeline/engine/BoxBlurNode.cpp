#include "pipeline/engine/BoxBlurNode.h"

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/PixelLanes.h"

#include <cmath>
#include <vector>

namespace pipeline {

namespace {

// Adds (sign +1) or subtracts (−1) row `y` of `tile` over the columns x0 … x0 + width − 1 into
// `sums`; parts outside the tile are transparent and add nothing.
void accumulateRow(std::vector<Rgba>& sums, const Tile& tile, int y, int x0, float sign)
{
    const IntRect& r = tile.region();
    if (y < r.y || y >= r.top()) {
        return;
    }
    const int begin = std::max(x0, r.x);
    const int end = std::min(x0 + static_cast<int>(sums.size()), r.right());
    Rgba* acc = &sums[static_cast<std::size_t>(begin - x0)];
    const Rgba* in = &tile.row(y)[begin - r.x];
    for (int i = 0; i < end - begin; ++i) {
        detail::storeLanes(acc[i], detail::loadLanes(acc[i]) + detail::loadLanes(in[i]) * sign);
    }
}

// One output row from the column sums of its window: a running sum along the row.
void boxRow(const std::vector<Rgba>& columnSums, int n, float scale, Rgba* out, int width)
{
    Rgba window{};
    for (int i = 0; i < 2 * n + 1; ++i) {
        window = window + columnSums[static_cast<std::size_t>(i)];
    }
    for (int x = 0; x < width; ++x) {
        out[x] = window * scale;
        if (x + 1 < width) {
            window = window + columnSums[static_cast<std::size_t>(x + 2 * n + 1)] - columnSums[static_cast<std::size_t>(x)];
        }
    }
}

/// The box blur of BoxBlurNode.h. Separable: sums down the columns slide from row to row,
/// then a running sum along each row; the cost per pixel does not grow with the radius.
class BoxBlurNode final : public RegionNode {
public:
    BoxBlurNode(const Image& input, int n)
        : RegionNode(grownExtent(input.extent(), n), {input})
        , m_n(n)
    {
    }

    IntRect regionOfInterest(std::size_t, const IntRect& output) const override
    {
        return output.isEmpty() ? IntRect{} : output.insetBy(-m_n, -m_n);
    }

    void renderTile(std::span<const Tile> inputs, Tile& output) const override
    {
        const Tile& source = inputs.front();
        const IntRect& out = output.region();
        const int x0 = out.x - m_n;
        const float scale = 1.0f / static_cast<float>((2 * m_n + 1) * (2 * m_n + 1));
        std::vector<Rgba> columnSums(static_cast<std::size_t>(out.width + 2 * m_n));
        for (int y = out.y - m_n; y <= out.y + m_n; ++y) {
            accumulateRow(columnSums, source, y, x0, 1.0f);
        }
        for (int y = out.y; y < out.top(); ++y) {
            boxRow(columnSums, m_n, scale, output.row(y), out.width);
            accumulateRow(columnSums, source, y + m_n + 1, x0, 1.0f);
            accumulateRow(columnSums, source, y - m_n, x0, -1.0f);
        }
    }

private:
    static Rect grownExtent(const Rect& extent, int n)
    {
        return extent.isInfinite() ? Rect::infinite() : extent.insetBy(-n, -n);
    }

    int m_n;
};

} // namespace

int boxBlurPixelRadius(double radius)
{
    return static_cast<int>(std::floor(radius + 0.5));
}

Image Image::boxBlurred(double radius) const
{
    if (isNull() || !std::isfinite(radius) || radius < 0 || radius > kMaxBoxBlurRadius) {
        return {};
    }
    const int n = boxBlurPixelRadius(radius);
    if (n == 0) {
        return *this;
    }
    return Image(std::make_shared<BoxBlurNode>(*this, n));
}

} // namespace pipeline
