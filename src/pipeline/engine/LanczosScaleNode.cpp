#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/LanczosTranslation.h"
#include "pipeline/engine/detail/PixelLanes.h"
#include "pipeline/engine/detail/SpanVariants.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace pipeline {

namespace {

using detail::Lanes;
using detail::loadLanes;
using detail::storeLanes;

// Below this a single output pixel would read thousands of taps per axis; no caller comes near.
constexpr double kMinScale = 1.0 / 4096;

/// Rec. 709 luminance of a pixel's linear colour (the weights add up to 1, so grey added to
/// every channel adds as much luminance).
inline float lumaOf(const Lanes& v)
{
    return 0.2126f * v[0] + 0.7152f * v[1] + 0.0722f * v[2];
}

/// The taps of a run of outputs along one axis, limited to the input pixels a tile holds
/// (the others are transparent and add nothing) and without the taps of zero weight at either
/// end (the filter's reach rounded up to whole pixels). Output i reads `count(i)` inputs from
/// `start(i)` with weights `weights(i)`.
struct AxisTaps {
    std::vector<int> starts;
    std::vector<int> counts;
    std::vector<float> allWeights; // `stride` per output
    int stride = 0;

    int start(int i) const { return starts[static_cast<std::size_t>(i)]; }
    int count(int i) const { return counts[static_cast<std::size_t>(i)]; }
    const float* weights(int i) const { return &allWeights[static_cast<std::size_t>(i) * static_cast<std::size_t>(stride)]; }
};

/// A Lanczos kernel: its a, where its cutoff lies as a share of the output's Nyquist frequency,
/// and how much an output-pixel unsharp folded into its taps lifts the detail it passes.
struct LanczosShape {
    int lobes = 3;
    double cutoff = 1;
    double lift = 0;
};

// The final reduction: beat bands and false patterns come from detail just above and below the
// output's Nyquist frequency that a three-lobe kernel lets through (fabric, grilles). Five lobes
// cut at 0.92 of it pass next to nothing above it, half of what three did just below it, and
// stay flat further down; a lift of 2 % keeps detail three output pixels wide as crisp as at
// full size. Our choices.
constexpr LanczosShape kFinalReduction{5, 0.92, 0.02};

LanczosShape shapeOf(LanczosLobes lobes)
{
    switch (lobes) {
    case LanczosLobes::two:
        return {2, 1, 0};
    case LanczosLobes::three:
        return {3, 1, 0};
    case LanczosLobes::finalReduction:
        return kFinalReduction;
    }
    return {};
}

/// The filter of one axis: output pixel i reads input pixels first(i) … first(i) + count − 1 with
/// weights that add up to 1. Downscaling by s stretches the filter by 1/s, so it also smooths.
class AxisFilter {
public:
    /// Output pixels are moved by `offset` after scaling.
    AxisFilter(double scale, double offset, LanczosShape shape)
        : m_scale(scale)
        , m_offset(offset)
        , m_stretch(std::min(scale, 1.0) * shape.cutoff)
        , m_lobes(shape.lobes)
        , m_lift(shape.lift)
        , m_outputStep(m_stretch / scale)
    {
        m_support = (m_lobes + (m_lift != 0 ? m_outputStep : 0.0)) / m_stretch;
        m_count = static_cast<int>(std::ceil(2 * m_support)) + 1;
    }

    /// The inputs under the main lobe of output pixel i: [begin, end), never empty.
    std::pair<int, int> mainLobe(int outputPixel) const
    {
        const double u = centre(outputPixel) - 0.5;
        const double reach = 1 / m_stretch;
        const int begin = static_cast<int>(std::floor(u - reach)) + 1;
        return {begin, std::max(begin + 1, static_cast<int>(std::ceil(u + reach)))};
    }

    int first(int outputPixel) const
    {
        return static_cast<int>(std::ceil(centre(outputPixel) - m_support - 0.5));
    }
    /// The input pixels the outputs start … start + length − 1 read.
    std::pair<int, int> inputSpan(int start, int length) const
    {
        return {first(start), first(start + length - 1) + m_count};
    }

