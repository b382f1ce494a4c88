#include "pipeline/kernels/Masks.h"

#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SpanPixels.h"

#include <cstring>

namespace pipeline::kernels {

namespace {

// Bodies come in two forms: with Wide true they move whole pixels in 512-bit GNU vectors, for
// the AVX-512 variant only (on narrower targets gcc turns vectors wider than its registers into
// scalar code); with Wide false they run everywhere else.

// Coverage is computed into an array and stored as grey opaque pixels. gcc stores a pixel with
// constant lanes one float at a time, so four at a time by shuffles, or in the wide form sixteen
// at a time, each group of four pixels one two-source shuffle of the coverage with ones.
template <bool Wide>
void storeCoverage(const float* w, int count, Rgba* out)
{
    int i = 0;
#if !defined(__clang__)
    if constexpr (Wide) {
        using Float16 = float __attribute__((vector_size(64)));
        using Index16 = int __attribute__((vector_size(64)));
        const Float16 ones = Float16{} + 1.0f;
        for (; i + 16 <= count; i += 16) {
            Float16 v;
            std::memcpy(&v, w + i, sizeof v);
#pragma GCC unroll 4
            for (int pixel = 0; pixel < 16; pixel += 4) {
                // Lanes from 16 on pick from the ones, whatever the offset.
                const Index16 spread = Index16{0, 0, 0, 16, 1, 1, 1, 16, 2, 2, 2, 16, 3, 3, 3, 16} + pixel;
                const Float16 grey = __builtin_shuffle(v, ones, spread);
                std::memcpy(&out[i + pixel].r, &grey, sizeof grey);
            }
        }
    }
#endif
    detail::storePixels(w + i, w + i, w + i, 1.0f, count - i, out + i);
}

/// Runs a body's wide form where span loops run for AVX-512, its narrow form elsewhere.
template <auto WideBody, auto NarrowBody, class... Args>
void runCoverageBody(Args... args)
{
#if defined(__x86_64__)
    if (pipeline::detail::activeSpanVariant() == pipeline::detail::SpanVariant::avx512)
        return pipeline::detail::spanVariantAvx512<WideBody, Args...>(args...);
#endif
    pipeline::detail::runSpanVariant<NarrowBody>(args...);
}

struct LinearSpan {
    Vec2 start, direction;
    float invLengthSquared, invert;
};

template <bool Wide>
void linearBody(LinearSpan k, Vec2 first, int count, Rgba* out)
{
    using namespace detail;
    const float along = (first.y - k.start.y) * k.direction.y;
    float coverage[SpanNode::kMaxSpan];
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float x = first.x + static_cast<float>(i);
        const float t = ((x - k.start.x) * k.direction.x + along) * k.invLengthSquared;
        const float w = 1.0f - smoothstep(0.0f, 1.0f, t);
        coverage[i] = mix(w, 1.0f - w, k.invert);
    }
    storeCoverage<Wide>(coverage, count, out);
}

struct RadialSpan {
    Vec2 centre, invRadius, turn;
    float edgeStart, invert;
};

template <bool Wide>
void radialBody(RadialSpan k, Vec2 first, int count, Rgba* out)
{
    using namespace detail;
    const float dy = first.y - k.centre.y;
    float coverage[SpanNode::kMaxSpan];
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float dx = first.x + static_cast<float>(i) - k.centre.x;
        const float qx = (k.turn.x * dx + k.turn.y * dy) * k.invRadius.x;
        const float qy = (-k.turn.y * dx + k.turn.x * dy) * k.invRadius.y;
        const float w = 1.0f - smoothstep(k.edgeStart, 1.0f, std::sqrt(qx * qx + qy * qy));
        coverage[i] = mix(w, 1.0f - w, k.invert);
    }
    storeCoverage<Wide>(coverage, count, out);
}

enum class Join { Add, Subtract, Intersect };

