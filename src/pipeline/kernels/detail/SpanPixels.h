#pragma once

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/VectorShuffle.h"

#include <cstring>

// Moving a span's pixels between the engine's interleaved RGBA and one array per channel, for
// span loops. gcc 12 vectorises a loop over interleaved pixels poorly: a loop that reads only
// the colour of each pixel (a load group with a gap) runs its last vector's worth of pixels as
// scalar code, and a pixel with a constant or untouched lane is stored one float at a time. So
// span bodies read channel arrays, filled and drained here: whole pixels by plain loops, which
// gcc deinterleaves well, and pixels with constant or kept lanes four or one at a time with
// shuffles (GNU vector extensions, the same in every variant).

namespace pipeline::kernels::detail {

/// A span's pixels one channel per array.
struct SpanChannels {
    float r[SpanNode::kMaxSpan];
    float g[SpanNode::kMaxSpan];
    float b[SpanNode::kMaxSpan];
    float a[SpanNode::kMaxSpan];
};

namespace interleave {

using pipeline::detail::shuffleLanes;

using Float4 = float __attribute__((vector_size(16)));
using Index4 = int __attribute__((vector_size(16)));
static_assert(sizeof(Rgba) == sizeof(Float4));

inline Float4 load(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Float4 load(const Rgba& pixel) { return load(&pixel.r); }

inline void store(Float4 v, float* p) { std::memcpy(p, &v, sizeof v); }

inline Float4 broadcast(float s) { return Float4{s, s, s, s}; }

/// Pixels i … i + 3 from four channel vectors: a 4 × 4 transpose.
inline void storeFour(Float4 r, Float4 g, Float4 b, Float4 a, Rgba* out)
{
    const Float4 rgLow = shuffleLanes(r, g, Index4{0, 4, 1, 5});
    const Float4 rgHigh = shuffleLanes(r, g, Index4{2, 6, 3, 7});
    const Float4 baLow = shuffleLanes(b, a, Index4{0, 4, 1, 5});
    const Float4 baHigh = shuffleLanes(b, a, Index4{2, 6, 3, 7});
    // One store per pixel: gathered into an array first, the four went through the stack and
    // came back as one wide load, which waits for all four stores to retire.
    store(shuffleLanes(rgLow, baLow, Index4{0, 1, 4, 5}), &out[0].r);
    store(shuffleLanes(rgLow, baLow, Index4{2, 3, 6, 7}), &out[1].r);
    store(shuffleLanes(rgHigh, baHigh, Index4{0, 1, 4, 5}), &out[2].r);
    store(shuffleLanes(rgHigh, baHigh, Index4{2, 3, 6, 7}), &out[3].r);
}

} // namespace interleave

/// Reads `count` pixels into the channel arrays. A loop reading every channel has no gap, and
/// gcc's own deinterleaving beats the 4 × 4 shuffles once vectors are wider than a pixel.
inline void loadPixels(const Rgba* in, int count, SpanChannels& c)
{
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        c.r[i] = in[i].r;
        c.g[i] = in[i].g;
        c.b[i] = in[i].b;
        c.a[i] = in[i].a;
    }
}

/// Writes the pixels (r[i], g[i], b[i], a[i]) for i < count: every lane from an array, which gcc
/// interleaves well by itself.
inline void storePixels(const float* r, const float* g, const float* b, const float* a, int count, Rgba* out)
{
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        out[i].r = r[i];
        out[i].g = g[i];
        out[i].b = b[i];
        out[i].a = a[i];
    }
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

/// out[i] = in[i] with its colour multiplied by gains[i] and its alpha kept bit for bit.
/// Eight pixels a step, two to a vector whose gains are spread by a shuffle: one pixel at a
/// time, the loop costs more than the multiplications. (Shuffles written out, not through a
/// helper: a function taking these vectors would change the baseline's calling convention.)
inline void storeScaled(const Rgba* in, const float* gains, int count, Rgba* out)
{
    using namespace interleave;
    int i = 0;
#if !defined(__clang__)
    using Float8 = float __attribute__((vector_size(32)));
    using Index8 = int __attribute__((vector_size(32)));
    constexpr Index8 kKeepAlpha{0, 1, 2, 11, 4, 5, 6, 15};
    for (; i + 8 <= count; i += 8) {
        Float8 g;
        std::memcpy(&g, gains + i, sizeof g);
        const Float8 spread[4] = {__builtin_shuffle(g, Index8{0, 0, 0, 0, 1, 1, 1, 1}),
                                  __builtin_shuffle(g, Index8{2, 2, 2, 2, 3, 3, 3, 3}),
                                  __builtin_shuffle(g, Index8{4, 4, 4, 4, 5, 5, 5, 5}),
                                  __builtin_shuffle(g, Index8{6, 6, 6, 6, 7, 7, 7, 7})};
#pragma GCC unroll 4
        for (int pair = 0; pair < 4; ++pair) {
            Float8 pixels;
            std::memcpy(&pixels, &in[i + 2 * pair].r, sizeof pixels);
            const Float8 scaled = __builtin_shuffle(pixels * spread[pair], pixels, kKeepAlpha);
            std::memcpy(&out[i + 2 * pair].r, &scaled, sizeof scaled);
        }
    }
#endif
    for (; i < count; ++i) {
        const Float4 pixel = load(in[i]);
        store(shuffleLanes(pixel * broadcast(gains[i]), pixel, Index4{0, 1, 2, 7}), &out[i].r);
    }
}

/// Writes the pixels of the channel arrays.
inline void storePixels(const SpanChannels& c, int count, Rgba* out)
{
    storePixels(c.r, c.g, c.b, c.a, count, out);
}

} // namespace pipeline::kernels::detail
