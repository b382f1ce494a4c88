#pragma once

#include <array>

namespace browser {

/// The smallest thumbnail size (192, 320, 480, 640 pixels) at least `pixels`, or 640 beyond it,
/// so that only those four sizes are ever rendered and cached.
double thumbnailBucket(double pixels);

/// The pixels a grid item asks for: its width times the screen's device pixel ratio, bucketed.
double gridThumbnailPixels(double itemWidthPoints, double devicePixelRatio);

/// The four thumbnail sizes nearest `pixels` first; of two equally near, the smaller first.
std::array<double, 4> bucketsNearest(double pixels);

} // namespace browser
