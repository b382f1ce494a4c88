#pragma once

#include "support/DngWriter.h"

#include <cmath>
#include <filesystem>

namespace bench_common {

/// The RAW benches' scene at (x, y) of 6000 × 4000: smooth gradients with a grid of coloured
/// patches, so demosaic and colour work see real edges.
inline testing_support::SceneColour patchedGradient(int x, int y)
{
    const double gx = x / 6000.0;
    const double gy = y / 4000.0;
    const bool patch = (x / 500 + y / 500) % 3 == 0;
    return patch ? testing_support::SceneColour{0.5 * gx, 0.3 * gy, 0.2 + 0.1 * std::sin(x * 0.01)}
                 : testing_support::SceneColour{0.05 + gx, 0.05 + gy, 0.1};
}

/// Writes the RAW benches' 24 MP (6000 × 4000) Bayer DNG of `patchedGradient` to `path`, lit
/// at 4300 K.
inline void writePatchedGradientDng(const std::filesystem::path& path)
{
    testing_support::DngSpec spec;
    spec.width = 6000;
    spec.height = 4000;
    spec.illuminantKelvin = 4300;
    spec.scene = patchedGradient;
    testing_support::writeBayerDng(path, spec);
}

} // namespace bench_common
