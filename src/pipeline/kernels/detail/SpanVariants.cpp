/*
 * Picks the variant `runSpanVariant` calls from a cached CPU probe and a flag read afresh each
 * time, so a span already dispatched keeps its variant.
 */
#include "pipeline/kernels/detail/SpanVariants.h"

#include <atomic>

namespace pipeline::kernels::detail {

namespace {
// Relaxed accesses suffice: the flag publishes no other data.
std::atomic<bool> baselineForced{false};
}

bool cpuHasAvx2Fma()
{
#if defined(__x86_64__)
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return supported && !baselineForced.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

void forceBaselineSpans(bool force) { baselineForced.store(force, std::memory_order_relaxed); }

} // namespace pipeline::kernels::detail
