/*
 * Decides which compiled form of a span loop runs. The CPU is probed once and the answer cached;
 * each query then combines it with a process-wide cap that may change at any time.
 */
#include "pipeline/engine/detail/SpanVariants.h"

#include <atomic>

namespace pipeline::detail {

namespace {

std::atomic<SpanVariant> variantCap{SpanVariant::avx512};

SpanVariant bestSupported()
{
    static const SpanVariant best = [] {
        // Tried from the most capable down, so the first hit is the best.
        for (const SpanVariant variant : {SpanVariant::avx512, SpanVariant::avx2}) {
            if (cpuSupports(variant))
                return variant;
        }
        return SpanVariant::baseline;
    }();
    return best;
}

} // namespace

bool cpuSupports(SpanVariant variant)
{
#if defined(__x86_64__)
    // The C runtime's answers include the system's support for the wider registers.
    __builtin_cpu_init();
    switch (variant) {
    case SpanVariant::avx512:
        // AVX2 and FMA count too, because the AVX-512 wrapper is compiled with them enabled.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
               cpuSupports(SpanVariant::avx2);
    case SpanVariant::avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case SpanVariant::baseline:
        return true;
    }
    return false;
#else
    return variant == SpanVariant::baseline;
#endif
}

SpanVariant activeSpanVariant()
{
    // A larger enumerator is a less capable variant.
    const SpanVariant cap = variantCap.load(std::memory_order_relaxed);
    const SpanVariant best = bestSupported();
    // The larger value wins: an avx2 cap (1) on an AVX-512 CPU (0) gives avx2, while an avx512 cap
    // on an AVX2 CPU still gives avx2.
    return cap > best ? cap : best;
}

void capSpanVariants(SpanVariant cap) { variantCap.store(cap, std::memory_order_relaxed); }

} // namespace pipeline::detail
