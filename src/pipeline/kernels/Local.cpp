#include "pipeline/kernels/Local.h"

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SpanPixels.h"
#include "pipeline/kernels/detail/VectorMath.h"
#include "pipeline/kernels/detail/VectorToneMath.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pipeline::kernels {

namespace {

// The span runs as one branch-free pass over the span's colour held one channel per array, built
// for the controls that are on (saturation joins the storing pass): a control that is off costs
// nothing, as the call operator skips its step. Lanes without coverage are computed like the
// others and dropped at the end.
//
// Every step but white balance and saturation scales the whole pixel, so the pass sums their
// stops and applies them with one exponential at the end. The luminance the steps read is known
// from those stops (log2 of the balanced luminance plus the stops so far), so one logarithm
// serves highlights, shadows and contrast, and contrast's gain n^2.2 / y is a difference of logs.

using detail::SpanChannels;

/// The controls as the pass uses them: slider scales and stop factors folded in.
struct LocalSpan {
    float exposure;     // stops at full coverage
    float warm;         // stops on red (and off blue) at full coverage
    float green;        // stops on green at full coverage
    float contrast;     // log2 of the curve's slope at full coverage
    float highlights;   // stops at full coverage
    float shadows;      // stops at full coverage
    float clarity;      // stops at full coverage, before the detail and mid-tone weights
    float saturation;
};

/// The colour being adjusted, one channel per array, and each pixel's coverage.
struct Channels {
    float r[SpanNode::kMaxSpan];
    float g[SpanNode::kMaxSpan];
    float b[SpanNode::kMaxSpan];
    float w[SpanNode::kMaxSpan];
};

inline float luma(float r, float g, float b) { return detail::luminance({r, g, b}); }

constexpr float kPivot = 0.46f;
/// log2 of the luminance below which contrast leaves a pixel alone (0.000001).
constexpr float kContrastFloorStops = -19.93156857f;

/// Contrast's stops for a pixel of display value l = y^(1/2.2), log2 y = logY: the S-curve's two
/// halves computed alike and chosen by a select, at most 6 stops (64×); 0 outside (0, 1).
inline float contrastStops(float logY, float l, float slope)
{
    using namespace detail;
    const bool low = l < kPivot;
    const float t = low ? l * (1.0f / kPivot) : (1.0f - l) * (1.0f / (1.0f - kPivot));
    const float part = (low ? kPivot : 1.0f - kPivot) * t / (slope + (1.0f - slope) * t);
    const float n = low ? part : 1.0f - part;
    // n ≥ 2^−127 wherever the stops are kept: l ≥ y^(1/2.2) with y > 0.000001.
    const float curve = std::min(2.2f * log2Centred(n) - logY, 6.0f);
    // Two selects in a row: gcc 12 does not vectorise one select on a combined condition here.
    const float visible = logY > kContrastFloorStops ? curve : 0.0f;
    return l < 1.0f ? visible : 0.0f;
}

/// Clarity's stops at full coverage for pixel i: the original's detail against the guide's base,
/// soft-limited, weighted to the mid-tones.
inline float clarityStops(const LocalSpan& k, const SpanChannels& g, const SpanChannels& o, int i)
{
    using namespace detail;
    const float y0 = vlog2AboveFloor(std::max(luma(o.r[i], o.g[i], o.b[i]), 0.0f) + 0.0005f);
    const float detailStops = (1.0f - g.r[i]) * y0 - g.g[i];
    // (clamp01(2^z))^(1/2.2) in one exponential: 2^z is positive, so the clamp is a min on z.
    const float base = vexp2InRange(std::min(g.r[i] * y0 + g.g[i], 0.0f) * (1.0f / 2.2f));
    // The soft limit is tanh of the clamped detail.
    return k.clarity * tanhSpan(clamp(detailStops, -6.0f, 6.0f)) * midToneWeightSpan(base);
}

/// Which white balance gains are on (none, one or both), and whether an exposure comes before
/// them: the bits of a span body's `Balance`.
constexpr int kWarm = 1;
constexpr int kGreen = 2;
constexpr int kExposed = 4;

template <int Balance, bool Tones, bool Clarity, bool Contrast>
void adjustSpan(const LocalSpan& k, const SpanChannels& s, const SpanChannels& m, const Rgba* guide,
                const Rgba* original, int count, Channels& c)
{
    using namespace detail;
    SpanChannels g;
    SpanChannels o;
    if constexpr (Clarity) {
        loadPixels(guide, count, g);
        loadPixels(original, count, o);
    }
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        // max before min: NaN coverage becomes 0, so no lane feeds NaN to the exponentials.
        const float w = std::min(std::max(0.0f, m.r[i]), 1.0f);
        float stops = k.exposure * w;
        float r = s.r[i];
        float gr = s.g[i];
        float b = s.b[i];
        float y = luma(r, gr, b);
        if constexpr ((Balance & (kWarm | kGreen)) != 0) {
            // The pixel scaled by u = 2^(warm stops): red by u², green by u and its own gain, blue
            // as it is, so two exponentials stand for three; the renormalising ratio (or 1/u where
            // the luminance is too small to renormalise) takes u off again.
            const float u = (Balance & kWarm) != 0 ? vexp2InRange(k.warm * w) : 1.0f;
            r *= u * u;
            gr *= (Balance & kGreen) != 0 ? u * vexp2InRange(k.green * w) : u;
            const float after = luma(r, gr, b);
            // The exposure scales both luminances alike: it leaves their ratio, not the floor.
            const float exposure = (Balance & kExposed) != 0 ? vexp2InRange(stops) : 1.0f;
            const bool renormalise = after * exposure > 0.000001f * u;
            const float ratio = (renormalise ? y : 1.0f) / (renormalise ? after : u);
            r *= ratio;
            gr *= ratio;
            b *= ratio;
            y = renormalise ? y : after * ratio;
        }
        if constexpr (Tones || Contrast) {
            // Non-positive luminance floors to 2^−126: display value ≈ 2^−57, all shadow and no
            // contrast, as zero is.
            float logY = vlog2AboveFloor(std::max(y, 0x1p-126f)) + stops;
            if constexpr (Tones) {
                // NaN luminance makes the pixel NaN, as per pixel: the exponential keeps NaN.
                const float l = vexp2(logY * (1.0f / 2.2f));
                const float hi = smoothstepOver(0.35f, 1.0f / 0.65f, l);
                const float sh = 1.0f - smoothstepOver(0.0f, 1.0f / 0.55f, l);
                const float lift = w * (k.highlights * hi + k.shadows * sh);
                stops += lift;
                logY += lift;
            }
            if constexpr (Clarity) {
                const float lift = w * clarityStops(k, g, o, i);
                stops += lift;
                logY += lift;
            }
            if constexpr (Contrast) {
                const float l = vexp2InRange(logY * (1.0f / 2.2f));
                stops += contrastStops(logY, l, vexp2InRange(k.contrast * w));
            }
        } else if constexpr (Clarity) {
            stops += w * clarityStops(k, g, o, i);
        }
        // The full exponential: NaN stops (from NaN colour) make the pixel NaN, as per pixel.
        const float gain = vexp2(stops);
        c.r[i] = r * gain;
        c.g[i] = gr * gain;
        c.b[i] = b * gain;
        c.w[i] = w;
    }
}

