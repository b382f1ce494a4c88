#include "browser/ThumbnailBucket.h"

#include "pipeline/thumbnails/Thumb.h"

namespace browser {

double thumbnailBucket(double pixels)
{
    for (const int size : pipeline::kThumbnailSizes)
        if (size >= pixels)
            return size;
    return pipeline::kThumbnailMaxSize;
}

double gridThumbnailPixels(double itemWidthPoints, double devicePixelRatio)
{
    return thumbnailBucket(itemWidthPoints * devicePixelRatio);
}

} // namespace browser