    /// The taps of outputs start … start + length − 1 that fall on inputs have … haveEnd − 1.
    AxisTaps taps(int start, int length, int have, int haveEnd) const
    {
        AxisTaps t{std::vector<int>(static_cast<std::size_t>(length)), std::vector<int>(static_cast<std::size_t>(length)),
                   std::vector<float>(static_cast<std::size_t>(length) * static_cast<std::size_t>(m_count)), m_count};
        for (int i = 0; i < length; ++i) {
            const int j0 = first(start + i);
            float* w = &t.allWeights[static_cast<std::size_t>(i) * static_cast<std::size_t>(m_count)];
            fillWeights(start + i, j0, w);
            int kBegin = std::max(0, have - j0);
            int kEnd = std::min(m_count, haveEnd - j0);
            while (kBegin < kEnd && w[kBegin] == 0) {
                ++kBegin;
            }
            while (kEnd > kBegin && w[kEnd - 1] == 0) {
                --kEnd;
            }
            t.starts[static_cast<std::size_t>(i)] = j0 + kBegin;
            t.counts[static_cast<std::size_t>(i)] = std::max(0, kEnd - kBegin);
            std::copy(w + kBegin, w + std::max(kBegin, kEnd), w);
        }
        return t;
    }

private:
    double centre(int outputPixel) const { return (outputPixel + 0.5 - m_offset) / m_scale; }

    // The normalised weights of all m_count taps of one output, from input j0 on. The taps sit
    // m_stretch apart, so the two sines of each follow from the previous tap's by a rotation
    // instead of two calls each: a frame's resampling computes millions of taps.
    void fillWeights(int outputPixel, int j0, float* w) const
    {
        if (m_lift != 0) {
            fillLiftedWeights(outputPixel, j0, w);
            return;
        }
        const double u = centre(outputPixel);
        const double t0 = (j0 + 0.5 - u) * m_stretch;
        const double step = std::numbers::pi * m_stretch;
        const double cosStep = std::cos(step);
        const double sinStep = std::sin(step);
        const double cosThirdStep = std::cos(step / m_lobes);
        const double sinThirdStep = std::sin(step / m_lobes);
        double s1 = std::sin(std::numbers::pi * t0);
        double c1 = std::cos(std::numbers::pi * t0);
        double s3 = std::sin(std::numbers::pi * t0 / m_lobes);
        double c3 = std::cos(std::numbers::pi * t0 / m_lobes);
        double sum = 0;
        for (int k = 0; k < m_count; ++k) {
            const double t = (j0 + k + 0.5 - u) * m_stretch;
            double value = 0;
            if (std::abs(t) < 1e-9) {
                value = 1;
            } else if (std::abs(t) < m_lobes) {
                const double pt = std::numbers::pi * t;
                value = m_lobes * s1 * s3 / (pt * pt);
            }
            w[k] = static_cast<float>(value);
            sum += value;
            const double nextS1 = s1 * cosStep + c1 * sinStep;
            c1 = c1 * cosStep - s1 * sinStep;
            s1 = nextS1;
            const double nextS3 = s3 * cosThirdStep + c3 * sinThirdStep;
            c3 = c3 * cosThirdStep - s3 * sinThirdStep;
            s3 = nextS3;
        }
        for (int k = 0; k < m_count; ++k) {
            w[k] /= static_cast<float>(sum);
        }
    }

    double lanczos(double t) const
    {
        if (std::abs(t) < 1e-9)
            return 1;
        if (std::abs(t) >= m_lobes)
            return 0;
        const double pt = std::numbers::pi * t;
        return m_lobes * std::sin(pt) * std::sin(pt / m_lobes) / (pt * pt);
    }
    // The kernel less the lift times its mean with its copies one output pixel either side:
    // one pass that sharpens as it resamples. Only the final reduction of a picture takes it,
    // so its taps are computed plainly.
    void fillLiftedWeights(int outputPixel, int j0, float* w) const
    {
        const double u = centre(outputPixel);
        double sum = 0;
        for (int k = 0; k < m_count; ++k) {
            const double t = (j0 + k + 0.5 - u) * m_stretch;
            const double value = (1 + m_lift) * lanczos(t)
                                 - 0.5 * m_lift * (lanczos(t - m_outputStep) + lanczos(t + m_outputStep));
            w[k] = static_cast<float>(value);
            sum += value;
        }
        for (int k = 0; k < m_count; ++k)
            w[k] /= static_cast<float>(sum);
    }

