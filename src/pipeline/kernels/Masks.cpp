#include "pipeline/kernels/Masks.h"

#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SpanPixels.h"

#include <cstring>

namespace pipeline::kernels {

namespace {

// Coverage is computed into an array and stored as grey opaque pixels four at a time: gcc
// stores a pixel with constant lanes one float at a time.
inline void storeCoverage(const float* w, int count, Rgba* out) { detail::storePixels(w, w, w, 1.0f, count, out); }

struct LinearSpan {
    Vec2 start, direction;
    float invLengthSquared, invert;
};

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
    storeCoverage(coverage, count, out);
}

struct RadialSpan {
    Vec2 centre, invRadius, turn;
    float edgeStart, invert;
};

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
    storeCoverage(coverage, count, out);
}

enum class Join { Add, Subtract, Intersect };

// Whole pixels are read (SpanPixels.h: reading one lane of each leaves gcc a scalar tail).
template <Join J>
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
    storeCoverage(coverage, count, out);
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

// Whole pixels as vectors, four to one: the red lanes are spread over their pixels by a
// shuffle, and alpha blended in. Deinterleaving the span into channel arrays and storing it back
// cost several times the arithmetic.
void finishBody(float invert, float amount, const Rgba* a, int count, Rgba* out)
{
    int i = 0;
#if !defined(__clang__)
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
#endif
    for (; i < count; ++i) {
        float w = a[i].r;
        finishCoverage(w, invert, amount);
        out[i] = detail::coverage(w);
    }
}

} // namespace

void qvMaskLinear::applySpan(const Rgba* const*, Vec2 first, int count, Rgba* out) const
{
    pipeline::detail::runSpanVariant<linearBody>(LinearSpan{m_start, m_direction, m_invLengthSquared, m_invert}, first, count, out);
}

void qvMaskRadial::applySpan(const Rgba* const*, Vec2 first, int count, Rgba* out) const
{
    const RadialSpan k{m_centre, m_invRadius, m_turn, m_edgeStart, m_invert};
    pipeline::detail::runSpanVariant<radialBody>(k, first, count, out);
}

void qvMaskCombine::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    if (m_mode < 0.5f)
        pipeline::detail::runSpanVariant<combineBody<Join::Add>>(inputs[0], inputs[1], count, out);
    else if (m_mode < 1.5f)
        pipeline::detail::runSpanVariant<combineBody<Join::Subtract>>(inputs[0], inputs[1], count, out);
    else
        pipeline::detail::runSpanVariant<combineBody<Join::Intersect>>(inputs[0], inputs[1], count, out);
}

void qvMaskFinish::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    pipeline::detail::runSpanVariant<finishBody>(m_invert, m_amount, inputs[0], count, out);
}

} // namespace pipeline::kernels
