#pragma once

#include "core/Rect.h"
#include "pipeline/engine/Image.h"

namespace pipeline {

/// Where a crop and straighten was decided: `rect` in pixels of an imageWidth × imageHeight
/// image, rotated by `angle` (radians, counter-clockwise) about that image's centre. `unclamped`
/// is set only by the canvas while the crop is being edited: then the rotated image's corners
/// stay transparent instead of repeating its edges.
struct CropGeometry {
    double imageWidth = 0;
    double imageHeight = 0;
    double angle = 0;
    core::Rect rect;
    bool unclamped = false;
};

/// `image` (at any resolution of the image the geometry was made for) straightened and cropped:
/// with k = image width / imageWidth, rotated by the angle about (k·W/2, k·H/2), moved so that
/// the crop rectangle scaled by k starts at (0, 0), and cropped to (0, 0, k·rect width,
/// k·rect height), rounded to whole pixels as `core::cropPixelSize` does when k ≥ 0.999.
/// Straightening first clamps the image to its extent unless `unclamped`. Unchanged when the
/// angle is 0 and the rectangle is the whole W × H image, or when W ≤ 0. One resampling in all:
/// rotation and move are one map.
Image applyCropGeometry(const Image& image, const CropGeometry& geometry);

} // namespace pipeline
