#pragma once

namespace browser {

/// The smallest thumbnail size (192, 320, 480, 640 pixels) at least `pixels`, or 640 beyond it,
/// so that only those four sizes are ever rendered and cached.
double thumbnailBucket(double pixels);

/// The pixels a grid item asks for: its width times the screen's device pixel ratio, bucketed.
double gridThumbnailPixels(double itemWidthPoints, double devicePixelRatio);

} // namespace browser
