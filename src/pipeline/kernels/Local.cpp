#include "pipeline/kernels/Local.h"

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SpanPixels.h"
#include "pipeline/kernels/detail/VectorMath.h"
#include "pipeline/kernels/detail/VectorToneMath.h"

#include <algorithm>

namespace pipeline::kernels {

namespace {

// The span runs as a few passes over the span's colour held one channel per array: each control
// that is off skips its pass, as the call operator skips its step, and every pass is a branch-free
// loop. Lanes without coverage are computed like the others and dropped at the end.

using detail::SpanChannels;

struct LocalSpan {
    float exposure, temperature, tint, contrast, highlights, shadows, clarity, saturation;
};

/// The colour being adjusted, one channel per array, and each pixel's coverage.
struct Channels {
    float r[SpanNode::kMaxSpan];
    float g[SpanNode::kMaxSpan];
    float b[SpanNode::kMaxSpan];
    float w[SpanNode::kMaxSpan];
};

inline float luma(float r, float g, float b) { return detail::luminance({r, g, b}); }

void exposeSpan(const LocalSpan& k, const SpanChannels& s, const SpanChannels& m, int count, Channels& c)
{
    using namespace detail;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float w = clamp01(m.r[i]);
        const float gain = vexp2(k.exposure * w);
        c.r[i] = s.r[i] * gain;
        c.g[i] = s.g[i] * gain;
        c.b[i] = s.b[i] * gain;
        c.w[i] = w;
    }
}

void whiteBalanceSpan(const LocalSpan& k, int count, Channels& c)
{
    using namespace detail;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float w = c.w[i];
        const float before = luma(c.r[i], c.g[i], c.b[i]);
        const float r = c.r[i] * vexp2(0.35f * k.temperature * w);
        const float g = c.g[i] * vexp2(-0.25f * k.tint * w);
        const float b = c.b[i] * vexp2(-0.35f * k.temperature * w);
        const float after = luma(r, g, b);
        const bool renormalise = after > 0.000001f;
        c.r[i] = renormalise ? r * before / after : r;
        c.g[i] = renormalise ? g * before / after : g;
        c.b[i] = renormalise ? b * before / after : b;
    }
}

void highlightsShadowsSpan(const LocalSpan& k, int count, Channels& c)
{
    using namespace detail;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float l = vpow(std::max(luma(c.r[i], c.g[i], c.b[i]), 0.0f), 1.0f / 2.2f);
        const float hi = smoothstep(0.35f, 1.0f, l);
        const float sh = 1.0f - smoothstep(0.0f, 0.55f, l);
        const float gain = vexp2(c.w[i] * (k.highlights * hi + k.shadows * sh));
        c.r[i] *= gain;
        c.g[i] *= gain;
        c.b[i] *= gain;
    }
}

/// `detail::qvSoftLimit` with the vector exponential.
inline float softLimitSpan(float x)
{
    const float e = detail::vexp(2.0f * detail::clamp(x, -6.0f, 6.0f));
    return (e - 1.0f) / (e + 1.0f);
}

void claritySpan(const LocalSpan& k, const Rgba* guide, const Rgba* original, int count, Channels& c)
{
    using namespace detail;
    SpanChannels g;
    SpanChannels o;
    loadPixels(guide, count, g);
    loadPixels(original, count, o);
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float y0 = vlog2(std::max(luma(o.r[i], o.g[i], o.b[i]), 0.0f) + 0.0005f);
        const float detailStops = (1.0f - g.r[i]) * y0 - g.g[i];
        // (clamp01(2^z))^(1/2.2) in one exponential: 2^z is positive, so the clamp is a min on z.
        const float base = vexp2(std::min(g.r[i] * y0 + g.g[i], 0.0f) * (1.0f / 2.2f));
        const float gain = vexp2(k.clarity * c.w[i] * 0.7f * softLimitSpan(detailStops) * midToneWeightSpan(base));
        c.r[i] *= gain;
        c.g[i] *= gain;
        c.b[i] *= gain;
    }
}

