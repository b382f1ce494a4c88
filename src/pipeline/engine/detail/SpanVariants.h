#pragma once

// Span loops compiled three times: for AVX-512, for AVX2 with FMA and for the x86-64 baseline,
// the most capable the CPU runs chosen at run time. A kernel's span body is a static function in
// its own .cpp; `runSpanVariant` calls it through one of three flattening wrappers, so the whole
// body (with every inline helper it calls) is compiled into each wrapper for that wrapper's
// instruction set. Nothing compiled for a wider set leaks out as a shared inline function, so a
// CPU never meets an instruction it lacks. The AVX-512 wrapper prefers whole 512-bit vectors:
// gcc otherwise keeps to 256 bits, and the wider vectors halve the instructions of the long
// branch-free maths these loops are made of.
//
// The body must be a function with internal linkage; its loops carry `#pragma omp simd`.

namespace pipeline::detail {

/// The instruction sets span loops are built for, from the most capable.
enum class SpanVariant { avx512, avx2, baseline };

/// Whether this CPU, and the system's saving of its registers, can run `variant`.
bool cpuSupports(SpanVariant variant);

/// The variant span loops run: the most capable the CPU supports, within the cap.
SpanVariant activeSpanVariant();

/// Caps the variant span loops may run (tests run every variant on one machine); capping at
/// `SpanVariant::avx512` lifts the cap. Any thread; affects every thread.
void capSpanVariants(SpanVariant cap);

#if defined(__x86_64__)

template <auto Body, class... Args>
[[gnu::target("avx512f,avx512vl,avx512bw,avx512dq,avx2,fma,prefer-vector-width=512"), gnu::flatten]] void
spanVariantAvx512(Args... args)
{
    Body(args...);
}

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

/// Calls whichever of a body's three compiled forms the CPU runs.
template <class... Args>
void dispatchSpanVariant(void (*avx512)(Args...), void (*avx2)(Args...), void (*baseline)(Args...), Args... args)
{
    switch (activeSpanVariant()) {
    case SpanVariant::avx512:
        avx512(args...);
        break;
    case SpanVariant::avx2:
        avx2(args...);
        break;
    case SpanVariant::baseline:
        baseline(args...);
        break;
    }
}

template <auto Body, class... Args>
void runSpanVariant(Args... args)
{
    dispatchSpanVariant<Args...>(&spanVariantAvx512<Body, Args...>, &spanVariantAvx2<Body, Args...>,
                                 &spanVariantBaseline<Body, Args...>, args...);
}

// Variants for bodies whose lanes must round exactly as the scalar code does (a bisection whose
// every step must fall as the per-pixel form's): contraction into fused multiply-adds is off in
// these wrappers, and IEEE arithmetic is the same in every vector width, so the wider variants
// only run more lanes of the same operations. Never inlined: inside a caller's body they would
// take its contraction.
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")

template <auto Body, class... Args>
[[gnu::target("avx512f,avx512vl,avx512bw,avx512dq,prefer-vector-width=512"), gnu::flatten, gnu::noinline]] void
exactSpanVariantAvx512(Args... args)
{
    Body(args...);
}

template <auto Body, class... Args>
[[gnu::target("avx2"), gnu::flatten, gnu::noinline]] void exactSpanVariantAvx2(Args... args)
{
    Body(args...);
}

template <auto Body, class... Args>
[[gnu::flatten, gnu::noinline]] void exactSpanVariantBaseline(Args... args)
{
    Body(args...);
}

#pragma GCC pop_options

template <auto Body, class... Args>
void runExactSpanVariant(Args... args)
{
    dispatchSpanVariant<Args...>(&exactSpanVariantAvx512<Body, Args...>, &exactSpanVariantAvx2<Body, Args...>,
                                 &exactSpanVariantBaseline<Body, Args...>, args...);
}

#else

template <auto Body, class... Args>
void runSpanVariant(Args... args)
{
    Body(args...);
}

template <auto Body, class... Args>
void runExactSpanVariant(Args... args)
{
    Body(args...);
}

#endif

} // namespace pipeline::detail
