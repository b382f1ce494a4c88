#pragma once

#include "pipeline/engine/Texture.h"

#include <cstddef>

namespace pipeline::io::detail {

/// Stores `count` floats as half floats. Uses the CPU's conversion instructions (F16C) where
/// present: the compiler's portable _Float16 conversion is a library call per value, which
/// would dominate the decode of a large photo.
void storeHalves(const float* values, Half* out, std::size_t count);

} // namespace pipeline::io::detail

namespace pipeline::io::detail {

/// Stores one RGBA pixel (4 floats) as halves.
void storeHalfPixel(const float* rgba, Half* out);

} // namespace pipeline::io::detail
