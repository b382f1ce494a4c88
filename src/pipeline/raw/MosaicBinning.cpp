#include "pipeline/raw/LinearDevelopment.h"
#include "pipeline/engine/detail/HalfConversion.h"
#include "pipeline/engine/detail/SpanVariants.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <vector>

// Reduced development: every output pixel averages the photosites of one reduction × reduction
// block per colour (at 1/2 that is one red, two greens and one blue: half-size binning). Each
// photosite is normalised, white-balanced and clipped before it is averaged, so a block that is
// partly blown stays as neutral as its parts.

namespace pipeline::detail {

namespace {

struct BlockSums {
    float sum[3] = {};
    int count[3] = {};
};

/// Adds the photosites of columns [x0, x1) of mosaic row y to the block's sums.
void addRow(const RawMosaic& mosaic, const LinearDevelopSettings& s, int y, int x0, int x1, BlockSums& block)
{
    const std::uint16_t* row = mosaic.row(y);
    const int cy = y & 1;
    for (int x = x0; x < x1; ++x) {
        const int cx = x & 1;
        const float v = std::clamp((row[x] - s.black[cy][cx]) * s.cellGain[cy][cx], 0.0f, s.clipLevel);
        const int colour = mosaic.colourAt(x, y);
        block.sum[colour] += v;
        ++block.count[colour];
    }
}

void binRow(const RawMosaic& mosaic, const LinearDevelopSettings& s, int outputRow, int outputHeight,
            Texture& target, std::vector<float>& pixels)
{
    const int k = s.reduction;
    const int y0 = outputRow * k;
    const int y1 = std::min(y0 + k, mosaic.height());
    const int width = target.width();
    const auto& m = s.srgbFromCamera;
    for (int ox = 0; ox < width; ++ox) {
        BlockSums block;
        const int x0 = ox * k;
        const int x1 = std::min(x0 + k, mosaic.width());
        for (int y = y0; y < y1; ++y)
            addRow(mosaic, s, y, x0, x1, block);
        float camera[3];
        for (int c = 0; c < 3; ++c)
            camera[c] = block.count[c] ? block.sum[c] / static_cast<float>(block.count[c]) : 0.0f;
        float* out = pixels.data() + 4 * static_cast<std::size_t>(ox);
        for (int i = 0; i < 3; ++i)
            out[i] = m[i][0] * camera[0] + m[i][1] * camera[1] + m[i][2] * camera[2];
        out[3] = 1.0f;
    }
    // The texture's row 0 is the image's bottom row.
    floatToHalf(pixels.data(), target.row(outputHeight - 1 - outputRow), pixels.size());
}

/// The constants of half-size binning, per cell of the 2 × 2 block (top row first).
struct CellBinning {
    float black[4];
    float gain[4];
    /// Per camera channel, each cell's weight in it: 1 for red and blue, 1/2 for either
    /// green, 0 where the cell holds another colour (adding 0 changes no sum).
    float weight[3][4];
    float clip;
    float srgbFromCamera[3][3];
};

/// Bins `width` blocks of the mosaic rows `top` and `bottom` into RGBA `out`. Run through the
/// exact span variants: every lane rounds as the scalar code would.
void binCellsSpan(const std::uint16_t* top, const std::uint16_t* bottom, const CellBinning* binning, int width,
                  float* out)
{
    // Spelt out cell by cell on a local copy of the constants: loops over cells and channels in
    // the lane loop, or constants that `out` might alias, keep gcc from vectorising it.
    const CellBinning k = *binning;
    const float b0 = k.black[0], b1 = k.black[1], b2 = k.black[2], b3 = k.black[3];
    const float g0 = k.gain[0], g1 = k.gain[1], g2 = k.gain[2], g3 = k.gain[3];
    const float clip = k.clip;
    const auto& w = k.weight;
    const auto& m = k.srgbFromCamera;
#pragma omp simd
    for (int ox = 0; ox < width; ++ox) {
        const float v0 = std::clamp((static_cast<float>(top[2 * ox]) - b0) * g0, 0.0f, clip);
        const float v1 = std::clamp((static_cast<float>(top[2 * ox + 1]) - b1) * g1, 0.0f, clip);
        const float v2 = std::clamp((static_cast<float>(bottom[2 * ox]) - b2) * g2, 0.0f, clip);
        const float v3 = std::clamp((static_cast<float>(bottom[2 * ox + 1]) - b3) * g3, 0.0f, clip);
        const float r = w[0][0] * v0 + w[0][1] * v1 + w[0][2] * v2 + w[0][3] * v3;
        const float g = w[1][0] * v0 + w[1][1] * v1 + w[1][2] * v2 + w[1][3] * v3;
        const float b = w[2][0] * v0 + w[2][1] * v1 + w[2][2] * v2 + w[2][3] * v3;
        float* pixel = out + 4 * static_cast<std::size_t>(ox);
        pixel[0] = m[0][0] * r + m[0][1] * g + m[0][2] * b;
        pixel[1] = m[1][0] * r + m[1][1] * g + m[1][2] * b;
        pixel[2] = m[2][0] * r + m[2][1] * g + m[2][2] * b;
        pixel[3] = 1.0f;
    }
}

CellBinning cellBinning(const RawMosaic& mosaic, const LinearDevelopSettings& s)
{
    CellBinning k{};
    for (int cell = 0; cell < 4; ++cell) {
        const int cy = cell >> 1;
        const int cx = cell & 1;
        const int colour = mosaic.colourAt(cx, cy);
        k.black[cell] = s.black[cy][cx];
        k.gain[cell] = s.cellGain[cy][cx];
        k.weight[colour][cell] = colour == 1 ? 0.5f : 1.0f;
    }
    k.clip = s.clipLevel;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            k.srgbFromCamera[i][j] = s.srgbFromCamera[i][j];
    return k;
}

/// Half size: each 2 × 2 cell holds one red, two greens and one blue.
void binCellsRow(const RawMosaic& mosaic, const CellBinning& binning, int outputRow, int outputHeight,
                 Texture& target, std::vector<float>& pixels)
{
    const int y = 2 * outputRow;
    runExactSpanVariant<&binCellsSpan>(mosaic.row(y), mosaic.row(y + 1), &binning, target.width(), pixels.data());
    floatToHalf(pixels.data(), target.row(outputHeight - 1 - outputRow), pixels.size());
}

} // namespace

void binMosaic(const RawMosaic& mosaic, const LinearDevelopSettings& settings, Texture& target)
{
    const int height = target.height();
    const CellBinning cells = cellBinning(mosaic, settings);
    tbb::parallel_for(tbb::blocked_range<int>(0, height, 8), [&](const tbb::blocked_range<int>& rows) {
        thread_local std::vector<float> pixels;
        pixels.resize(4 * static_cast<std::size_t>(target.width()));
        for (int row = rows.begin(); row != rows.end(); ++row) {
            if (settings.reduction == 2)
                binCellsRow(mosaic, cells, row, height, target, pixels);
            else
                binRow(mosaic, settings, row, height, target, pixels);
        }
    });
}

} // namespace pipeline::detail
