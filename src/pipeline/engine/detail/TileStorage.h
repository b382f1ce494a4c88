#pragma once

#include "pipeline/engine/Rgba.h"

#include <cstddef>
#include <memory>

namespace pipeline::detail {

/// The pixel memory behind a tile, allocated without a fill: a render writes every pixel of its
/// tiles before reading them, and zero-filling megabytes per tile is wasted work. Buffers come
/// straight from the allocator, which already recycles freed tiles without touching the kernel
/// (a thread-local pool of our own measured no better and kept more memory).
///
/// Move-only; owned by one tile; any thread.
class TileStorage {
public:
    TileStorage() = default;
    /// Room for `count` pixels, unset.
    explicit TileStorage(std::size_t count)
        // Rgba is an aggregate of floats: the allocation itself begins the pixels' lifetimes.
        : m_pixels(count == 0 ? nullptr : static_cast<Rgba*>(::operator new(count * sizeof(Rgba))))
    {
    }

    Rgba* data() { return m_pixels.get(); }
    const Rgba* data() const { return m_pixels.get(); }

private:
    struct Free {
        void operator()(Rgba* pixels) const { ::operator delete(pixels); }
    };
    std::unique_ptr<Rgba, Free> m_pixels;
};

} // namespace pipeline::detail
