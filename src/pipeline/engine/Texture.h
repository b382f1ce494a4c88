#pragma once

#include "pipeline/engine/Rgba.h"
#include "platform/PixelMemory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pipeline {

/// The working storage format: 16-bit float, the precision of kept textures between stages.
using Half = _Float16;

/// A width × height buffer of half-float RGBA pixels, premultiplied, in extended linear sRGB
/// (the working format). Row 0 is the bottom row, matching the engine's y-up coordinates; each
/// row holds 4 × width values, tightly packed.
///
/// Thread safety: no internal locking. A texture being written by a render must not be read
/// until the work that writes it has completed (see the command queue's ordering rules).
class Texture {
public:
    /// A texture of width × height pixels, all zero (transparent black). Negative sides count
    /// as 0; a texture with a zero side holds no pixels (renders into it do nothing).
    Texture(int width, int height);

    static std::shared_ptr<Texture> make(int width, int height)
    {
        return std::make_shared<Texture>(width, height);
    }

    /// A texture whose pixels are left unset, for a writer that fills every one of them (a
    /// decoder, a whole-texture render). Skipping the zero fill lets the writer's own threads
    /// touch the fresh memory first, which on large photos costs more than the fill itself.
    static std::shared_ptr<Texture> makeUninitialized(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    std::size_t byteCount() const { return m_count * sizeof(Half); }
    bool isEmpty() const { return m_count == 0; }

    /// One pixel, converted to float; (x, y) must lie inside. For tests and probes, not loops.
    Rgba pixel(int x, int y) const;
    void setPixel(int x, int y, const Rgba& value);

    /// The first value of row `y` (0 = bottom); 4 × width values follow.
    Half* row(int y) { return pixels() + static_cast<std::size_t>(y) * rowLength(); }
    const Half* row(int y) const { return pixels() + static_cast<std::size_t>(y) * rowLength(); }

private:
    struct Unset {};
    Texture(int width, int height, Unset);

    std::size_t rowLength() const { return static_cast<std::size_t>(m_width) * 4; }
    Half* pixels() const { return reinterpret_cast<Half*>(m_memory.get()); }

    int m_width;
    int m_height;
    std::size_t m_count;
    platform::PixelMemory m_memory;
};

} // namespace pipeline
