/*
 * Rotates an image about its centre and cuts out the crop, leaving the result's corner at the
 * origin. The geometry is scaled to the image's actual width, so one geometry fits any rendering
 * size.
 */
#include "pipeline/engine/CropGeometry.h"

#include "core/CropGeometry.h"

#include <cmath>

namespace pipeline {

namespace {

bool isWholeImage(const CropGeometry& g)
{
    return g.rect == core::Rect{0, 0, g.imageWidth, g.imageHeight};
}

} // namespace

Image applyCropGeometry(const Image& image, const CropGeometry& g)
{
    if (image.isNull() || !(g.imageWidth > 0) || (g.angle == 0 && isWholeImage(g))) {
        return image;
    }
    // For a geometry 6000 wide and an image 1500 wide, k is 0.25 and a crop x of 1000 becomes 250.
    const double k = image.extent().width / g.imageWidth;
    const double cx = k * g.imageWidth / 2;
    const double cy = k * g.imageHeight / 2;
    // The centre moves to the origin, the rotation happens there, and the way back also subtracts
    // the crop's corner.
    const AffineTransform place = AffineTransform::translation(-cx, -cy)
                                      .then(AffineTransform::rotation(g.angle))
                                      .then(AffineTransform::translation(cx - k * g.rect.x, cy - k * g.rect.y));
    // Rotation can bring areas outside the image into the crop; clamping fills them with edge
    // pixels.
    const Image source = (g.angle != 0 && !g.unclamped) ? image.clampedToExtent() : image;
    Rect crop{0, 0, k * g.rect.width, k * g.rect.height};
    if (k >= 0.999) {
        // The size the grid's caption shows for this crop, to the pixel.
        const core::CropPixels whole = core::cropPixelSize({0, 0, crop.width, crop.height});
        crop = Rect{0, 0, static_cast<double>(whole.width), static_cast<double>(whole.height)};
    }
    return source.transformed(place).cropped(crop);
}

} // namespace pipeline
