#pragma once

#include <cstddef>
#include <memory>

namespace platform {

/// Memory for image-sized buffers. Blocks of 4 MiB and more are mapped on their own and ask the
/// kernel for transparent huge pages: the first touch of fresh memory otherwise faults once per
/// 4 KiB page, and on virtual machines those faults cost more than decoding a photo into the
/// buffer (measured: 130 ms against 2 ms for 36 MiB). Smaller blocks come from the heap. The
/// contents start unset.
struct PixelMemoryRelease {
    std::size_t bytes = 0;
    void operator()(std::byte* block) const;
};

using PixelMemory = std::unique_ptr<std::byte[], PixelMemoryRelease>;

/// `bytes` of unset memory aligned for any pixel type; throws std::bad_alloc when none is left.
PixelMemory allocatePixelMemory(std::size_t bytes);

} // namespace platform
