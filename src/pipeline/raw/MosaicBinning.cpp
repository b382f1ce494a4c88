#include "pipeline/raw/LinearDevelopment.h"
#include "pipeline/engine/detail/HalfConversion.h"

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

/// Half size: each 2 × 2 cell holds one red, two greens and one blue.
void binCellsRow(const RawMosaic& mosaic, const LinearDevelopSettings& s, int outputRow, int outputHeight,
                 Texture& target, std::vector<float>& pixels)
{
    const int y = 2 * outputRow;
    const std::uint16_t* rows[2] = {mosaic.row(y), mosaic.row(y + 1)};
    const int colours[4] = {mosaic.colourAt(0, y), mosaic.colourAt(1, y), mosaic.colourAt(0, y + 1),
                            mosaic.colourAt(1, y + 1)};
    const float weight[4] = {colours[0] == 1 ? 0.5f : 1.0f, colours[1] == 1 ? 0.5f : 1.0f,
                             colours[2] == 1 ? 0.5f : 1.0f, colours[3] == 1 ? 0.5f : 1.0f};
    const auto& m = s.srgbFromCamera;
    const int width = target.width();
    for (int ox = 0; ox < width; ++ox) {
        float camera[3] = {};
        for (int cell = 0; cell < 4; ++cell) {
            const int cy = cell >> 1;
            const int cx = cell & 1;
            const float raw = rows[cy][2 * ox + cx];
            camera[colours[cell]] += weight[cell] * std::clamp((raw - s.black[cy][cx]) * s.cellGain[cy][cx], 0.0f, s.clipLevel);
        }
        float* out = pixels.data() + 4 * static_cast<std::size_t>(ox);
        for (int i = 0; i < 3; ++i)
            out[i] = m[i][0] * camera[0] + m[i][1] * camera[1] + m[i][2] * camera[2];
        out[3] = 1.0f;
    }
    floatToHalf(pixels.data(), target.row(outputHeight - 1 - outputRow), pixels.size());
}

} // namespace

void binMosaic(const RawMosaic& mosaic, const LinearDevelopSettings& settings, Texture& target)
{
    const int height = target.height();
    tbb::parallel_for(tbb::blocked_range<int>(0, height, 8), [&](const tbb::blocked_range<int>& rows) {
        thread_local std::vector<float> pixels;
        pixels.resize(4 * static_cast<std::size_t>(target.width()));
        for (int row = rows.begin(); row != rows.end(); ++row) {
            if (settings.reduction == 2)
                binCellsRow(mosaic, settings, row, height, target, pixels);
            else
                binRow(mosaic, settings, row, height, target, pixels);
        }
    });
}

} // namespace pipeline::detail
