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

#ifdef VELLOMARINE_HAS_F16C_PATH

__attribute__((target("avx,f16c"))) void halfToFloatF16c(const Half* source, float* destination, std::size_t count)
{
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i halves = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        _mm256_storeu_ps(destination + i, _mm256_cvtph_ps(halves));
    }
    // Single pixels (four values) are common: turned photos are written a pixel at a time.
    for (; i + 4 <= count; i += 4) {
        const __m128i halves = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + i));
        _mm_storeu_ps(destination + i, _mm_cvtph_ps(halves));
    }
    halfToFloatPortable(source + i, destination + i, count - i);
}

__attribute__((target("avx,f16c"))) void floatToHalfF16c(const float* source, Half* destination, std::size_t count)
{
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i halves = _mm256_cvtps_ph(_mm256_loadu_ps(source + i), _MM_FROUND_TO_NEAREST_INT);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), halves);
    }
    for (; i + 4 <= count; i += 4) {
        const __m128i halves = _mm_cvtps_ph(_mm_loadu_ps(source + i), _MM_FROUND_TO_NEAREST_INT);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + i), halves);
    }
    floatToHalfPortable(source + i, destination + i, count - i);
}

bool cpuHasF16c()
{
    __builtin_cpu_init();
    // F16C through CPUID: clang's __builtin_cpu_supports does not know the name.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __builtin_cpu_supports("avx") && __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_F16C) != 0;
}

#else

bool cpuHasF16c() { return false; }

#endif

struct Converters {
    void (*toFloat)(const Half*, float*, std::size_t);
    void (*toHalf)(const float*, Half*, std::size_t);
    bool hardware;
};

const Converters& converters()
{
    static const Converters chosen = [] {
#ifdef VELLOMARINE_HAS_F16C_PATH
        if (cpuHasF16c()) {
            return Converters{halfToFloatF16c, floatToHalfF16c, true};
        }
#endif
        return Converters{halfToFloatPortable, floatToHalfPortable, false};
    }();
    return chosen;
}

} // namespace

void halfToFloat(const Half* source, float* destination, std::size_t count)
{
    converters().toFloat(source, destination, count);
}

void floatToHalf(const float* source, Half* destination, std::size_t count)
{
    converters().toHalf(source, destination, count);
}

bool usesHardwareHalfConversion()
{
    return converters().hardware;
}

} // namespace pipeline::detail
