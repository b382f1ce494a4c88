#pragma once

#include "pipeline/engine/Image.h"

#include <optional>

namespace pipeline::detail {

/// A Lanczos resampling moved by (dx, dy) output pixels as one resampling: its filters are
/// centred where the moved pixels fall, instead of a bilinear pass over its output (which
/// would cost a second pass over every pixel and blur the result). Nothing when `image` is
/// not a Lanczos resampling.
std::optional<Image> translatedLanczos(const Image& image, double dx, double dy);

} // namespace pipeline::detail
