#pragma once

#include "pipeline/engine/Image.h"

namespace pipeline {

// Two-image compositing filters on premultiplied pixels. Both are colour kernels over the union
// of the two extents; outside an image's extent its pixels are transparent.

/// A cross-fade: source·(1 − t) + target·t per channel, t clamped into [0, 1]. t = 0 gives the
/// source, t = 1 the target (as images, unchanged).
Image dissolved(const Image& source, const Image& target, float t);

/// `front` over `back` (premultiplied source-over); null when either is null.
Image sourceOver(const Image& front, const Image& back);
/// Every channel (alpha included) times `factor`: the image faded towards transparent.
Image faded(const Image& image, float factor);
/// The larger of the two values, channel by channel (alpha included).
Image maximumComposited(const Image& image, const Image& background);

} // namespace pipeline
