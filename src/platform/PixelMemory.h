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

/// Sets the C library's allocator up for the buffers a render makes and frees by the dozen
/// (tiles, bands, spans): blocks below 32 MiB come from its heaps and are reused, and a heap keeps
/// up to 64 MiB free at its top. Left to itself the allocator maps and unmaps each block of
/// 128 KiB and more separately, a page fault per 4 KiB on every render, until some large free
/// happens to raise its threshold (measured: a Lanczos pass six times slower). The heaps are
/// four, shared by all threads: one per thread (the default) lets each keep its own 64 MiB of
/// freed blocks, and eight thumbnail decodes on as many workers then held 558 MiB resident at
/// their peak instead of 294. Once per process; later calls do nothing. Render contexts and the
/// thumbnail loader call it when they are made, before their workers allocate.
void keepRenderBuffersInHeap();

} // namespace platform
