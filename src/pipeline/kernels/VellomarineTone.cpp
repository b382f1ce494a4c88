#include "pipeline/kernels/VellomarineTone.h"

#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SpanPixels.h"
#include "pipeline/kernels/detail/VectorMath.h"
#include "pipeline/kernels/detail/VectorToneMath.h"

namespace pipeline::kernels {

namespace {

// Choices that hold for a whole span (guide, brightness) are template parameters: a bool
// read inside the loop stops gcc from vectorising it.
struct ToneSpan {
    float brightness, clarity;
    bool hasGuide;
    float brightnessExponent;
};

/// `detail::qvSoftLimit` with the vector exponential.
inline float softLimitSpan(float x)
{
    const float e = detail::vexp(2.0f * detail::clamp(x, -6.0f, 6.0f));
    return (e - 1.0f) / (e + 1.0f);
}

inline float logLuminanceSpan(float r, float g, float b)
{
    return detail::vlog2(std::max(detail::luminance({r, g, b}), 0.0f) + 0.0005f);
}

/// The clarity gain of each pixel, given its log luminance y. The display value of the base,
/// pow(min(2^base, 1), 1/2.2), is taken as one exponential, 2^(min(base, 0)/2.2).
template <bool kHasGuide>
void clarityGains(const ToneSpan& k, const Rgba* src, const Rgba* original, const Rgba* guide, const float* y,
                  int count, float* gains)
{
    using namespace detail;
    const float strength = k.clarity * 0.7f;
    float originalYs[SpanNode::kMaxSpan];
    SpanChannels g;
    const float* originalY = y;
    if constexpr (kHasGuide) {
        // Before any stage that changes the image, the original is the source itself.
        if (original != src) {
            SpanChannels o;
            loadPixels(original, count, o);
#pragma omp simd
            for (int i = 0; i < count; ++i)
                originalYs[i] = logLuminanceSpan(o.r[i], o.g[i], o.b[i]);
            originalY = originalYs;
        }
        loadPixels(guide, count, g);
    }
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        float base = y[i];
        if constexpr (kHasGuide)
            base = g.r[i] * originalY[i] + g.g[i] + (y[i] - originalY[i]);
        const float pb = vexp2(std::min(base, 0.0f) * (1.0f / 2.2f));
        gains[i] = vexp2(strength * softLimitSpan(y[i] - base) * midToneWeightSpan(pb));
    }
}

/// Scales each pixel by its clarity gain, then applies brightness: a luminance gain of
/// L^(e − 1), the power curve on the display value l = L^(1/2.2) (l ↦ l^e) folded into one
/// exponent. Pixels at black or at and above white keep the clarity result.
template <bool kBrighten>
void applyGainsAndBrightness(const ToneSpan& k, const float* gains, int count, detail::SpanChannels& c)
{
    using namespace detail;
    const float exponent = k.brightnessExponent - 1.0f;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float r = c.r[i] * gains[i], g = c.g[i] * gains[i], b = c.b[i] * gains[i];
        float gain = 1.0f;
        if constexpr (kBrighten) {
            const float luma = std::max(luminance({r, g, b}), 0.0f);
            const float curve = vexp2(exponent * vlog2(luma));
            // Two selects: gcc 12 does not vectorise a select on `a && b`.
            gain = luma < 1.0f ? curve : 1.0f;
            gain = luma > 0.000001f ? gain : 1.0f;
        }
        c.r[i] = r * gain;
        c.g[i] = g * gain;
        c.b[i] = b * gain;
    }
}

void vellomarineToneBody(ToneSpan k, const Rgba* src, const Rgba* original, const Rgba* guide, int count, Rgba* out)
{
    detail::SpanChannels c;
    detail::loadPixels(src, count, c);
    float gains[SpanNode::kMaxSpan];
    if (k.clarity != 0.0f) {
        float y[SpanNode::kMaxSpan];
#pragma omp simd
        for (int i = 0; i < count; ++i)
            y[i] = logLuminanceSpan(c.r[i], c.g[i], c.b[i]);
        if (k.hasGuide)
            clarityGains<true>(k, src, original, guide, y, count, gains);
        else
            clarityGains<false>(k, src, original, guide, y, count, gains);
    } else {
#pragma omp simd
        for (int i = 0; i < count; ++i)
            gains[i] = 1.0f;
    }
    if (k.brightness != 0.0f)
        applyGainsAndBrightness<true>(k, gains, count, c);
    else
        applyGainsAndBrightness<false>(k, gains, count, c);
    detail::storePixels(c, count, out);
}

} // namespace

void vellomarineTone::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    const ToneSpan k{m_brightness, m_clarity, m_hasGuide, m_brightnessExponent};
    pipeline::detail::runSpanVariant<vellomarineToneBody>(k, inputs[0], inputs[1], inputs[2], count, out);
}

} // namespace pipeline::kernels
