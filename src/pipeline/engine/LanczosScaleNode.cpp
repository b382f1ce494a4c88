#include "pipeline/engine/ImageNode.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace pipeline {

namespace {

constexpr double kLobes = 3; // Lanczos-3: sharp, with little ringing
// Below this a single output pixel would read thousands of taps per axis; no caller comes near.
constexpr double kMinScale = 1.0 / 4096;

double lanczos(double t)
{
    if (t == 0) {
        return 1;
    }
    if (std::abs(t) >= kLobes) {
        return 0;
    }
    const double pt = std::numbers::pi * t;
    return kLobes * std::sin(pt) * std::sin(pt / kLobes) / (pt * pt);
}

/// The taps of one axis: output pixel i reads input pixels first(i) … first(i) + count − 1 with
/// weights that add up to 1. Downscaling by s stretches the filter by 1/s, so it also smooths.
class AxisFilter {
public:
    AxisFilter(double scale) : m_scale(scale), m_stretch(std::min(scale, 1.0))
    {
        m_support = kLobes / m_stretch;
        m_count = static_cast<int>(std::ceil(2 * m_support)) + 1;
    }

    int count() const { return m_count; }
    int first(int outputPixel) const
    {
        return static_cast<int>(std::ceil(centre(outputPixel) - m_support - 0.5));
    }
    /// The input pixels the outputs start … start + length − 1 read.
    std::pair<int, int> inputSpan(int start, int length) const
    {
        return {first(start), first(start + length - 1) + m_count};
    }
    /// Weights of the outputs start … start + length − 1, `count()` per output.
    std::vector<float> weights(int start, int length) const
    {
        std::vector<float> w(static_cast<std::size_t>(length) * static_cast<std::size_t>(m_count));
        for (int i = 0; i < length; ++i) {
            const double u = centre(start + i);
            const int j0 = first(start + i);
            double sum = 0;
            for (int k = 0; k < m_count; ++k) {
                const double value = lanczos((j0 + k + 0.5 - u) * m_stretch);
                w[static_cast<std::size_t>(i * m_count + k)] = static_cast<float>(value);
                sum += value;
            }
            for (int k = 0; k < m_count; ++k) {
                w[static_cast<std::size_t>(i * m_count + k)] /= static_cast<float>(sum);
            }
        }
        return w;
    }

private:
    double centre(int outputPixel) const { return (outputPixel + 0.5) / m_scale; }

    double m_scale;
    double m_stretch;
    double m_support;
    int m_count;
};

// Adds weight × row `y` of `tile` (columns x0 …) into `acc`; rows outside the tile are transparent.
void addWeightedRow(std::vector<Rgba>& acc, const Tile& tile, int y, float weight)
{
    if (y < tile.region().y || y >= tile.region().top() || weight == 0) {
        return;
    }
    const float* in = &tile.row(y)->r;
    float* sum = &acc.front().r;
    for (std::size_t i = 0; i < acc.size() * 4; ++i) {
        sum[i] += weight * in[i];
    }
}

/// Lanczos resampling by independent x and y scale factors; separable: along the rows first,
/// then down the columns.
class LanczosScaleNode final : public RegionNode {
public:
    LanczosScaleNode(const Image& input, double scaleX, double scaleY)
        : RegionNode(scaledExtent(input.extent(), scaleX, scaleY), {input})
        , m_x(scaleX)
        , m_y(scaleY)
    {
    }

    IntRect regionOfInterest(std::size_t, const IntRect& output) const override
    {
        if (output.isEmpty()) {
            return {};
        }
        const auto [x0, x1] = m_x.inputSpan(output.x, output.width);
        const auto [y0, y1] = m_y.inputSpan(output.y, output.height);
        return {x0, y0, x1 - x0, y1 - y0};
    }

    void renderTile(std::span<const Tile> inputs, Tile& output) const override
    {
        const IntRect& out = output.region();
        const IntRect roi = regionOfInterest(0, out);
        const Tile rows = filterRows(inputs.front(), out, roi);
        const std::vector<float> weights = m_y.weights(out.y, out.height);
        std::vector<Rgba> acc(static_cast<std::size_t>(out.width));
        for (int y = out.y; y < out.top(); ++y) {
            std::fill(acc.begin(), acc.end(), Rgba{});
            const int j0 = m_y.first(y);
            const float* w = &weights[static_cast<std::size_t>((y - out.y) * m_y.count())];
            for (int k = 0; k < m_y.count(); ++k) {
                addWeightedRow(acc, rows, j0 + k, w[k]);
            }
            std::copy(acc.begin(), acc.end(), output.row(y));
        }
    }

private:
    static Rect scaledExtent(const Rect& e, double sx, double sy)
    {
        return e.isInfinite() ? Rect::infinite() : Rect{e.x * sx, e.y * sy, e.width * sx, e.height * sy};
    }

    // The horizontal pass: every input row of the region of interest, at the output's columns.
    Tile filterRows(const Tile& source, const IntRect& out, const IntRect& roi) const
    {
        Tile rows({out.x, roi.y, out.width, roi.height});
        const std::vector<float> weights = m_x.weights(out.x, out.width);
        const IntRect& have = source.region();
        for (int y = std::max(roi.y, have.y); y < std::min(roi.top(), have.top()); ++y) {
            const Rgba* in = source.row(y);
            Rgba* row = rows.row(y);
            for (int i = 0; i < out.width; ++i) {
                const int j0 = m_x.first(out.x + i);
                const float* w = &weights[static_cast<std::size_t>(i * m_x.count())];
                // Taps outside the tile read transparent pixels: skip them.
                const int kBegin = std::max(0, have.x - j0);
                const int kEnd = std::min(m_x.count(), have.right() - j0);
                const Rgba* tap = in + (j0 - have.x);
                Rgba sum{};
                for (int k = kBegin; k < kEnd; ++k) {
                    sum = sum + tap[k] * w[k];
                }
                row[i] = sum;
            }
        }
        return rows;
    }

    AxisFilter m_x;
    AxisFilter m_y;
};

} // namespace

Image Image::lanczosScaled(double scale, double aspectRatio) const
{
    const double scaleX = scale * aspectRatio;
    if (isNull() || !std::isfinite(scale) || !std::isfinite(scaleX) || scale < kMinScale || scaleX < kMinScale) {
        return {};
    }
    if (scale == 1 && scaleX == 1) {
        return *this;
    }
    return Image(std::make_shared<LanczosScaleNode>(*this, scaleX, scale));
}

} // namespace pipeline
