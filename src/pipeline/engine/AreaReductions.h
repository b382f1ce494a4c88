#pragma once

#include "pipeline/engine/Image.h"

namespace pipeline {

// Reductions of an area of an image to a few pixels. The area is read whole when the result is
// rendered (in parallel tiles when it is large); pixels of the area outside the image's extent
// count as transparent. The area is rounded out to whole pixels; areas of more than 2^26 pixels
// (8192 × 8192) give a null image.

/// A binCount × 1 image at (0, 0): pixel i holds, per channel (r, g, b and a separately), the
/// share of the area's pixels whose value falls into bin i, times `scale`. Values are binned as
/// floor(v × binCount), below 0 into the first bin and from 1 up into the last; NaN into the
/// first. With scale 1 each channel's bins add up to 1. Null for an empty area, a bin count
/// outside 1 … 2048, or a scale that is not finite.
Image areaHistogram(const Image& image, const Rect& area, int binCount, float scale);

/// A 1 × 1 image at (0, 0) holding the mean RGBA of the area. Null for an empty area.
Image areaAverage(const Image& image, const Rect& area);

} // namespace pipeline
