#pragma once

#include "pipeline/engine/Image.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pipeline {

/// An image over one byte of coverage per pixel: value v reads as (v/255, v/255, v/255, 1).
/// `bytes` holds `height` rows of `width` bytes, the TOP row first (the brush rasters' storage
/// order); the extent is (0, 0, width, height). Null when the buffer is too small.
Image coverageImage(std::shared_ptr<const std::vector<std::uint8_t>> bytes, int width, int height);

} // namespace pipeline