/// Saturation, when on, then the working range. Uncovered pixels (coverage ≤ 0 or NaN) are the
/// sample itself, bit for bit.
template <bool Saturate>
void storeSpan(const LocalSpan& k, SpanChannels& s, const SpanChannels& m, int count, const Channels& c, Rgba* out)
{
    using detail::limitedToWorkingRange;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        float r = c.r[i];
        float g = c.g[i];
        float b = c.b[i];
        if constexpr (Saturate) {
            const float y = luma(r, g, b);
            const float push = std::max(1.0f + k.saturation * c.w[i], 0.0f);
            r = std::max((r - y) * push + y, 0.0f);
            g = std::max((g - y) * push + y, 0.0f);
            b = std::max((b - y) * push + y, 0.0f);
        }
        const bool covered = m.r[i] > 0.0f;
        s.r[i] = covered ? limitedToWorkingRange(r) : s.r[i];
        s.g[i] = covered ? limitedToWorkingRange(g) : s.g[i];
        s.b[i] = covered ? limitedToWorkingRange(b) : s.b[i];
    }
    detail::storePixels(s, count, out);
}

template <int Balance, bool Tones, bool Clarity, bool Contrast>
void localBody(LocalSpan k, const Rgba* s, const Rgba* m, const Rgba* guide, const Rgba* original, int count,
               Rgba* out)
{
    SpanChannels mask;
    detail::loadPixels(m, count, mask);
    // Most masks cover a small part of the photo: a span with no coverage is its sample as it
    // stands, exactly what the passes below would give it.
    // A count, not a logical or: gcc keeps an or-reduction scalar, one compare at a time.
    int covered = 0;
#pragma omp simd reduction(+ : covered)
    for (int i = 0; i < count; ++i)
        covered += mask.r[i] > 0.0f ? 1 : 0;
    if (covered == 0) {
        std::copy_n(s, count, out);
        return;
    }
    SpanChannels source;
    detail::loadPixels(s, count, source);
    Channels c;
    adjustSpan<Balance, Tones, Clarity, Contrast>(k, source, mask, guide, original, count, c);
    if (k.saturation != 0.0f)
        storeSpan<true>(k, source, mask, count, c, out);
    else
        storeSpan<false>(k, source, mask, count, c, out);
}

using LocalRun = void (*)(LocalSpan, const Rgba*, const Rgba*, const Rgba*, const Rgba*, int, Rgba*);

template <int... Flags>
constexpr std::array<LocalRun, sizeof...(Flags)> localRuns(std::integer_sequence<int, Flags...>)
{
    using pipeline::detail::runSpanVariant;
    return {&runSpanVariant<localBody<(Flags >> 3), (Flags & 1) != 0, (Flags & 2) != 0, (Flags & 4) != 0>, LocalSpan,
                            const Rgba*, const Rgba*, const Rgba*, const Rgba*, int, Rgba*>...};
}

/// The span body for the controls that are on, each built for every instruction set.
LocalRun localRunFor(const LocalSpan& k)
{
    static constexpr auto kRuns = localRuns(std::make_integer_sequence<int, 64>{});
    int balance = (k.warm != 0.0f ? kWarm : 0) | (k.green != 0.0f ? kGreen : 0);
    balance |= balance != 0 && k.exposure != 0.0f ? kExposed : 0;
    const int flags = balance << 3 | (k.highlights != 0.0f || k.shadows != 0.0f ? 1 : 0) | (k.clarity != 0.0f ? 2 : 0)
                      | (k.contrast != 0.0f ? 4 : 0);
    return kRuns[std::size_t(flags)];
}

} // namespace

void qvLocal::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    const LocalSpan k{m_exposure,   0.35f * m_temperature, -0.25f * m_tint, 1.2f * m_contrast,
                      m_highlights, m_shadows,             0.7f * m_clarity, m_saturation};
    localRunFor(k)(k, inputs[0], inputs[1], inputs[2], inputs[3], count, out);
}

} // namespace pipeline::kernels