    double m_scale;
    double m_offset;
    double m_stretch;
    double m_lobes;
    double m_lift;
    double m_outputStep; ///< one output pixel in the kernel's units
    double m_support;
    int m_count;
};

// Rows filtered together along x: each row's sums run in the same order as alone, but four
// independent sums keep the adder busy where one would wait on its own latency.
constexpr int kScaleRowsAtOnce = 4;

/// The horizontal pass over rows y … y + kScaleRowsAtOnce − 1 of `source`, into the same rows of `rows`.
void filterRowGroup(const Tile& source, int y, const AxisTaps& taps, Tile& rows)
{
    const int haveX = source.region().x;
    const Rgba* in[kScaleRowsAtOnce];
    Rgba* out[kScaleRowsAtOnce];
    for (int r = 0; r < kScaleRowsAtOnce; ++r) {
        in[r] = source.row(y + r) - haveX;
        out[r] = rows.row(y + r);
    }
    for (int i = 0; i < rows.width(); ++i) {
        const int j = taps.start(i);
        const float* w = taps.weights(i);
        Lanes s0{}, s1{}, s2{}, s3{};
        for (int k = 0; k < taps.count(i); ++k) {
            s0 += loadLanes(in[0][j + k]) * w[k];
            s1 += loadLanes(in[1][j + k]) * w[k];
            s2 += loadLanes(in[2][j + k]) * w[k];
            s3 += loadLanes(in[3][j + k]) * w[k];
        }
        storeLanes(out[0][i], s0);
        storeLanes(out[1][i], s1);
        storeLanes(out[2][i], s2);
        storeLanes(out[3][i], s3);
    }
}

void filterOneRow(const Tile& source, int y, const AxisTaps& taps, Tile& rows)
{
    const Rgba* in = source.row(y) - source.region().x;
    Rgba* out = rows.row(y);
    for (int i = 0; i < rows.width(); ++i) {
        const int j = taps.start(i);
        const float* w = taps.weights(i);
        Lanes sum{};
        for (int k = 0; k < taps.count(i); ++k) {
            sum += loadLanes(in[j + k]) * w[k];
        }
        storeLanes(out[i], sum);
    }
}

// Columns summed together down the rows: a block of outputs stays in registers over all taps.
constexpr int kColumnsAtOnce = 8;

/// Four pixels' channels as one vector: the widest registers take them whole.
using Quad = float __attribute__((vector_size(16 * sizeof(float))));

/// One output row: the weighted sum of `count` consecutive rows (`stride` pixels apart, from
/// `first`) of `width` pixels each.
void columnsBody(const Rgba* first, std::ptrdiff_t stride, int count, const float* w, int width, Rgba* out)
{
    int x = 0;
    for (; x + kColumnsAtOnce <= width; x += kColumnsAtOnce) {
        Quad low{};
        Quad high{};
        for (int k = 0; k < count; ++k) {
            // A zero weight adds nothing, except where it would turn an infinite input into NaN.
            if (w[k] == 0) {
                continue;
            }
            const Rgba* in = first + k * stride + x;
            Quad a;
            Quad b;
            std::memcpy(&a, &in[0].r, sizeof a);
            std::memcpy(&b, &in[4].r, sizeof b);
            low += a * w[k];
            high += b * w[k];
        }
        std::memcpy(&out[x].r, &low, sizeof low);
        std::memcpy(&out[x + 4].r, &high, sizeof high);
    }
    for (; x < width; ++x) {
        Lanes sum{};
        for (int k = 0; k < count; ++k) {
            if (w[k] != 0) {
                sum += loadLanes(first[k * stride + x]) * w[k];
            }
        }
        storeLanes(out[x], sum);
    }
}

/// One output row from `count` rows of `rows` starting at `first`, in the widest vectors the
/// CPU has: the column pass is most of a resampling's arithmetic.
void filterColumns(const Tile& rows, int first, int count, const float* w, Rgba* out)
{
    if (count <= 0 || rows.region().isEmpty()) {
        for (int x = 0; x < rows.width(); ++x)
            out[x] = Rgba{};
        return;
    }
    const std::ptrdiff_t stride = count > 1 ? rows.row(first + 1) - rows.row(first) : 0;
    detail::runSpanVariant<columnsBody>(rows.row(first), stride, count, w, rows.width(), out);
}

/// Lanczos resampling by independent x and y scale factors; separable: along the rows first,
/// then down the columns. Each pass computes its taps once per tile, limited to the input the
/// tile has (pixels beyond it are transparent), and the horizontal pass filters only the rows
/// the vertical pass reads.
class LanczosScaleNode final : public RegionNode {
public:
    LanczosScaleNode(const Image& input, double scaleX, double scaleY, LanczosShape lobes, double offsetX = 0,
                     double offsetY = 0)
        : RegionNode(scaledExtent(input.extent(), scaleX, scaleY, offsetX, offsetY), {input})
        , m_x(scaleX, offsetX, lobes)
        , m_y(scaleY, offsetY, lobes)
        , m_lobes(lobes)
        , m_scaleX(scaleX)
        , m_scaleY(scaleY)
        , m_offsetX(offsetX)
        , m_offsetY(offsetY)
    {
    }

