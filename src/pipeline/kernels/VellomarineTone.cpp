#include "pipeline/kernels/VellomarineTone.h"

#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SpanPixels.h"
#include "pipeline/kernels/detail/VectorMath.h"
#include "pipeline/kernels/detail/VectorToneMath.h"

namespace pipeline::kernels {

namespace {

// Choices that hold for a whole span (guide, brightness) are made outside the loops, the
// guide's as a template parameter: a bool read inside a loop stops gcc from vectorising it.
struct ToneSpan {
    float brightness, clarity;
    bool hasGuide;
    float brightnessExponent;
};

/// `detail::qvSoftLimit` with the span tanh.
inline float softLimitSpan(float x) { return detail::tanhSpan(detail::clamp(x, -6.0f, 6.0f)); }

inline float logLuminanceSpan(float r, float g, float b)
{
    return detail::vlog2AboveFloor(std::max(detail::luminance({r, g, b}), 0.0f) + 0.0005f);
}

/// The clarity stops of each pixel, log2 of its gain, given its log luminance y. The display
/// value of the base, pow(min(2^base, 1), 1/2.2), is taken as one exponential,
/// 2^(min(base, 0)/2.2).
template <bool kHasGuide>
void clarityStops(const ToneSpan& k, const Rgba* src, const Rgba* original, const Rgba* guide, const float* y,
                  int count, float* stops)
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
        stops[i] = strength * softLimitSpan(y[i] - base) * midToneWeightSpan(pb);
    }
}

/// Adds brightness to the clarity stops: a luminance gain of L^(e − 1), the power curve on the
/// display value l = L^(1/2.2) (l ↦ l^e) folded into one exponent, on the luminance L the
/// clarity gain gives, log2 L = log2 of the source's luminance + the clarity stops. Pixels at
/// black (L ≤ 10^−6) or at and above white keep the clarity result.
void addBrightnessStops(const ToneSpan& k, const detail::SpanChannels& c, int count, float* stops)
{
    using namespace detail;
    // log2 10^−6, and a floor far below it that keeps the logarithm's input positive.
    constexpr float kLogBlack = -19.931568f;
    constexpr float kLumaFloor = 1e-30f;
    const float exponent = k.brightnessExponent - 1.0f;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float luma = std::max(luminance({c.r[i], c.g[i], c.b[i]}), kLumaFloor);
        const float logLuma = vlog2AboveFloor(luma) + stops[i];
        // Two selects: gcc 12 does not vectorise a select on `a && b`.
        float brightness = logLuma < 0.0f ? exponent * logLuma : 0.0f;
        brightness = logLuma > kLogBlack ? brightness : 0.0f;
        stops[i] += brightness;
    }
}

// Clarity and brightness both scale the colour, so their stops add up and each pixel takes one
// exponential and one scaling.
void vellomarineToneBody(ToneSpan k, const Rgba* src, const Rgba* original, const Rgba* guide, int count, Rgba* out)
{
    detail::SpanChannels c;
    detail::loadPixels(src, count, c);
    float stops[SpanNode::kMaxSpan];
    if (k.clarity != 0.0f) {
        float y[SpanNode::kMaxSpan];
#pragma omp simd
        for (int i = 0; i < count; ++i)
            y[i] = logLuminanceSpan(c.r[i], c.g[i], c.b[i]);
        if (k.hasGuide)
            clarityStops<true>(k, src, original, guide, y, count, stops);
        else
            clarityStops<false>(k, src, original, guide, y, count, stops);
    } else {
#pragma omp simd
        for (int i = 0; i < count; ++i)
            stops[i] = 0.0f;
    }
    if (k.brightness != 0.0f)
        addBrightnessStops(k, c, count, stops);
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float gain = detail::vexp2(stops[i]);
        c.r[i] *= gain;
        c.g[i] *= gain;
        c.b[i] *= gain;
    }
    detail::storePixels(c, count, out);
}

} // namespace

void vellomarineTone::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    const ToneSpan k{m_brightness, m_clarity, m_hasGuide, m_brightnessExponent};
    pipeline::detail::runSpanVariant<vellomarineToneBody>(k, inputs[0], inputs[1], inputs[2], count, out);
}

} // namespace pipeline::kernels
