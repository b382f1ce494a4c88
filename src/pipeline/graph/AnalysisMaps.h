#pragma once

#include "pipeline/engine/Image.h"
#include "pipeline/graph/ToneMaps.h"

namespace pipeline {

// Guides and map placement shared by the filter graph, the photo analysis and the RAW tone
// analysis. Every function only builds a lazy image; all are stateless and any-thread.

/// `image` with its edge pixels repeated outwards, box-blurred with `radius` (see
/// Image::boxBlurred for the radius rule), cropped to `rect`.
Image boxBlur(const Image& image, double radius, const Rect& rect);

/// A map placed onto `rect`: clamped to its extent, each axis scaled on its own so that the map
/// covers exactly `rect`, then cropped to it. Maps are computed small and used at any size.
Image placeAnalysisMap(const Image& map, const Rect& rect);

/// `image` Lanczos-scaled to 256 pixels on its long side (small images are enlarged), and the
/// scale used.
struct ScaledImage {
    Image image;
    double scale = 1;
};
ScaledImage analysisDownscale(const Image& image);

/// The guided-filter guide of a display-referred image over its extent: log luminance blurred
/// with radius 12, turned into slope and offset (eps 0.12), blurred again.
Image bitmapGuide(const Image& image);

/// Tone maps for a photo without analysis: a bitmap guide computed at 256 pixels and scaled up
/// to the image, no haze (airlight 1), no scene guide, no endpoints.
ToneMaps bitmapToneMaps(const Image& image);

/// `image` moved to the origin and resampled to exactly W × H, W and H being its sides scaled
/// to `longEdge` on the long side (never enlarged, never below 1, halves rounded away from 0).
Image downscaleToLongEdge(const Image& image, double longEdge);

/// A two-scale guided filter of log luminance at 512 pixels on the long side, for the shadows
/// and highlights gain: red = coarse slope, green = coarse offset, blue = mid-scale detail.
Image computeRawGuide(const Image& image);

} // namespace pipeline