    Image translated(double dx, double dy) const
    {
        return Image(std::make_shared<LanczosScaleNode>(inputs().front(), m_scaleX, m_scaleY, m_lobes, m_offsetX + dx,
                                                        m_offsetY + dy));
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
        const Tile& source = inputs.front();
        const IntRect& out = output.region();
        const IntRect& have = source.region();
        const AxisTaps columns = m_y.taps(out.y, out.height, have.y, have.top());
        const Tile rows = filterRows(source, out, columns);
        for (int y = out.y; y < out.top(); ++y) {
            const int i = y - out.y;
            filterColumns(rows, columns.start(i), columns.count(i), columns.weights(i), output.row(y));
        }
        holdRange(source, output);
    }

private:
    static Rect scaledExtent(const Rect& e, double sx, double sy, double ox, double oy)
    {
        return e.isInfinite() ? Rect::infinite() : Rect{e.x * sx + ox, e.y * sy + oy, e.width * sx, e.height * sy};
    }

    // The horizontal pass at the output's columns, over the input rows `columns` reads.
    Tile filterRows(const Tile& source, const IntRect& out, const AxisTaps& columns) const
    {
        int y0 = source.region().top();
        int y1 = source.region().y;
        for (int i = 0; i < out.height; ++i) {
            if (columns.count(i) > 0) {
                y0 = std::min(y0, columns.start(i));
                y1 = std::max(y1, columns.start(i) + columns.count(i));
            }
        }
        Tile rows = Tile::forOverwrite({out.x, y0, out.width, std::max(0, y1 - y0)});
        if (rows.region().isEmpty()) {
            return rows;
        }
        const AxisTaps taps = m_x.taps(out.x, out.width, source.region().x, source.region().right());
        int y = y0;
        for (; y + kScaleRowsAtOnce <= y1; y += kScaleRowsAtOnce) {
            filterRowGroup(source, y, taps, rows);
        }
        for (; y < y1; ++y) {
            filterOneRow(source, y, taps, rows);
        }
        return rows;
    }

