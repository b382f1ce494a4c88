#include "platform/PixelMemory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <new>

namespace platform {

namespace {

constexpr std::size_t kMappedFrom = std::size_t{4} << 20;

bool isMapped(std::size_t bytes) { return bytes >= kMappedFrom; }

} // namespace

void PixelMemoryRelease::operator()(std::byte* block) const
{
    if (!block)
        return;
    if (isMapped(bytes))
        ::munmap(block, bytes);
    else
        ::operator delete[](block, std::align_val_t{64});
}

PixelMemory allocatePixelMemory(std::size_t bytes)
{
    if (!isMapped(bytes))
        return PixelMemory(static_cast<std::byte*>(::operator new[](bytes, std::align_val_t{64})), {bytes});
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    // Advice only: where huge pages are off or unavailable the mapping works with small ones.
    ::madvise(block, bytes, MADV_HUGEPAGE);
    return PixelMemory(static_cast<std::byte*>(block), {bytes});
}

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
