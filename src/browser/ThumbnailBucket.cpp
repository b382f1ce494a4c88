/*
 * Maps a wanted pixel width to the fixed thumbnail sizes, by rounding up or by ranking them by
 * distance.
 */
#include "browser/ThumbnailBucket.h"

#include "pipeline/thumbnails/Thumb.h"

#include <algorithm>
#include <cmath>

namespace browser {

double thumbnailBucket(double pixels)
{
    // The first match is the smallest because the sizes ascend: 200 gives 320.
    for (const int size : pipeline::kThumbnailSizes)
        if (size >= pixels)
            return size;
    return pipeline::kThumbnailMaxSize;
}

std::array<double, 4> bucketsNearest(double pixels)
{
    std::array<double, 4> sizes{};
    std::ranges::copy(pipeline::kThumbnailSizes, sizes.begin());
    // Stability settles ties: at 400, both 320 and 480 are 80 away, and 320 stays first.
    std::ranges::stable_sort(sizes, {}, [pixels](double size) { return std::abs(size - pixels); });
    return sizes;
}

double gridThumbnailPixels(double itemWidthPoints, double devicePixelRatio)
{
    return thumbnailBucket(itemWidthPoints * devicePixelRatio);
}

} // namespace browser
