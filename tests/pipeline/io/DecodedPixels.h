#pragma once

#include "pipeline/engine/Texture.h"

#include <array>

namespace pipeline::io::fixtures {

/// The pixel at column `x`, row `yFromTop` counted from the picture's top, of a texture whose
/// rows run bottom to top.
inline std::array<float, 4> pixelFromTop(const Texture& texture, int x, int yFromTop)
{
    const Half* p = texture.row(texture.height() - 1 - yFromTop) + 4 * x;
    return {float(p[0]), float(p[1]), float(p[2]), float(p[3])};
}

} // namespace pipeline::io::fixtures
