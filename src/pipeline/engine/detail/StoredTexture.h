#pragma once

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/Texture.h"

namespace pipeline::detail {

/// The texture a node shows unchanged when it is an image straight over a texture (pixel (x, y)
/// is the texture's), else null.
const Texture* storedTexture(const ImageNode& node);

} // namespace pipeline::detail
