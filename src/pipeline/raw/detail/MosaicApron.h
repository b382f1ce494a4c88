#pragma once

#include "pipeline/raw/LinearDevelopment.h"

#include <algorithm>
#include <cstdint>

namespace pipeline::detail {

/// Index i mirrored into [0, n) about the first and last element, keeping its parity, so that
/// a photosite outside the image reads one of the same filter colour. Aprons deeper than the
/// image fall back to the first two photosites.
inline int mirrored(int i, int n)
{
    if (i < 0)
        i = -i;
    if (i >= n)
        i = 2 * (n - 1) - i;
    return i >= 0 && i < n ? i : (i & 1);
}

/// One photosite normalised to the white level, white-balanced and clipped (see
/// LinearDevelopSettings).
inline float developedPhotosite(std::uint16_t raw, const LinearDevelopSettings& s, int cy, int cx)
{
    return std::clamp((raw - s.black[cy][cx]) * s.cellGain[cy][cx], 0.0f, s.clipLevel);
}

/// Fills `out[0, count)` with row `y` (any integer; mirrored) of the mosaic from column `x`
/// (any integer; columns outside mirrored), developed photosite by photosite.
inline void loadApronRow(const RawMosaic& mosaic, const LinearDevelopSettings& s, int y, int x, int count, float* out)
{
    const int sy = mirrored(y, mosaic.height());
    const std::uint16_t* source = mosaic.row(sy);
    const int width = mosaic.width();
    const int cy = sy & 1;
    const int inside0 = std::clamp(-x, 0, count);
    const int inside1 = std::clamp(width - x, inside0, count);
    for (int i = 0; i < inside0; ++i) {
        const int sx = mirrored(x + i, width);
        out[i] = developedPhotosite(source[sx], s, cy, sx & 1);
    }
    // Inside the image, in pairs of filter cells with their constants in registers.
    const float black[2] = {s.black[cy][0], s.black[cy][1]};
    const float gain[2] = {s.cellGain[cy][0], s.cellGain[cy][1]};
    const std::uint16_t* in = source + x;
    int i = inside0;
    if (i < inside1 && ((x + i) & 1)) {
        out[i] = developedPhotosite(in[i], s, cy, 1);
        ++i;
    }
    for (; i + 1 < inside1; i += 2) {
        out[i] = std::clamp((in[i] - black[0]) * gain[0], 0.0f, s.clipLevel);
        out[i + 1] = std::clamp((in[i + 1] - black[1]) * gain[1], 0.0f, s.clipLevel);
    }
    for (; i < count; ++i) {
        const int sx = mirrored(x + i, width);
        out[i] = developedPhotosite(source[sx], s, cy, sx & 1);
    }
}

} // namespace pipeline::detail
