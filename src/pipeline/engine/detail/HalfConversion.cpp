/*
 * Converts between half and float values through a table of function pointers filled on first use.
 * The vector versions work in blocks of eight and pass what is left to the portable loops, so any
 * count works, zero included, and nothing is touched beyond the end of the arrays.
 */
#include "pipeline/engine/detail/HalfConversion.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define VELLOMARINE_HAS_F16C_PATH 1
#endif

namespace pipeline::detail {

namespace {

void halfToFloatPortable(const Half* source, float* destination, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        destination[i] = static_cast<float>(source[i]);
    }
}

void floatToHalfPortable(const float* source, Half* destination, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        destination[i] = static_cast<Half>(source[i]);
    }
}

void planesToHalfPortable(const float* red, const float* green, const float* blue, Half* rgba, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        rgba[4 * i] = static_cast<Half>(red[i]);
        rgba[4 * i + 1] = static_cast<Half>(green[i]);
        rgba[4 * i + 2] = static_cast<Half>(blue[i]);
        rgba[4 * i + 3] = static_cast<Half>(1.0f);
    }
}

#ifdef VELLOMARINE_HAS_F16C_PATH

// The target attribute allows these instructions in this function alone, so it may be called only
// after `cpuHasF16c` has said yes. A count of 15 goes as one block of eight, one of four and three
// single values.
__attribute__((target("avx,f16c"))) void halfToFloatF16c(const Half* source, float* destination, std::size_t count)
{
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i halves = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        _mm256_storeu_ps(destination + i, _mm256_cvtph_ps(halves));
    }
    // Single pixels (four values) are common: turned photos are written a pixel at a time.
    for (; i + 4 <= count; i += 4) {
        // Loads just 64 bits, the four halves that are left; a full 128-bit load could read past
        // the end of the source.
        const __m128i halves = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + i));
        _mm_storeu_ps(destination + i, _mm_cvtph_ps(halves));
    }
    halfToFloatPortable(source + i, destination + i, count - i);
}

__attribute__((target("avx,f16c"))) void floatToHalfF16c(const float* source, Half* destination, std::size_t count)
{
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // The rounding mode is given in the instruction, so the result does not depend on the mode
        // the thread has set for its float arithmetic.
        const __m128i halves = _mm256_cvtps_ph(_mm256_loadu_ps(source + i), _MM_FROUND_TO_NEAREST_INT);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), halves);
    }
    for (; i + 4 <= count; i += 4) {
        const __m128i halves = _mm_cvtps_ph(_mm_loadu_ps(source + i), _MM_FROUND_TO_NEAREST_INT);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + i), halves);
    }
    floatToHalfPortable(source + i, destination + i, count - i);
}

__attribute__((target("avx,f16c"))) void planesToHalfF16c(const float* red, const float* green, const float* blue,
                                                          Half* rgba, std::size_t count)
{
    const __m128i alpha = _mm_set1_epi16(0x3C00); // 1 as a half
    std::size_t i = 0;
    // Here `i` counts pixels, so each round reads eight values per plane and writes 32 halves.
    for (; i + 8 <= count; i += 8) {
        const __m128i r = _mm256_cvtps_ph(_mm256_loadu_ps(red + i), _MM_FROUND_TO_NEAREST_INT);
        const __m128i g = _mm256_cvtps_ph(_mm256_loadu_ps(green + i), _MM_FROUND_TO_NEAREST_INT);
        const __m128i b = _mm256_cvtps_ph(_mm256_loadu_ps(blue + i), _MM_FROUND_TO_NEAREST_INT);
        // Interleaving in two steps: first pairs r0 g0 r1 g1 … and b0 1 b1 1 …, then pairs of
        // pairs, r0 g0 b0 1 r1 g1 b1 1. The four stores hold pixels 0–1, 2–3, 4–5 and 6–7 in that
        // order.
        const __m128i redGreenLow = _mm_unpacklo_epi16(r, g);
        const __m128i redGreenHigh = _mm_unpackhi_epi16(r, g);
        const __m128i blueAlphaLow = _mm_unpacklo_epi16(b, alpha);
        const __m128i blueAlphaHigh = _mm_unpackhi_epi16(b, alpha);
        auto* out = reinterpret_cast<__m128i*>(rgba + 4 * i);
        _mm_storeu_si128(out, _mm_unpacklo_epi32(redGreenLow, blueAlphaLow));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(redGreenLow, blueAlphaLow));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi32(redGreenHigh, blueAlphaHigh));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi32(redGreenHigh, blueAlphaHigh));
    }
    planesToHalfPortable(red + i, green + i, blue + i, rgba + 4 * i, count - i);
}

bool cpuHasF16c()
{
    // Fills the data `__builtin_cpu_supports` reads, which matters if a conversion is first asked
    // for before constructors have run.
    __builtin_cpu_init();
    // F16C through CPUID: clang's __builtin_cpu_supports does not know the name.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // The AVX test comes first because it also covers the operating system saving the wide
    // registers, which the F16C bit alone does not tell. `__get_cpuid` returns 0 when the CPU
    // lacks the leaf, and `ecx` is then not looked at.
    return __builtin_cpu_supports("avx") && __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_F16C) != 0;
}

#else

bool cpuHasF16c() { return false; }

#endif

// The functions and the flag are chosen as one set, so `hardware` describes the path all three
// conversions take.
struct Converters {
    void (*toFloat)(const Half*, float*, std::size_t);
    void (*toHalf)(const float*, Half*, std::size_t);
    void (*planesToHalf)(const float*, const float*, const float*, Half*, std::size_t);
    bool hardware;
};

const Converters& converters()
{
    // A function-local static is initialised once even when several threads arrive together, and
    // later calls only read it.
    static const Converters chosen = [] {
#ifdef VELLOMARINE_HAS_F16C_PATH
        if (cpuHasF16c()) {
            return Converters{halfToFloatF16c, floatToHalfF16c, planesToHalfF16c, true};
        }
#endif
        return Converters{halfToFloatPortable, floatToHalfPortable, planesToHalfPortable, false};
    }();
    return chosen;
}

} // namespace

void halfToFloat(const Half* source, float* destination, std::size_t count)
{
    // `count` is in single values here, four to an RGBA pixel, while `planesToHalf` counts pixels.
    converters().toFloat(source, destination, count);
}

void floatToHalf(const float* source, Half* destination, std::size_t count)
{
    converters().toHalf(source, destination, count);
}

void planesToHalf(const float* red, const float* green, const float* blue, Half* rgba, std::size_t count)
{
    converters().planesToHalf(red, green, blue, rgba, count);
}

bool usesHardwareHalfConversion()
{
    return converters().hardware;
}

} // namespace pipeline::detail
