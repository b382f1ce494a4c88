#include "pipeline/raw/MosaicStatistics.h"

#include "pipeline/raw/RawMosaic.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pipeline {

namespace {

// Saturation is a spike at the top of the histogram: the highest band of kPlateauTolerance
// (relative to the nominal range) holding at least kMinPlateau photosites, with at least
// kSpikeRatio times as many as the kBandsBelow bands just below it together. Fewer photosites
// above it are stuck or hot ones. A band without the spike is the bright end of an unclipped
// photo, whose white stays nominal; the window below is wide enough to hold several levels of
// files whose values come in steps (lossy-compressed data). Only the top quarter of the range
// counts, the part LibRaw's development also accepts as saturation. Our choices, except that
// quarter.
constexpr std::int64_t kMinPlateau = 16;
constexpr double kPlateauTolerance = 0.001;
constexpr int kBandsBelow = 8;
constexpr std::int64_t kSpikeRatio = 2;
constexpr double kLowestSaturation = 0.75;
// Saturated photosites still carry the read-out's noise, which spreads the spike over a few
// levels on many cameras: then the spike is the highest local peak of the histogram counted in
// bands of kNoisyBand, with kSpikeRatio times as many photosites as the kBandsBelow bands below
// it, one band of its own lower tail left out. A flat unclipped area is spread by its shot noise
// far wider than a band, and fails. Our choices.
constexpr double kNoisyBand = 0.004;

// Grey world: normalised levels a cell's photosites must stay between (our choice: below,
// noise dominates; above, a channel may have clipped), the most cells measured (every n-th
// cell row and column beyond it; plenty for a mean) and the fewest that make an estimate.
constexpr float kGreyFloor = 0.002f;
constexpr float kGreyCeiling = 0.95f;
constexpr double kMaxGreyCells = 1e6;
constexpr double kMinGreyCells = 16;

template <typename T, typename RowFunction>
T reduceRows(int rows, T identity, RowFunction perRow)
{
    return tbb::parallel_reduce(
        tbb::blocked_range<int>(0, rows, 16), identity,
        [&](const tbb::blocked_range<int>& range, T partial) {
            for (int y = range.begin(); y != range.end(); ++y)
                perRow(y, partial);
            return partial;
        },
        [](T a, const T& b) { return a += b; });
}

/// Counts of raw values from `lowest` up, one bin per value.
struct Histogram {
    std::vector<std::int64_t> counts;
    Histogram& operator+=(const Histogram& other)
    {
        if (counts.empty())
            counts.resize(other.counts.size());
        for (std::size_t i = 0; i < other.counts.size(); ++i)
            counts[i] += other.counts[i];
        return *this;
    }
};

/// Photosites with values in [from, to] (bins clipped to the histogram).
std::int64_t countBetween(const Histogram& h, int from, int to)
{
    std::int64_t sum = 0;
    for (int v = std::max(from, 0); v <= to && v < static_cast<int>(h.counts.size()); ++v)
        sum += h.counts[v];
    return sum;
}

struct ChannelSums {
    double sum[3] = {};
    double cells = 0;
    ChannelSums& operator+=(const ChannelSums& other)
    {
        for (int c = 0; c < 3; ++c)
            sum[c] += other.sum[c];
        cells += other.cells;
        return *this;
    }
};

/// Camera RGB of the 2 × 2 cell whose top-left photosite is (x, y), normalised to the white
/// level; false when a photosite is clipped or too dark to measure.
bool cellColour(const RawMosaic& mosaic, int x, int y, float (&rgb)[3])
{
    float sum[3] = {};
    for (int dy = 0; dy < 2; ++dy) {
        const std::uint16_t* row = mosaic.row(y + dy);
        for (int dx = 0; dx < 2; ++dx) {
            const float black = mosaic.blackAt(x + dx, y + dy);
            const float v = (row[x + dx] - black) / std::max(mosaic.whiteLevel() - black, 1.0f);
            if (!(v > kGreyFloor && v < kGreyCeiling))
                return false;
            sum[mosaic.colourAt(x + dx, y + dy)] += v;
        }
    }
    rgb[0] = sum[0];
    rgb[1] = 0.5f * sum[1];
    rgb[2] = sum[2];
    return true;
}

/// Sums of the measurable cells on a grid of `step`; with `near`, only cells whose colour is
/// within a factor of two of that neutral.
ChannelSums sumCells(const RawMosaic& mosaic, int step, const CameraRgb* near)
{
    const int cellRows = mosaic.height() / 2;
    const int cellColumns = mosaic.width() / 2;
    return reduceRows((cellRows + step - 1) / step, ChannelSums{}, [&](int i, ChannelSums& sums) {
        const int y = 2 * i * step;
        for (int j = 0; 2 * j * step + 1 < 2 * cellColumns; ++j) {
            float rgb[3];
            if (!cellColour(mosaic, 2 * j * step, y, rgb))
                continue;
            if (near && !(std::abs(std::log2(rgb[0] / rgb[1] / near->r)) < 1.0
                          && std::abs(std::log2(rgb[2] / rgb[1] / near->b)) < 1.0))
                continue;
            for (int c = 0; c < 3; ++c)
                sums.sum[c] += rgb[c];
            sums.cells += 1;
        }
    });
}

std::optional<CameraRgb> neutralOf(const ChannelSums& sums)
{
    if (sums.cells < kMinGreyCells || !(sums.sum[1] > 0))
        return std::nullopt;
    return CameraRgb{sums.sum[0] / sums.sum[1], 1.0, sums.sum[2] / sums.sum[1]};
}

} // namespace

