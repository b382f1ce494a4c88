#pragma once

#include "pipeline/engine/Rect.h"
#include "pipeline/engine/Rgba.h"
#include "pipeline/engine/detail/TileStorage.h"

#include <algorithm>
#include <cstddef>

namespace pipeline {

/// A scratch block of float RGBA pixels covering one pixel rectangle of image space: what a
/// neighbourhood node reads its inputs from and writes its output into during one render.
/// Row 0 of the storage is the rectangle's bottom row. Tiles made by the constructor are
/// transparent black; tiles made `forOverwrite` start with unset pixels, for a writer that
/// fills every one before anything reads them (the render engine's own tiles).
///
/// Owned by the render that made it; never shared between threads while being written.
class Tile {
public:
    Tile() = default;
    explicit Tile(const IntRect& region)
        : Tile(region, Unset{})
    {
        std::fill_n(m_pixels.data(), static_cast<std::size_t>(region.pixelCount()), Rgba{});
    }

    static Tile forOverwrite(const IntRect& region) { return Tile(region, Unset{}); }

    const IntRect& region() const { return m_region; }
    int width() const { return m_region.width; }
    int height() const { return m_region.height; }

    /// Row `y` in image coordinates (region().y … region().top() − 1); width() pixels follow.
    Rgba* row(int y) { return m_pixels.data() + offset(y); }
    const Rgba* row(int y) const { return m_pixels.data() + offset(y); }

    /// The pixel at image position (x, y), which must lie inside the region.
    const Rgba& at(int x, int y) const { return row(y)[x - m_region.x]; }
    Rgba& at(int x, int y) { return row(y)[x - m_region.x]; }

private:
    struct Unset {};
    Tile(const IntRect& region, Unset)
        : m_region(region)
        , m_pixels(static_cast<std::size_t>(region.pixelCount()))
    {
    }

    std::size_t offset(int y) const
    {
        return static_cast<std::size_t>(y - m_region.y) * static_cast<std::size_t>(m_region.width);
    }

    IntRect m_region;
    detail::TileStorage m_pixels;
};

} // namespace pipeline
