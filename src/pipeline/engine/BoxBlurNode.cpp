#include "pipeline/engine/BoxBlurNode.h"

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/PixelLanes.h"

#include <algorithm>
#include <cmath>
#include <utility>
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

// Rows blurred together along x: each row's running sum keeps its own order of additions, but
// independent sums keep the adder busy where one would wait on its own latency.
constexpr int kRowsAtOnce = 4;

// Output rows from the column sums of their windows (one set of sums per row): a running sum
// along each row.
void boxRows(const std::vector<Rgba>* columnSums, int rows, int n, float scale, Rgba* const* out, int width)
{
    using detail::Lanes;
    using detail::loadLanes;
    Lanes window[kRowsAtOnce] = {};
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < 2 * n + 1; ++i) {
            window[r] += loadLanes(columnSums[r][static_cast<std::size_t>(i)]);
        }
    }
    for (int x = 0; x < width; ++x) {
        const std::size_t entering = static_cast<std::size_t>(x + 2 * n + 1);
        const std::size_t leaving = static_cast<std::size_t>(x);
        const bool slides = x + 1 < width;
#pragma GCC unroll 4 // keeps the windows in registers
        for (int r = 0; r < kRowsAtOnce; ++r) {
            if (r < rows) {
                detail::storeLanes(out[r][x], window[r] * scale);
                if (slides) {
                    window[r] = window[r] + loadLanes(columnSums[r][entering]) - loadLanes(columnSums[r][leaving]);
                }
            }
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
        // The column sums of the next kRowsAtOnce rows, each slid one row further.
        std::vector<Rgba> columnSums[kRowsAtOnce];
        columnSums[0].resize(static_cast<std::size_t>(out.width + 2 * m_n));
        for (int y = out.y - m_n; y <= out.y + m_n; ++y) {
            accumulateRow(columnSums[0], source, y, x0, 1.0f);
        }
        for (int y = out.y; y < out.top(); y += kRowsAtOnce) {
            const int rows = std::min(kRowsAtOnce, out.top() - y);
            Rgba* outRows[kRowsAtOnce];
            for (int r = 0; r < rows; ++r) {
                if (r > 0) {
                    columnSums[r] = columnSums[r - 1];
                    slideDown(columnSums[r], source, y + r - 1, x0);
                }
                outRows[r] = output.row(y + r);
            }
            boxRows(columnSums, rows, m_n, scale, outRows, out.width);
            if (rows > 1) {
                std::swap(columnSums[0], columnSums[rows - 1]);
            }
            slideDown(columnSums[0], source, y + rows - 1, x0);
        }
    }

private:
    // The column sums of the window around row y turned into those around row y + 1.
    void slideDown(std::vector<Rgba>& sums, const Tile& source, int y, int x0) const
    {
        accumulateRow(sums, source, y + m_n + 1, x0, 1.0f);
        accumulateRow(sums, source, y - m_n, x0, -1.0f);
    }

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