namespace {

/// The saturation level of one histogram of the top quarter, whose first bin is `lowest` and
/// whose last holds everything from the nominal white up (a plateau there means the data reach
/// the nominal level).
std::optional<float> saturationOf(const Histogram& top, int lowest, double range)
{
    const int bins = static_cast<int>(top.counts.size());
    if (bins < 2)
        return std::nullopt;
    const int band = std::max(1, static_cast<int>(kPlateauTolerance * range));
    // From the top down, the first band that holds a plateau decides.
    for (int v = bins - 1; v >= 0; --v) {
        const std::int64_t inBand = countBetween(top, v - band + 1, v);
        if (inBand < kMinPlateau)
            continue;
        if (inBand < kSpikeRatio * countBetween(top, v - (kBandsBelow + 1) * band + 1, v - band))
            return std::nullopt;
        int highest = v;
        while (top.counts[highest] == 0)
            --highest;
        if (highest == bins - 1)
            return std::nullopt;
        return static_cast<float>(lowest + highest);
    }
    return std::nullopt;
}

/// `saturationOf` for a spike spread by read noise: its level is the peak's centre, so that the
/// saturated photosites scatter about white instead of lying below it.
std::optional<float> noisySaturationOf(const Histogram& top, int lowest, double range)
{
    const int bins = static_cast<int>(top.counts.size());
    const int band = std::max(3, static_cast<int>(kNoisyBand * range));
    const auto around = [&](int v) { return countBetween(top, v - band / 2, v + band / 2); };
    int v = bins - 1;
    while (v >= 0 && around(v) < kMinPlateau)
        --v;
    if (v < 0)
        return std::nullopt;
    while (v > 0 && around(v - 1) >= around(v))
        --v;
    if (v + band >= bins - 1)
        return std::nullopt; // the data reach the nominal level
    const int below = v - band / 2 - band;
    if (around(v) < kSpikeRatio * countBetween(top, below - kBandsBelow * band + 1, below))
        return std::nullopt;
    return static_cast<float>(lowest + v);
}

/// Top-quarter histograms per colour.
struct ColourHistograms {
    std::array<Histogram, 3> colour;
    ColourHistograms& operator+=(const ColourHistograms& other)
    {
        for (std::size_t c = 0; c < 3; ++c)
            colour[c] += other.colour[c];
        return *this;
    }
};

} // namespace

SaturationLevels measuredSaturationLevels(const RawMosaic& mosaic, float nominalWhite)
{
    const float black = std::max({mosaic.blackAt(0, 0), mosaic.blackAt(1, 0), mosaic.blackAt(0, 1), mosaic.blackAt(1, 1)});
    const double range = nominalWhite - black;
    // Raw values are 16-bit: a nominal white beyond them is no level data could share.
    if (!(range > 0) || nominalWhite > 65535)
        return {};
    const int lowest = static_cast<int>(std::ceil(black + kLowestSaturation * range));
    const int nominal = static_cast<int>(nominalWhite);
    const int bins = nominal - lowest + 1;
    if (bins < 2)
        return {};
    const int width = mosaic.width();
    const ColourHistograms top = reduceRows(mosaic.height(), ColourHistograms{}, [&](int y, ColourHistograms& h) {
        if (h.colour[0].counts.empty())
            for (Histogram& each : h.colour)
                each.counts.resize(bins);
        const std::uint16_t* row = mosaic.row(y);
        // Both colours of the row, each from its own first column.
        for (int first = 0; first < 2; ++first) {
            std::int64_t* counts = h.colour[static_cast<std::size_t>(mosaic.colourAt(first, y))].counts.data();
            for (int x = first; x < width; x += 2)
                if (row[x] >= lowest)
                    ++counts[std::min<int>(row[x], nominal) - lowest];
        }
    });
    if (top.colour[0].counts.empty())
        return {};
    SaturationLevels levels;
    Histogram all;
    for (std::size_t c = 0; c < 3; ++c) {
        levels.channel[c] = saturationOf(top.colour[c], lowest, range);
        if (!levels.channel[c])
            levels.channel[c] = noisySaturationOf(top.colour[c], lowest, range);
        all += top.colour[c];
    }
    levels.overall = saturationOf(all, lowest, range);
    if (!levels.overall)
        levels.overall = noisySaturationOf(all, lowest, range);
    return levels;
}

std::optional<CameraRgb> greyWorldNeutral(const RawMosaic& mosaic)
{
    const double cells = double(mosaic.width() / 2) * double(mosaic.height() / 2);
    const int step = std::max(1, static_cast<int>(std::ceil(std::sqrt(cells / kMaxGreyCells))));
    const auto first = neutralOf(sumCells(mosaic, step, nullptr));
    if (!first)
        return std::nullopt;
    // Large coloured areas pull the first mean; most of them lie far from it.
    return neutralOf(sumCells(mosaic, step, &*first)).value_or(*first);
}

} // namespace pipeline
