#pragma once

#include "pipeline/engine/Texture.h"
#include "pipeline/io/StoredImage.h"

#include <memory>
#include <string>

namespace pipeline::io {

/// The upright size of `image` after an integer reduction: ceil(stored size / factor), with
/// width and height exchanged for the quarter-turn orientations.
void uprightReducedSize(const StoredImage& image, int reductionFactor, int& width, int& height);

/// Converts stored samples to the working format: colour to extended linear sRGB (see
/// LinearRowConverter), alpha premultiplied, the orientation applied, rows flipped so that row 0
/// is the bottom of the upright image, and each reductionFactor × reductionFactor block averaged
/// in linear light (1 keeps every pixel). Rows run in parallel (oneTBB). Throws std::bad_alloc
/// only; `note` receives the converter's remark about an unused colour profile.
std::shared_ptr<Texture> writeTexture(const StoredImage& image, int reductionFactor, std::string* note = nullptr);

} // namespace pipeline::io
