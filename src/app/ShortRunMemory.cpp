#include "app/ShortRunMemory.h"

#include "platform/PixelMemory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace app {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
/// Above a 24 MP RAW render's peak (about 250 MiB resident) and below the trim threshold, so
/// that the heap never shrinks or grows past the advised range. Only what is touched is used.
constexpr std::size_t kHeapReserve = std::size_t{768} << 20;
constexpr int kTrimThreshold = 1 << 30;

} // namespace

bool tunablesDecideHugePages(const char* tunables)
{
    return tunables && std::string_view(tunables).find("glibc.malloc.hugetlb") != std::string_view::npos;
}

void backHeapWithHugePages()
{
    if (tunablesDecideHugePages(std::getenv("GLIBC_TUNABLES")))
        return;
    // No block mapped on its own (the RAW decoder's buffer is one) and no per-thread heaps:
    // their fresh pages would fault one by one.
    ::mallopt(M_MMAP_MAX, 0);
    ::mallopt(M_ARENA_MAX, 1);
    ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    void* const before = ::sbrk(0);
    void* const reserve = std::malloc(kHeapReserve);
    void* const after = ::sbrk(0);
    std::free(reserve); // stays as the heap's free top: below the trim threshold
    if (!reserve || before == reinterpret_cast<void*>(-1) || after <= before)
        return; // the heap could not grow in place; the allocator goes on as it was
    const auto from = (reinterpret_cast<std::uintptr_t>(before) + kHugePage - 1) & ~(kHugePage - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(after) & ~(kHugePage - 1);
    // Advice only: where huge pages are off the heap works with small ones.
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void keepFreedMemoryForReuse()
{
    // The renderer's own set-up first, so that it cannot undo the larger trim threshold later.
    platform::keepRenderBuffersInHeap();
    ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

} // namespace app