    // Holds every output pixel, channel by channel, near the range of the inputs under its main
    // lobe: no darker than the darkest, no brighter than the brightest by a tenth of the range.
    // Every kernel's negative lobes beside a light (a blown window, a bulb, tinsel, an engraved
    // ridge) would drive its dark surround below black in linear light, clipped to black rims and
    // specks at every size, on screen and in exports; held, an output stays near what it
    // averages. Its luminance is held too, no lower than the darkest input's: each channel's
    // floor may come from another pixel, and beside a light beyond the gamut (a blue bulb, whose
    // red and green are negative) the floors together let a dark pixel's luminance reach zero,
    // which a development then renders black. What is missing returns as grey. Separable: the
    // ranges along the rows first, then down them. Inputs beyond the tile are transparent, so a
    // lobe that reaches past it counts zero in.
    void holdRange(const Tile& source, Tile& output) const
    {
        constexpr float kOvershoot = 0.1f;
        const IntRect& out = output.region();
        const IntRect& have = source.region();
        const int y0 = std::max(m_y.mainLobe(out.y).first, have.y);
        const int y1 = std::min(m_y.mainLobe(out.top() - 1).second, have.top());
        const int width = out.width;
        std::vector<Lanes> lows(static_cast<std::size_t>(std::max(0, y1 - y0)) * static_cast<std::size_t>(width));
        std::vector<Lanes> highs(lows.size());
        std::vector<float> lumaLows(lows.size());
        std::vector<std::pair<int, int>> spans(static_cast<std::size_t>(width));
        std::vector<char> reachesOut(static_cast<std::size_t>(width));
        for (int i = 0; i < width; ++i) {
            const auto [begin, end] = m_x.mainLobe(out.x + i);
            spans[static_cast<std::size_t>(i)] = {std::max(begin, have.x), std::min(end, have.right())};
            reachesOut[static_cast<std::size_t>(i)] = begin < have.x || end > have.right();
        }
        constexpr float kHuge = std::numeric_limits<float>::max();
        const Lanes none{};
        std::vector<float> rowLumas(static_cast<std::size_t>(have.width));
        for (int y = y0; y < y1; ++y) {
            const Rgba* in = source.row(y) - have.x;
            for (int j = 0; j < have.width; ++j)
                rowLumas[static_cast<std::size_t>(j)] = lumaOf(loadLanes(source.row(y)[j]));
            const float* lumas = rowLumas.data() - have.x;
            Lanes* low = &lows[static_cast<std::size_t>(y - y0) * static_cast<std::size_t>(width)];
            Lanes* high = &highs[static_cast<std::size_t>(y - y0) * static_cast<std::size_t>(width)];
            float* lumaLow = &lumaLows[static_cast<std::size_t>(y - y0) * static_cast<std::size_t>(width)];
            for (int i = 0; i < width; ++i) {
                Lanes lo = reachesOut[static_cast<std::size_t>(i)] ? none : Lanes{kHuge, kHuge, kHuge, kHuge};
                Lanes hi = reachesOut[static_cast<std::size_t>(i)] ? none : -Lanes{kHuge, kHuge, kHuge, kHuge};
                float lumaLo = reachesOut[static_cast<std::size_t>(i)] ? 0.0f : kHuge;
                const auto [begin, end] = spans[static_cast<std::size_t>(i)];
                for (int j = begin; j < end; ++j) {
                    const Lanes v = loadLanes(in[j]);
                    lo = v < lo ? v : lo;
                    hi = v > hi ? v : hi;
                    lumaLo = std::min(lumaLo, lumas[j]);
                }
                low[i] = lo;
                high[i] = hi;
                lumaLow[i] = lumaLo;
            }
        }
        for (int y = out.y; y < out.top(); ++y) {
            const auto [begin, end] = m_y.mainLobe(y);
            const bool outside = begin < have.y || end > have.top();
            const int from = std::max(begin, y0), to = std::min(end, y1);
            Rgba* row = output.row(y);
            for (int i = 0; i < width; ++i) {
                Lanes lo = outside ? none : Lanes{kHuge, kHuge, kHuge, kHuge};
                Lanes hi = outside ? none : -Lanes{kHuge, kHuge, kHuge, kHuge};
                float lumaLo = outside ? 0.0f : kHuge;
                for (int r = from; r < to; ++r) {
                    const std::size_t at = static_cast<std::size_t>(r - y0) * static_cast<std::size_t>(width) + static_cast<std::size_t>(i);
                    lo = lows[at] < lo ? lows[at] : lo;
                    hi = highs[at] > hi ? highs[at] : hi;
                    lumaLo = std::min(lumaLo, lumaLows[at]);
                }
                const Lanes upper = hi + kOvershoot * (hi - lo);
                Lanes v = loadLanes(row[i]);
                v = v < lo ? lo : v;
                v = v > upper ? upper : v;
                const float missing = std::max(lumaLo - lumaOf(v), 0.0f);
                v += Lanes{missing, missing, missing, 0.0f};
                storeLanes(row[i], v);
            }
        }
    }

    AxisFilter m_x;
    AxisFilter m_y;
    LanczosShape m_lobes;
    double m_scaleX;
    double m_scaleY;
    double m_offsetX;
    double m_offsetY;
};

} // namespace

std::optional<Image> detail::translatedLanczos(const Image& image, double dx, double dy)
{
    const auto* lanczos = dynamic_cast<const LanczosScaleNode*>(image.node().get());
    if (!lanczos)
        return std::nullopt;
    return lanczos->translated(dx, dy);
}

Image Image::lanczosScaled(double scale, double aspectRatio, LanczosLobes lobes) const
{
    const double scaleX = scale * aspectRatio;
    if (isNull() || !std::isfinite(scale) || !std::isfinite(scaleX) || scale < kMinScale || scaleX < kMinScale) {
        return {};
    }
    if (scale == 1 && scaleX == 1) {
        return *this;
    }
    return Image(std::make_shared<LanczosScaleNode>(*this, scaleX, scale, shapeOf(lobes)));
}

} // namespace pipeline