// Whole pixels are read (SpanPixels.h: reading one lane of each leaves gcc a scalar tail).
template <Join J, bool Wide>
void combineBody(const Rgba* a, const Rgba* b, int count, Rgba* out)
{
    detail::SpanChannels first;
    detail::SpanChannels second;
    detail::loadPixels(a, count, first);
    detail::loadPixels(b, count, second);
    float coverage[SpanNode::kMaxSpan];
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float x = first.r[i], y = second.r[i];
        if constexpr (J == Join::Add)
            coverage[i] = std::max(x, y);
        else if constexpr (J == Join::Subtract)
            coverage[i] = x * (1.0f - y);
        else
            coverage[i] = x * y;
    }
    storeCoverage<Wide>(coverage, count, out);
}

/// Turns red values into `qvMaskFinish`'s coverage, for a float or a GNU vector of them: the
/// same operations in the same order as the pixel form (clamp01 as std::min(std::max(…))), so
/// both give the same bits. In place: a vector argument or result would change the baseline's
/// calling convention.
template <class T>
void finishCoverage(T& w, float invert, float amount)
{
    const T mixed = w + ((1.0f - w) - w) * invert;
    const T low = mixed < 0.0f ? T{} : mixed;
    w = (1.0f < low ? T{} + 1.0f : low) * amount;
}

// The wide form works on whole pixels, four to a vector: each red lane spread over its pixel by
// a shuffle, alpha blended in. Deinterleaving the span into channel arrays and back cost several
// times the arithmetic.
template <bool Wide>
void finishBody(float invert, float amount, const Rgba* a, int count, Rgba* out)
{
    int i = 0;
#if !defined(__clang__)
    if constexpr (Wide) {
        using Float16 = float __attribute__((vector_size(64)));
        using Index16 = int __attribute__((vector_size(64)));
        constexpr Index16 kSpreadRed{0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12};
        constexpr Index16 kOpaque{0, 1, 2, 19, 4, 5, 6, 23, 8, 9, 10, 27, 12, 13, 14, 31};
        const Float16 ones = Float16{} + 1.0f;
        for (; i + 4 <= count; i += 4) {
            Float16 pixels;
            std::memcpy(&pixels, &a[i].r, sizeof pixels);
            Float16 w = __builtin_shuffle(pixels, kSpreadRed);
            finishCoverage(w, invert, amount);
            const Float16 grey = __builtin_shuffle(w, ones, kOpaque);
            std::memcpy(&out[i].r, &grey, sizeof grey);
        }
    }
#endif
    detail::SpanChannels c;
    detail::loadPixels(a + i, count - i, c);
#pragma omp simd
    for (int j = 0; j < count - i; ++j)
        finishCoverage(c.r[j], invert, amount);
    storeCoverage<false>(c.r, count - i, out + i);
}

} // namespace

void qvMaskLinear::applySpan(const Rgba* const*, Vec2 first, int count, Rgba* out) const
{
    runCoverageBody<linearBody<true>, linearBody<false>>(LinearSpan{m_start, m_direction, m_invLengthSquared, m_invert}, first, count, out);
}

void qvMaskRadial::applySpan(const Rgba* const*, Vec2 first, int count, Rgba* out) const
{
    const RadialSpan k{m_centre, m_invRadius, m_turn, m_edgeStart, m_invert};
    runCoverageBody<radialBody<true>, radialBody<false>>(k, first, count, out);
}

void qvMaskCombine::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    if (m_mode < 0.5f)
        runCoverageBody<combineBody<Join::Add, true>, combineBody<Join::Add, false>>(inputs[0], inputs[1], count, out);
    else if (m_mode < 1.5f)
        runCoverageBody<combineBody<Join::Subtract, true>, combineBody<Join::Subtract, false>>(inputs[0], inputs[1], count, out);
    else
        runCoverageBody<combineBody<Join::Intersect, true>, combineBody<Join::Intersect, false>>(inputs[0], inputs[1], count, out);
}

void qvMaskFinish::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    runCoverageBody<finishBody<true>, finishBody<false>>(m_invert, m_amount, inputs[0], count, out);
}

} // namespace pipeline::kernels
