#include "pipeline/raw/MosaicStatistics.h"

#include "pipeline/raw/RawMosaic.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pipeline {

namespace {

// A plateau is at least this many photosites within kPlateauTolerance of the top value (our
// choice: a blown highlight covers far more, a few stuck photosites fewer).
constexpr std::int64_t kMinPlateau = 16;
// Relative to the nominal range: the top value's plateau band, and how far below nominal white
// a level may be and still be taken for saturation (LibRaw's development uses 0.75 too).
constexpr double kPlateauTolerance = 0.001;
constexpr double kLowestSaturation = 0.75;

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

struct Maximum {
    std::uint16_t value = 0;
    Maximum& operator+=(const Maximum& other)
    {
        value = std::max(value, other.value);
        return *this;
    }
};

struct Count {
    std::int64_t value = 0;
    Count& operator+=(const Count& other)
    {
        value += other.value;
        return *this;
    }
};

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

std::optional<float> measuredSaturationLevel(const RawMosaic& mosaic, float nominalWhite)
{
    const int width = mosaic.width();
    const Maximum top = reduceRows(mosaic.height(), Maximum{}, [&](int y, Maximum& m) {
        const std::uint16_t* row = mosaic.row(y);
        m.value = std::max(m.value, *std::max_element(row, row + width));
    });
    const float black = std::max({mosaic.blackAt(0, 0), mosaic.blackAt(1, 0), mosaic.blackAt(0, 1), mosaic.blackAt(1, 1)});
    const float range = nominalWhite - black;
    if (!(top.value < nominalWhite && top.value - black >= kLowestSaturation * range))
        return std::nullopt;
    const auto floor = static_cast<std::uint16_t>(std::max(top.value - kPlateauTolerance * range, 0.0));
    const Count plateau = reduceRows(mosaic.height(), Count{}, [&](int y, Count& c) {
        const std::uint16_t* row = mosaic.row(y);
        c.value += std::count_if(row, row + width, [&](std::uint16_t v) { return v >= floor; });
    });
    if (plateau.value < kMinPlateau)
        return std::nullopt;
    return static_cast<float>(top.value);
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
