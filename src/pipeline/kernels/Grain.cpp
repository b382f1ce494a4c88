#include "pipeline/kernels/Grain.h"

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SpanPixels.h"
#include "pipeline/kernels/detail/VectorMath.h"
#include "pipeline/kernels/detail/VectorNoise.h"

#include <limits>

namespace pipeline::kernels {

namespace {

struct GrainNoiseSpan {
    float invScale;
    float fineStep, mediumStep, coarseStep;
    float fineWeight, mediumWeight, coarseWeight;
};

struct GrainToneSpan {
    float amount;
};

// No fused multiply-adds in the noise: it must hash exactly as the per-pixel form does (see
// VectorNoise.h). Its AVX2 variant targets AVX2 without FMA, and contraction is off besides (the
// AVX-512 one has FMA, so there the pragma alone keeps it out); the tone curve after it is only
// held to a tolerance, so it takes FMA like any span loop.
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")

/// A layer's lattice coordinate (the noise hashes it, so it is rounded as the pixel form rounds it).
inline float latticeCoordinate(float position, float step, float offset) { return position * step + offset; }

/// The mixed noise of the three layers at each pixel of the span; the rows are the span's. (`k`
/// by value: through a reference gcc 12 leaves this loop scalar.)
template <class Floor>
void grainNoise(GrainNoiseSpan k, Vec2 first, int count, float* noise)
{
    using namespace detail;
    const float y = first.y * k.invScale;
    const NoiseRow fineRow = noiseRow(latticeCoordinate(y, k.fineStep, 0.0f));
    const NoiseRow mediumRow = noiseRow(latticeCoordinate(y, k.mediumStep, 17.0f));
    const NoiseRow coarseRow = noiseRow(latticeCoordinate(y, k.coarseStep, 59.0f));
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float x = (first.x + static_cast<float>(i)) * k.invScale;
        const float fine = vvalueNoise<Floor>(latticeCoordinate(x, k.fineStep, 0.0f), fineRow);
        const float medium = vvalueNoise<Floor>(latticeCoordinate(x, k.mediumStep, 41.0f), mediumRow);
        const float coarse = vvalueNoise<Floor>(latticeCoordinate(x, k.coarseStep, -23.0f), coarseRow);
        noise[i] = 1.4f * (k.fineWeight * fine + k.mediumWeight * medium + k.coarseWeight * coarse);
    }
}

#if defined(__x86_64__)
// AVX-512 brings FMA with it: there only the pragma keeps the hash exact.
[[gnu::target("avx512f,avx512vl,avx512bw,avx512dq,prefer-vector-width=512"), gnu::flatten, gnu::noinline]] void
grainNoiseAvx512(GrainNoiseSpan k, Vec2 first, int count, float* noise)
{
    grainNoise<detail::RoundingFloor>(k, first, count, noise);
}

[[gnu::target("avx2"), gnu::flatten, gnu::noinline]] void grainNoiseAvx2(GrainNoiseSpan k, Vec2 first, int count,
                                                                         float* noise)
{
    grainNoise<detail::RoundingFloor>(k, first, count, noise);
}
#endif

[[gnu::flatten, gnu::noinline]] void grainNoisePortable(GrainNoiseSpan k, Vec2 first, int count, float* noise)
{
    grainNoise<detail::PortableFloor>(k, first, count, noise);
}

#pragma GCC pop_options

/// The grain noise of the span, in the variant the span loops run.
void spanNoise(const GrainNoiseSpan& k, Vec2 first, int count, float* noise)
{
#if defined(__x86_64__)
    switch (pipeline::detail::activeSpanVariant()) {
    case pipeline::detail::SpanVariant::avx512:
        return grainNoiseAvx512(k, first, count, noise);
    case pipeline::detail::SpanVariant::avx2:
        return grainNoiseAvx2(k, first, count, noise);
    case pipeline::detail::SpanVariant::baseline:
        break;
    }
#endif
    grainNoisePortable(k, first, count, noise);
}

/// `vlog2` for x > 0, +∞ or NaN, the same bits without its selects for 0 and negatives.
inline float log2AbovePositive(float x)
{
    using namespace detail;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float result = x == kInf ? kInf : log2Centred(x);
    return x != x ? x : result;
}

/// `vlog2` for x ≥ 0, +∞ or NaN, the same bits without its select for negatives.
inline float log2NonNegative(float x)
{
    using namespace detail;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    float result = x == kInf ? kInf : log2Centred(x);
    result = x == 0.0f ? -kInf : result;
    return x != x ? x : result;
}

/// The tone half of the kernel over channel arrays. Its chain per pixel (two logarithms, two
/// exponentials, a division) is long and serial, so it runs as short loops of about one
/// logarithm or exponential each: out-of-order execution overlaps many pixels of a short loop
/// but few of one long one. The powers are 2^(y·log2 x) as `vpow` takes them; with y ≠ 0 its
/// guard for log2 0 is not needed. Guards for arguments that cannot occur are left out: the
/// luminance's logarithm sees at least 10^−6, the grain's at least 0, and the display value's
/// exponent lies in [−9.1, 58.2] or is +∞ (which `vexp2InRange` keeps) or NaN (whose pixel is
/// NaN through the gain whatever l is).
void grainToneBody(GrainToneSpan k, const Rgba* in, const float* noise, int count, Rgba* out)
{
    using namespace detail;
    SpanChannels c;
    loadPixels(in, count, c);
    float luma[SpanNode::kMaxSpan];
    float logs[SpanNode::kMaxSpan];
    float target[SpanNode::kMaxSpan];
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        luma[i] = luminance({c.r[i], c.g[i], c.b[i]});
        logs[i] = log2AbovePositive(std::max(luma[i], 0.0f) + 0.000001f);
    }
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float l = vexp2InRange((1.0f / 2.2f) * logs[i]);
        const float lc = clamp01(l);
        const float strength = 0.3f + 2.4f * lc * (1.0f - lc);
        const float ln = std::max(l + noise[i] * k.amount * 0.14f * strength, 0.0f);
        logs[i] = log2NonNegative(ln);
    }
#pragma omp simd
    for (int i = 0; i < count; ++i)
        target[i] = vexp2(2.2f * logs[i]);
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float gain = std::min(target[i] / std::max(luma[i], 0.000001f), 64.0f);
        const float r = c.r[i] * gain, g = c.g[i] * gain, b = c.b[i] * gain;
        const float lift = std::max(target[i] - luminance({r, g, b}), 0.0f);
        c.r[i] = r + lift;
        c.g[i] = g + lift;
        c.b[i] = b + lift;
    }
    storePixels(c, count, out);
}

} // namespace

void vellomarineGrain::applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const
{
    const GrainNoiseSpan k{m_invScale, m_fineStep, m_mediumStep, m_coarseStep, m_fineWeight, m_mediumWeight, m_coarseWeight};
    float noise[SpanNode::kMaxSpan];
    spanNoise(k, first, count, noise);
    pipeline::detail::runSpanVariant<grainToneBody>(GrainToneSpan{m_amount}, inputs[0], static_cast<const float*>(noise), count, out);
}

} // namespace pipeline::kernels
