#pragma once

#include "support/DngWriter.h"

#include <cmath>
#include <filesystem>

namespace bench_common {

/// Writes the RAW benches' 24 MP (6000 × 4000) Bayer DNG to `path`, lit at 4300 K: smooth
/// gradients with a grid of coloured patches, so demosaic and colour work see real edges.
inline void writePatchedGradientDng(const std::filesystem::path& path)
{
    testing_support::DngSpec spec;
    spec.width = 6000;
    spec.height = 4000;
    spec.illuminantKelvin = 4300;
    spec.scene = [](int x, int y) {
        const double gx = x / 6000.0;
        const double gy = y / 4000.0;
        const bool patch = (x / 500 + y / 500) % 3 == 0;
        return patch ? testing_support::SceneColour{0.5 * gx, 0.3 * gy, 0.2 + 0.1 * std::sin(x * 0.01)}
                     : testing_support::SceneColour{0.05 + gx, 0.05 + gy, 0.1};
    };
    testing_support::writeBayerDng(path, spec);
}

} // namespace bench_common
