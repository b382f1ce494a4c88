#pragma once

#include "pipeline/io/ImageProbe.h"

#include <cstdint>
#include <optional>

namespace pipeline {

/// Working memory that rendering an image of this oriented size is expected to take:
/// max(width, 1) × max(height, 1) × 48 bytes (the source, the developed base and scratch tiles,
/// each 16 bytes a pixel in float), computed in doubles, capped at 2^61 and truncated. An
/// unknown size is taken as a 6000 × 4000 photo: 1 152 000 000 bytes. The render gate admits
/// background work by it.
std::int64_t estimatedWorkBytes(const std::optional<io::PixelSize>& size);

} // namespace pipeline
