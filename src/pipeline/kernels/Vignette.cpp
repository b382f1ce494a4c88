#include "pipeline/kernels/Vignette.h"

#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SpanPixels.h"
#include "pipeline/kernels/detail/VectorMath.h"

#include <algorithm>
#include <cstring>

namespace pipeline::kernels {

namespace {

using detail::SpanChannels;

struct VignetteSpan {
    Vec2 centre, cropOffset, invHalfSize, turn;
    float amount;
};

/// A span's pixels on the vignette's ramp. The crop-relative position q moves along a line as x
/// steps, so pixel i's q is the first pixel's plus i steps; the radius's scale and the ramp's
/// offset fold into one multiply-add on its length.
struct RampLine {
    float qx0, qy0, stepX, stepY;

    RampLine(const VignetteSpan& k, Vec2 first)
    {
        const float dx = first.x - k.centre.x;
        const float dy = first.y - k.centre.y;
        qx0 = (k.turn.x * dx - k.turn.y * dy - k.cropOffset.x) * k.invHalfSize.x;
        qy0 = (k.turn.y * dx + k.turn.x * dy - k.cropOffset.y) * k.invHalfSize.y;
        stepX = k.turn.x * k.invHalfSize.x;
        stepY = k.turn.y * k.invHalfSize.y;
    }

    /// Pixel i's place on the ramp, before it is clamped to [0, 1]: at most 0 in the clear
    /// centre, 1 at the crop's corners (radius √2).
    float at(float i) const
    {
        constexpr float kInvRamp = 1.0f / 0.65f;
        constexpr float kPerLength = 0.70710678f * kInvRamp;
        constexpr float kOffset = -0.35f * kInvRamp;
        const float qx = qx0 + i * stepX;
        const float qy = qy0 + i * stepY;
        return std::sqrt(qx * qx + qy * qy) * kPerLength + kOffset;
    }

    /// Whether all of the first `count` pixels lie in the clear centre (|q| below 0.35·√2),
    /// where every gain is 1 exactly (2^0 and, when brightening, 1/1). The length of q along a
    /// line is convex, so the span's largest lies at one of its ends; the margin, far above a
    /// few roundings of q, makes the answer hold for every pixel as rounded. (Squared lengths,
    /// not `at`: gcc would share `at(0)` with the loop's first pixel and no longer vectorise
    /// the loop.)
    bool inClearCentre(int count) const
    {
        constexpr float kClearLength = 0.35f * 1.41421356f - 1e-4f;
        const float last = static_cast<float>(count - 1);
        const float endX = qx0 + last * stepX;
        const float endY = qy0 + last * stepY;
        constexpr float kClear = kClearLength * kClearLength;
        return qx0 * qx0 + qy0 * qy0 < kClear && endX * endX + endY * endY < kClear;
    }
};

/// How a span's gains are worked out. Brightening holds highlights back with a division per
/// pixel that darkening does without. For every slider's amount (|amount| ≤ 63) the exponent
/// 2·amount·mask stays where 2^x needs none of `vexp2`'s guards; other amounts take the form
/// with them, which also chooses between darkening and brightening per pixel.
enum class GainForm { darkening, brightening, anyAmount };

GainForm gainFormOf(float amount)
{
    if (!(std::abs(amount) <= 63.0f))
        return GainForm::anyAmount;
    return amount > 0.0f ? GainForm::brightening : GainForm::darkening;
}

/// The gain of each pixel.
template <GainForm Form>
void gainsOf(const RampLine& line, float amount, const SpanChannels& c, int count, float* gains)
{
    using namespace detail;
    constexpr bool kMayBrighten = Form != GainForm::darkening;
    const bool brightening = amount > 0.0f;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float t = clamp01(line.at(static_cast<float>(i)));
        const float mask = t * t * t * (t * (6.0f * t - 15.0f) + 10.0f);
        const float exponent = 2.0f * amount * mask;
        const float gain = Form == GainForm::anyAmount ? vexp2(exponent) : vexp2Within(exponent);
        float g = gain;
        if constexpr (kMayBrighten) {
            const float y = std::max(luminance({c.r[i], c.g[i], c.b[i]}), 0.0f);
            const float held = std::max(1.0f, gain / (1.0f + y * (gain - 1.0f)));
            g = brightening ? held : gain;
        }
        gains[i] = g;
    }
}

template <GainForm Form>
void vignetteBody(VignetteSpan k, const Rgba* in, Vec2 first, int count, Rgba* out)
{
    using namespace detail;
    const RampLine line(k, first);
    if (line.inClearCentre(count)) {
        std::memcpy(out, in, sizeof(Rgba) * static_cast<std::size_t>(count));
        return;
    }
    SpanChannels c;
    if constexpr (Form != GainForm::darkening)
        loadPixels(in, count, c);
    float gains[SpanNode::kMaxSpan];
    gainsOf<Form>(line, k.amount, c, count, gains);
    storeScaled(in, gains, count, out);
}

/// The vignette, then the gamut's test on the vignetted colours: sets `kept` to whether
/// `qvGamut` keeps every one of them as it is.
template <GainForm Form>
void vignetteThenTestBody(VignetteSpan k, const Rgba* in, Vec2 first, int count, Rgba* out, int* kept)
{
    using namespace detail;
    SpanChannels c;
    loadPixels(in, count, c);
    float gains[SpanNode::kMaxSpan];
    const RampLine line(k, first);
    if (line.inClearCentre(count))
        std::fill_n(gains, count, 1.0f);
    else
        gainsOf<Form>(line, k.amount, c, count, gains);
    int keeps = 1;
#pragma omp simd reduction(& : keeps)
    for (int i = 0; i < count; ++i) {
        c.r[i] *= gains[i];
        c.g[i] *= gains[i];
        c.b[i] *= gains[i];
        keeps &= static_cast<int>(qvGamut::keeps({c.r[i], c.g[i], c.b[i]}));
    }
    storePixels(c, count, out);
    *kept = keeps;
}

} // namespace

