#pragma once

#include "export/RenderedPhoto.h"

#include <QRect>

#include <cstdint>

namespace export_test {

/// An opaque photo of one colour (16-bit codes).
inline exporting::RenderedPhoto solidPhoto(int width, int height, std::uint16_t r, std::uint16_t g, std::uint16_t b,
                                           exporting::OutputSpace space = exporting::OutputSpace::sRGB)
{
    auto photo = *exporting::RenderedPhoto::make(width, height, space);
    for (int y = 0; y < height; ++y) {
        auto row = photo.row(y);
        for (int x = 0; x < width; ++x) {
            row[4 * x] = r;
            row[4 * x + 1] = g;
            row[4 * x + 2] = b;
            row[4 * x + 3] = 65535;
        }
    }
    return photo;
}

/// A smooth diagonal gradient using the full 16-bit range, so 8-bit rounding would show.
inline exporting::RenderedPhoto gradientPhoto(int width, int height)
{
    auto photo = *exporting::RenderedPhoto::make(width, height, exporting::OutputSpace::sRGB);
    for (int y = 0; y < height; ++y) {
        auto row = photo.row(y);
        for (int x = 0; x < width; ++x) {
            row[4 * x] = std::uint16_t(65535.0 * x / std::max(1, width - 1));
            row[4 * x + 1] = std::uint16_t(65535.0 * y / std::max(1, height - 1));
            row[4 * x + 2] = std::uint16_t(12345 + (x * 7 + y * 13) % 1000);
            row[4 * x + 3] = 65535;
        }
    }
    return photo;
}

/// The smallest rectangle holding every pixel whose red differs from `background`'s red.
inline QRect paintedBounds(const exporting::RenderedPhoto& photo, std::uint16_t backgroundRed)
{
    QRect bounds;
    for (int y = 0; y < photo.height(); ++y) {
        const auto row = photo.row(y);
        for (int x = 0; x < photo.width(); ++x) {
            if (row[4 * x] != backgroundRed)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

} // namespace export_test
