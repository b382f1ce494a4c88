#pragma once

#include "pipeline/engine/Image.h"

namespace pipeline::detail {

/// `image` moved by whole pixels: an exact copy, computed span by span.
Image shiftedByWholePixels(const Image& image, int dx, int dy);

} // namespace pipeline::detail
