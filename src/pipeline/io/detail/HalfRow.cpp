/*
 * Converts floats to half floats, choosing on each call between F16C instructions and a plain
 * cast. The target attributes let single functions use instructions the rest of the program need
 * not be built for, so they may run only after hasF16c() has said yes.
 */
#include "pipeline/io/detail/HalfRow.h"

#include <immintrin.h>

#include <cstring>

namespace pipeline::io::detail {
namespace {

__attribute__((target("f16c,avx"))) void storeHalvesF16c(const float* values, Half* out, std::size_t count)
{
    // Whole blocks of eight, then single values, so nothing beyond `count` is read or written: 19
    // values make two blocks and three singles.
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i halves = _mm256_cvtps_ph(_mm256_loadu_ps(values + i), _MM_FROUND_TO_NEAREST_INT);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), halves);
    }
    for (; i < count; ++i) {
        const __m128i half = _mm_cvtps_ph(_mm_set_ss(values[i]), _MM_FROUND_TO_NEAREST_INT);
        const auto bits = static_cast<std::uint16_t>(_mm_extract_epi16(half, 0));
        std::memcpy(out + i, &bits, sizeof bits);
    }
}

__attribute__((target("f16c"))) void storeHalfPixelF16c(const float* rgba, Half* out)
{
    const __m128i halves = _mm_cvtps_ph(_mm_loadu_ps(rgba), _MM_FROUND_TO_NEAREST_INT);
    // Writes only the low 64 bits, the four halves of this pixel, leaving its neighbour untouched.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), halves);
}

bool hasF16c()
{
    // AVX is required too, for the 256-bit loads; the answer is kept after the first call.
    static const bool supported = __builtin_cpu_supports("f16c") && __builtin_cpu_supports("avx");
    return supported;
}

void storeHalvesPortable(const float* values, Half* out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<Half>(values[i]);
}

} // namespace

void storeHalves(const float* values, Half* out, std::size_t count)
{
    if (hasF16c())
        storeHalvesF16c(values, out, count);
    else
        storeHalvesPortable(values, out, count);
}

void storeHalfPixel(const float* rgba, Half* out)
{
    if (hasF16c())
        storeHalfPixelF16c(rgba, out);
    else
        storeHalvesPortable(rgba, out, 4);
}

} // namespace pipeline::io::detail
