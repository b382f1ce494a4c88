/*
 * Turns a mosaic, a white balance and an exposure gain into per-cell constants, then hands the
 * development to the full-size or the reduced path. The settings come first, since both the
 * target's size and the path follow from their reduction.
 */
#include "pipeline/raw/LinearDevelopment.h"

#include <QtGlobal>

#include <algorithm>

namespace pipeline {

LinearDevelopSettings LinearDevelopSettings::make(const RawMosaic& mosaic, int reduction, bool draft,
                                                  CameraRgb multipliers, float exposureGain)
{
    LinearDevelopSettings s;
    s.reduction = std::max(reduction, 1);
    s.draft = draft;
    const double perChannel[3] = {multipliers.r, multipliers.g, multipliers.b};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            s.black[y][x] = mosaic.blackAt(x, y);
            // At least 1, so the division below stays finite where black reaches the white level.
            const double range = std::max(mosaic.whiteLevel() - s.black[y][x], 1.0f);
            s.cellGain[y][x] = static_cast<float>(perChannel[mosaic.colourAt(x, y)] / range);
        }
    }
    // Needs the gains above. With the peak at white and multipliers 2, 1 and 1.5, the largest
    // balanced peak is 2.
    s.clipLevel = 0;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            s.clipLevel = std::max(s.clipLevel, (mosaic.peakLevel() - s.black[y][x]) * s.cellGain[y][x]);
    s.exposureGain = exposureGain;
    const Matrix3& m = mosaic.colour().srgbFromCamera();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            s.srgbFromCamera[i][j] = static_cast<float>(m[i][j] * exposureGain);
    return s;
}

int reducedSide(int side, int reduction)
{
    // Division drops a partial block: 4001 at 2 gives 2000, while 3 at 8 gives 0, raised to 1.
    return std::max(side / std::max(reduction, 1), 1);
}

PixelSize linearSizeOf(const RawMosaic& mosaic, const LinearDevelopSettings& settings)
{
    return {reducedSide(mosaic.width(), settings.reduction), reducedSide(mosaic.height(), settings.reduction)};
}

void developLinear(const RawMosaic& mosaic, const LinearDevelopSettings& settings, Texture& target)
{
    // The extra parentheses keep the commas within the braces from splitting the macro's
    // arguments.
    Q_ASSERT_X((PixelSize{target.width(), target.height()} == linearSizeOf(mosaic, settings)), "developLinear",
               "the target must have the linear image's size");
    if (settings.reduction == 1)
        detail::demosaicFullSize(mosaic, settings, target);
    else
        detail::developReduced(mosaic, settings, target);
}

} // namespace pipeline