/// The S-curve's two halves computed alike and chosen by a select; pixels outside (0, 1) in
/// display value keep their colour.
void contrastSpan(const LocalSpan& k, int count, Channels& c)
{
    using namespace detail;
    constexpr float kPivot = 0.46f;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float y = std::max(luma(c.r[i], c.g[i], c.b[i]), 0.0f);
        const float l = vpow(y, 1.0f / 2.2f);
        const float slope = vexp2(k.contrast * c.w[i] * 1.2f);
        const bool low = l < kPivot;
        const float t = low ? l / kPivot : (1.0f - l) / (1.0f - kPivot);
        const float part = (low ? kPivot : 1.0f - kPivot) * t / (slope + (1.0f - slope) * t);
        const float n = low ? part : 1.0f - part;
        const float curve = std::min(vpow(n, 2.2f) / y, 64.0f);
        // Two selects in a row: gcc 12 does not vectorise one select on a combined condition here.
        const float visible = y > 0.000001f ? curve : 1.0f;
        const float gain = l < 1.0f ? visible : 1.0f;
        c.r[i] *= gain;
        c.g[i] *= gain;
        c.b[i] *= gain;
    }
}

void saturationSpan(const LocalSpan& k, int count, Channels& c)
{
    using namespace detail;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float y = luma(c.r[i], c.g[i], c.b[i]);
        const float push = std::max(1.0f + k.saturation * c.w[i], 0.0f);
        c.r[i] = std::max((c.r[i] - y) * push + y, 0.0f);
        c.g[i] = std::max((c.g[i] - y) * push + y, 0.0f);
        c.b[i] = std::max((c.b[i] - y) * push + y, 0.0f);
    }
}

/// Uncovered pixels (coverage ≤ 0 or NaN) are the sample itself, bit for bit.
void storeSpan(SpanChannels& s, const SpanChannels& m, int count, const Channels& c, Rgba* out)
{
    using detail::limitedToWorkingRange;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const bool covered = m.r[i] > 0.0f;
        s.r[i] = covered ? limitedToWorkingRange(c.r[i]) : s.r[i];
        s.g[i] = covered ? limitedToWorkingRange(c.g[i]) : s.g[i];
        s.b[i] = covered ? limitedToWorkingRange(c.b[i]) : s.b[i];
    }
    detail::storePixels(s, count, out);
}

void localBody(LocalSpan k, const Rgba* s, const Rgba* m, const Rgba* guide, const Rgba* original, int count,
               Rgba* out)
{
    SpanChannels mask;
    detail::loadPixels(m, count, mask);
    // Most masks cover a small part of the photo: a span with no coverage is its sample as it
    // stands, exactly what the passes below would give it.
    bool anyCovered = false;
#pragma omp simd reduction(|| : anyCovered)
    for (int i = 0; i < count; ++i)
        anyCovered = anyCovered || mask.r[i] > 0.0f;
    if (!anyCovered) {
        std::copy_n(s, count, out);
        return;
    }
    SpanChannels source;
    detail::loadPixels(s, count, source);
    Channels c;
    exposeSpan(k, source, mask, count, c);
    if (k.temperature != 0.0f || k.tint != 0.0f)
        whiteBalanceSpan(k, count, c);
    if (k.highlights != 0.0f || k.shadows != 0.0f)
        highlightsShadowsSpan(k, count, c);
    if (k.clarity != 0.0f)
        claritySpan(k, guide, original, count, c);
    if (k.contrast != 0.0f)
        contrastSpan(k, count, c);
    if (k.saturation != 0.0f)
        saturationSpan(k, count, c);
    storeSpan(source, mask, count, c, out);
}

} // namespace

void qvLocal::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    const LocalSpan k{m_exposure, m_temperature, m_tint, m_contrast, m_highlights, m_shadows, m_clarity, m_saturation};
    pipeline::detail::runSpanVariant<localBody>(k, inputs[0], inputs[1], inputs[2], inputs[3], count, out);
}

} // namespace pipeline::kernels