void qvVignette::applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const
{
    using pipeline::detail::runSpanVariant;
    const VignetteSpan k{m_centre, m_cropOffset, m_invHalfSize, m_turn, m_amount};
    switch (gainFormOf(m_amount)) {
    case GainForm::darkening:
        runSpanVariant<vignetteBody<GainForm::darkening>>(k, inputs[0], first, count, out);
        break;
    case GainForm::brightening:
        runSpanVariant<vignetteBody<GainForm::brightening>>(k, inputs[0], first, count, out);
        break;
    case GainForm::anyAmount:
        runSpanVariant<vignetteBody<GainForm::anyAmount>>(k, inputs[0], first, count, out);
        break;
    }
}

void vignetteThenGamut::applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const
{
    using pipeline::detail::runSpanVariant;
    const qvVignette& v = m_vignette;
    const VignetteSpan k{v.m_centre, v.m_cropOffset, v.m_invHalfSize, v.m_turn, v.m_amount};
    int kept = 0;
    switch (gainFormOf(v.m_amount)) {
    case GainForm::darkening:
        runSpanVariant<vignetteThenTestBody<GainForm::darkening>>(k, inputs[0], first, count, out, &kept);
        break;
    case GainForm::brightening:
        runSpanVariant<vignetteThenTestBody<GainForm::brightening>>(k, inputs[0], first, count, out, &kept);
        break;
    case GainForm::anyAmount:
        runSpanVariant<vignetteThenTestBody<GainForm::anyAmount>>(k, inputs[0], first, count, out, &kept);
        break;
    }
    if (kept != 0)
        return;
    SpanBuffer vignetted;
    std::memcpy(vignetted.data(), out, sizeof(Rgba) * static_cast<std::size_t>(count));
    const Rgba* const span = vignetted.data();
    qvGamut{}.applySpan(&span, first, count, out);
}

} // namespace pipeline::kernels
