/*
 * Converts an 8-bit bitmap to a float image in linear light, flipping its rows on the way.
 */
#include "canvas/StandInImage.h"

#include "pipeline/engine/ColorFilters.h"

#include <memory>
#include <vector>

namespace canvas {

pipeline::Image standInImage(const QImage& bitmap)
{
    if (bitmap.isNull())
        return {};
    const QImage rgba = bitmap.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const int width = rgba.width();
    const int height = rgba.height();
    // Widened before multiplying, so a large bitmap cannot overflow `int`.
    auto pixels = std::make_shared<std::vector<pipeline::Rgba>>(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        const uchar* line = rgba.constScanLine(height - 1 - row);
        pipeline::Rgba* out = pixels->data() + static_cast<std::size_t>(row) * width;
        for (int x = 0; x < width; ++x) {
            const uchar* p = line + 4 * x;
            // Maps 0 to 255 onto 0 to 1; colours are still sRGB-encoded and premultiplied here.
            out[x] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
        }
    }
    return pipeline::sRGBToLinear(pipeline::Image::fromPixels(std::move(pixels), width, height));
}

} // namespace canvas
