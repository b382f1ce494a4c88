#pragma once

#include "pipeline/engine/Image.h"

namespace pipeline {

// Resamplings of a photo that keep its edges flat. A resampling filter near an edge also reads
// beyond it; left alone those pixels are transparent, so an enlarged photo fades into whatever
// lies behind it over one source pixel (all of a 1 × 1 photo) and a reduced one gets a
// half-transparent rim. Here the filter reads the photo's own edge pixels instead (clamp to
// extent), and the result is cut back to where the photo's extent lands, every pixel it touches
// kept whole. Every resampling of a photo for display goes through these.

namespace detail {

/// `resampled` (a resampling of `image` clamped to its extent) cut back to `image`'s extent
/// moved through `transform`. An image without edges (a clamped or generated one) has nothing
/// to cut.
inline Image cutToPlace(const Image& image, const Image& resampled, const AffineTransform& transform)
{
    if (resampled.isNull() || image.extent().isInfinite())
        return resampled;
    return resampled.cropped(transform.mapBounds(image.extent()));
}

} // namespace detail

/// `image` moved through `transform`, sampled bilinearly; null for a singular transform.
inline Image transformedFlat(const Image& image, const AffineTransform& transform)
{
    if (image.isNull() || transform.isIntegralTranslation())
        return image.transformed(transform); // nothing resampled
    return detail::cutToPlace(image, image.clampedToExtent().transformed(transform), transform);
}

/// `image` scaled with Lanczos (as `Image::lanczosScaled`), then moved through `then` (a
/// translation keeps to the one Lanczos resampling).
inline Image lanczosScaledFlat(const Image& image, double scale, double aspectRatio = 1.0,
                               LanczosLobes lobes = LanczosLobes::three, const AffineTransform& then = {})
{
    if (image.isNull())
        return image;
    const Image scaled = image.clampedToExtent().lanczosScaled(scale, aspectRatio, lobes);
    if (scaled.isNull())
        return scaled;
    return detail::cutToPlace(image, scaled.transformed(then),
                              AffineTransform::scale(scale * aspectRatio, scale).then(then));
}

} // namespace pipeline
