/*
 * Hands out image buffers from the heap or from mappings of their own, depending on size, and
 * counts the bytes in use. The size travels in the deleter, which uses it to pick the matching
 * release and to lower the count.
 */
#include "platform/PixelMemory.h"

#include "platform/LivePixelMemory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <atomic>
#include <new>

namespace platform {

namespace {

constexpr std::size_t kMappedFrom = std::size_t{4} << 20;

// Allocation and release both ask this with the same byte count; a different answer would give a
// block back the wrong way.
bool isMapped(std::size_t bytes) { return bytes >= kMappedFrom; }

// Relaxed order is enough for the updates, as no other data is published through this count.
std::atomic<std::size_t> g_liveBytes{0};

} // namespace

void PixelMemoryRelease::operator()(std::byte* block) const
{
    if (!block)
        return;
    g_liveBytes.fetch_sub(bytes, std::memory_order_relaxed);
    if (isMapped(bytes))
        ::munmap(block, bytes);
    else
        ::operator delete[](block, std::align_val_t{64});
}

PixelMemory allocatePixelMemory(std::size_t bytes)
{
    std::byte* block = nullptr;
    if (!isMapped(bytes)) {
        block = static_cast<std::byte*>(::operator new[](bytes, std::align_val_t{64}));
    } else {
        void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        // Advice only: where huge pages are off or unavailable the mapping works with small ones.
        ::madvise(mapped, bytes, MADV_HUGEPAGE);
        block = static_cast<std::byte*>(mapped);
    }
    // Counted only once the block exists, so an allocation that throws leaves the total unchanged.
    g_liveBytes.fetch_add(bytes, std::memory_order_relaxed);
    return PixelMemory(block, {bytes});
}

std::size_t livePixelBytes() { return g_liveBytes.load(std::memory_order_relaxed); }

void keepRenderBuffersInHeap()
{
    static const bool configured = [] {
        constexpr int kMapThreshold = 32 << 20; // the largest the allocator accepts
        constexpr int kTrimThreshold = 64 << 20;
        constexpr int kHeaps = 4;
        ::mallopt(M_MMAP_THRESHOLD, kMapThreshold);
        ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
        ::mallopt(M_ARENA_MAX, kHeaps);
        return true;
    }();
    (void)configured;
}

} // namespace platform
