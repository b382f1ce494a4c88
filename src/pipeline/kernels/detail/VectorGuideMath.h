#pragma once

#include "pipeline/engine/ImageNode.h"
#include "pipeline/kernels/detail/KernelMath.h"
#include "pipeline/kernels/detail/VectorMath.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

// Span-loop helpers of the guided filter's steps (see VectorMath.h for the reasoning). The
// logarithms take plain floats, not Vec3 or Rgba members, so that gcc keeps every value in a
// vector register instead of selecting between addresses.
//
// The steps return data pixels with constant lanes, (y, y², 0, 1) and the like. gcc 12 stores
// such a pixel one float at a time, however the loop is written (as it does a pixel whose alpha
// is the sample's, untouched), so the steps compute their lanes into channel arrays and
// `storePixels` interleaves four pixels at a time with shuffles (GNU vector extensions: SSE in
// the baseline build, the same in the AVX2 one).

namespace pipeline::kernels::detail {

/// A span's pixels one channel per array, for `storePixels`.
struct SpanChannels {
    float r[SpanNode::kMaxSpan];
    float g[SpanNode::kMaxSpan];
    float b[SpanNode::kMaxSpan];
    float a[SpanNode::kMaxSpan];
};

/// log2 x for x that is a normal positive float, +∞ or NaN (both give themselves): `vlog2`'s
/// series, with the mantissa centred on 1 by integer arithmetic. Subtracting the bits of √½
/// leaves the exponent of x/√½ in the top bits, and taking that exponent off x puts the
/// mantissa in [√½, √2) directly. gcc 12 turns `vlog2`'s select on the mantissa into two
/// evaluations of the series; this form has one, and the guide steps' arguments (floored well
/// above zero) never need `vlog2`'s cases for zero, negatives or subnormals.
inline float vlog2Normal(float x)
{
    constexpr std::int32_t kSqrtHalfBits = 0x3f3504f3;
    const std::int32_t bits = std::bit_cast<std::int32_t>(x);
    const std::int32_t exponent = (bits - kSqrtHalfBits) >> 23;
    const float z = std::bit_cast<float>(bits - exponent * (1 << 23)) - 1.0f;
    const float result = static_cast<float>(exponent) + lnOnePlusCentred(z) * 1.4426950408889634f;
    // Two selects: gcc 12 does not vectorise one on a combined condition.
    const float finite = x == std::numeric_limits<float>::infinity() ? x : result;
    return x != x ? x : finite;
}

/// `logLuminance` with the vector logarithm.
inline float vlogLuminance(float r, float g, float b)
{
    return vlog2Normal(std::max(luminance({r, g, b}), 0.0f) + 0.0005f);
}

/// `logNorm` with the vector logarithm.
inline float vlogNorm(float r, float g, float b)
{
    return vlog2Normal(std::max(norm({r, g, b}), 0.0000153f));
}

namespace interleave {

using Float4 = float __attribute__((vector_size(16)));
using Index4 = int __attribute__((vector_size(16)));
static_assert(sizeof(Rgba) == sizeof(Float4));

inline Float4 load(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Float4 broadcast(float s) { return Float4{s, s, s, s}; }

/// Pixels i … i + 3 from four channel vectors: a 4 × 4 transpose.
inline void storeFour(Float4 r, Float4 g, Float4 b, Float4 a, Rgba* out)
{
    const Float4 rgLow = __builtin_shuffle(r, g, Index4{0, 4, 1, 5});
    const Float4 rgHigh = __builtin_shuffle(r, g, Index4{2, 6, 3, 7});
    const Float4 baLow = __builtin_shuffle(b, a, Index4{0, 4, 1, 5});
    const Float4 baHigh = __builtin_shuffle(b, a, Index4{2, 6, 3, 7});
    const Float4 pixels[4] = {__builtin_shuffle(rgLow, baLow, Index4{0, 1, 4, 5}),
                              __builtin_shuffle(rgLow, baLow, Index4{2, 3, 6, 7}),
                              __builtin_shuffle(rgHigh, baHigh, Index4{0, 1, 4, 5}),
                              __builtin_shuffle(rgHigh, baHigh, Index4{2, 3, 6, 7})};
    std::memcpy(out, pixels, sizeof pixels);
}

} // namespace interleave

/// Writes the pixels (r[i], g[i], b[i], a[i]) for i < count.
inline void storePixels(const float* r, const float* g, const float* b, const float* a, int count, Rgba* out)
{
    using namespace interleave;
    int i = 0;
    for (; i + 4 <= count; i += 4)
        storeFour(load(r + i), load(g + i), load(b + i), load(a + i), out + i);
    for (; i < count; ++i)
        out[i] = {r[i], g[i], b[i], a[i]};
}

/// Writes the pixels (r[i], g[i], b[i], alpha) for i < count.
inline void storePixels(const float* r, const float* g, const float* b, float alpha, int count, Rgba* out)
{
    using namespace interleave;
    int i = 0;
    for (; i + 4 <= count; i += 4)
        storeFour(load(r + i), load(g + i), load(b + i), broadcast(alpha), out + i);
    for (; i < count; ++i)
        out[i] = {r[i], g[i], b[i], alpha};
}

/// Writes the pixels (r[i], g[i], blue, alpha) for i < count.
inline void storePixels(const float* r, const float* g, float blue, float alpha, int count, Rgba* out)
{
    using namespace interleave;
    int i = 0;
    for (; i + 4 <= count; i += 4)
        storeFour(load(r + i), load(g + i), broadcast(blue), broadcast(alpha), out + i);
    for (; i < count; ++i)
        out[i] = {r[i], g[i], blue, alpha};
}

} // namespace pipeline::kernels::detail
