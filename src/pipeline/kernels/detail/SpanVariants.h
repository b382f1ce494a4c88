#pragma once

// Span loops compiled twice: once for the x86-64 baseline and once for AVX2 with FMA, chosen at
// run time. A kernel's span body is a static function in its own .cpp; `runSpanVariant` calls it
// through one of two flattening wrappers, so the whole body (with every inline helper it calls)
// is compiled into each wrapper for that wrapper's instruction set. Nothing compiled for AVX2
// leaks out as a shared inline function, so a CPU without AVX2 never meets an AVX2 instruction.
//
// The body must be a function with internal linkage; its loops carry `#pragma omp simd`.

namespace pipeline::kernels::detail {

/// Whether span loops run their AVX2 + FMA variant: the CPU has both (checked once) and the
/// baseline is not forced.
bool cpuHasAvx2Fma();

/// Makes every span loop run its baseline variant (tests compare both variants on one machine).
void forceBaselineSpans(bool force);

#if defined(__x86_64__)

template <auto Body, class... Args>
[[gnu::target("avx2,fma"), gnu::flatten]] void spanVariantAvx2(Args... args)
{
    Body(args...);
}

template <auto Body, class... Args>
[[gnu::flatten]] void spanVariantBaseline(Args... args)
{
    Body(args...);
}

template <auto Body, class... Args>
void runSpanVariant(Args... args)
{
    if (cpuHasAvx2Fma())
        spanVariantAvx2<Body>(args...);
    else
        spanVariantBaseline<Body>(args...);
}

#else

template <auto Body, class... Args>
void runSpanVariant(Args... args)
{
    Body(args...);
}

#endif

} // namespace pipeline::kernels::detail
