#include "pipeline/kernels/OutputGamut.h"

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/VectorOklab.h"

#include <cstdint>

namespace pipeline::kernels {

namespace {

constexpr int kBlock = SpanNode::kMaxSpan;

/// Copies the colour and returns whether it lies outside the box, so that it must be mapped.
/// NaN compares as outside, as in the call operator. A function of its own, not the loop's
/// body: locals of a simd loop body whose address is taken become arrays in memory.
inline bool copyIfInside(const Rgba& s, const Mat3& toOutput, Rgba& out)
{
    // Channel by channel: a whole-pixel copy is one aggregate move, which the vectoriser skips.
    out.r = s.r;
    out.g = s.g;
    out.b = s.b;
    out.a = s.a;
    return !(detail::qvOutside(detail::rgbOf(s), toOutput) <= 0.0f);
}

/// Bits of a verdict: none set means the colour is bisected.
enum Verdict : std::int32_t { kBisect = 0, kSettled = 1, kPixelForm = 2 };

/// Oklab of a colour outside the box, and the call operator's verdict on it: black at
/// lightness ≤ 0, left as it is at lightness ≥ 1 (no chroma fits: the output clips it),
/// otherwise bisected. Colours whose cube roots the call operator takes through pow (zero, tiny,
/// huge or non-finite cone responses) are left to it. Bits, not nested selects between
/// integers, which gcc does not vectorise; a function, not the loop's body, whose locals would
/// become arrays in memory.
inline std::int32_t toLabWithVerdict(Vec3 c, float& lightness, float& a, float& b)
{
    const Vec3 lab = detail::vToLab(c);
    lightness = lab.x;
    a = lab.y;
    b = lab.z;
    const bool bisect = (lab.x > 0.0f) & (lab.x < 1.0f);
    return std::int32_t(!bisect) * kSettled | std::int32_t(!detail::hasPlainCubeRoots(detail::lmsOf(c))) * kPixelForm;
}

/// The call operator's bisection: the largest chroma scale in [0, 1] that fits the box, to 2^-steps.
/// For sRGB output the box is the colour's own: its colours here are finite, so the identity
/// matrix would give them back unchanged (up to the sign of a zero), and a quarter of each step
/// is left out.
template <bool kIdentity, int kSteps>
inline Vec3 bisectIntoBox(float lightness, float a, float b, const Mat3& toOutput)
{
    using namespace detail;
    float lo = 0.0f;
    float hi = 1.0f;
#pragma GCC unroll 14
    for (int i = 0; i < kSteps; ++i) {
        const float mid = (lo + hi) * 0.5f;
        const Vec3 rgb = qvToRGB(lightness, a * mid, b * mid);
        const bool outside = (kIdentity ? qvOutsideBox(rgb) : qvOutside(rgb, toOutput)) > 0.0f;
        hi = outside ? mid : hi;
        lo = outside ? lo : mid;
    }
    return qvToRGB(lightness, a * lo, b * lo);
}

/// The colours outside the box in a block, a channel or a coordinate per array.
struct OutsideColours {
    float* r;
    float* g;
    float* b;
    const float* lightness;
    const float* a;
    const float* bOpponent;
    const std::int32_t* verdict;
};

/// Bisects the colours whose verdict says so, in place.
template <bool kIdentity, int kSteps>
void bisectGathered(const OutsideColours& outside, int count, const Mat3& toOutput)
{
    int index[kBlock];
    int n = 0;
    for (int j = 0; j < count; ++j) {
        index[n] = j;
        n += outside.verdict[j] == kBisect;
    }
    float lightness[kBlock], a[kBlock], b[kBlock];
    for (int j = 0; j < n; ++j) {
        lightness[j] = outside.lightness[index[j]];
        a[j] = outside.a[index[j]];
        b[j] = outside.bOpponent[index[j]];
    }
#pragma omp simd
    for (int j = 0; j < n; ++j) {
        const Vec3 mapped = bisectIntoBox<kIdentity, kSteps>(lightness[j], a[j], b[j], toOutput);
        lightness[j] = mapped.x;
        a[j] = mapped.y;
        b[j] = mapped.z;
    }
    for (int j = 0; j < n; ++j) {
        outside.r[index[j]] = lightness[j];
        outside.g[index[j]] = a[j];
        outside.b[index[j]] = b[j];
    }
}

/// Maps the colours outside the box, `count` of them at `index`, as the call operator does, bit
/// for bit. Run through the exact span variants: fused multiply-adds would round differently
/// from the call operator, and one rounding can move a bisection step.
template <bool kIdentity, int kSteps>
void mapOutsideColours(const qvOutputGamut* kernel, Mat3 toOutput, const Rgba* in, const int* index, int count,
                       Rgba* out)
{
    float r[kBlock], g[kBlock], b[kBlock], lightness[kBlock], a[kBlock], bOpponent[kBlock];
    std::int32_t verdict[kBlock];
    for (int j = 0; j < count; ++j) {
        r[j] = in[index[j]].r;
        g[j] = in[index[j]].g;
        b[j] = in[index[j]].b;
    }
    // Black is settled in the last loop: `r[j] = black ? 0 : r[j]` would become a conditional
    // store, which the baseline cannot vectorise.
#pragma omp simd
    for (int j = 0; j < count; ++j)
        verdict[j] = toLabWithVerdict({r[j], g[j], b[j]}, lightness[j], a[j], bOpponent[j]);
    const OutsideColours outside{r, g, b, lightness, a, bOpponent, verdict};
    bisectGathered<kIdentity, kSteps>(outside, count, toOutput);
    for (int j = 0; j < count; ++j) {
        Rgba& pixel = out[index[j]];
        if ((verdict[j] & kPixelForm) != 0)
            pixel = (*kernel)(in[index[j]]);
        else if (lightness[j] <= 0.0f)
            pixel = {0.0f, 0.0f, 0.0f, pixel.a};
        else
            pixel = {r[j], g[j], b[j], pixel.a};
    }
}

bool isIdentity(const Mat3& m)
{
    const Mat3& i = detail::kIdentity;
    const auto same = [](Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    return same(m.r0, i.r0) && same(m.r1, i.r1) && same(m.r2, i.r2);
}

void mapOutside(const qvOutputGamut* kernel, const Mat3& toOutput, int steps, const Rgba* in, const int* index,
                int count, Rgba* out)
{
    using pipeline::detail::runExactSpanVariant;
    constexpr int kFull = qvOutputGamut::kFullSteps;
    constexpr int kEightBit = qvOutputGamut::kEightBitSteps;
    constexpr int kDraft = qvOutputGamut::kDraftSteps;
    const bool identity = isIdentity(toOutput);
    if (steps == kDraft && identity)
        runExactSpanVariant<mapOutsideColours<true, kDraft>>(kernel, toOutput, in, index, count, out);
    else if (steps == kDraft)
        runExactSpanVariant<mapOutsideColours<false, kDraft>>(kernel, toOutput, in, index, count, out);
    else if (steps == kEightBit && identity)
        runExactSpanVariant<mapOutsideColours<true, kEightBit>>(kernel, toOutput, in, index, count, out);
    else if (steps == kEightBit)
        runExactSpanVariant<mapOutsideColours<false, kEightBit>>(kernel, toOutput, in, index, count, out);
    else if (identity)
        runExactSpanVariant<mapOutsideColours<true, kFull>>(kernel, toOutput, in, index, count, out);
    else
        runExactSpanVariant<mapOutsideColours<false, kFull>>(kernel, toOutput, in, index, count, out);
}

void outputGamutBody(const qvOutputGamut* kernel, Mat3 toOutput, int steps, const Rgba* in, int count, Rgba* out)
{
    for (int start = 0; start < count; start += kBlock) {
        const int n = std::min(count - start, kBlock);
        std::int32_t outside[kBlock];
#pragma omp simd
        for (int i = 0; i < n; ++i)
            outside[i] = copyIfInside(in[start + i], toOutput, out[start + i]);
        int index[kBlock];
        int outsideCount = 0;
        for (int i = 0; i < n; ++i) {
            index[outsideCount] = i;
            outsideCount += outside[i];
        }
        if (outsideCount > 0)
            mapOutside(kernel, toOutput, steps, in + start, index, outsideCount, out + start);
    }
}

/// 1 where an output value lies within the box's tolerance. Asked of each channel, this is
/// `qvOutsideBox(t) <= 0` for every t without NaN (a rounded difference has the sign of the
/// exact one), and no where a channel is NaN.
inline int insideBox(float v)
{
    return static_cast<int>(v >= -0.0005f) & static_cast<int>(v <= 1.0005f);
}

/// Copies the `count` colours to `out` and sets `inside` to whether every one of them lies
/// inside the box for certain: one pass for the spans that need nothing else. Run through the
/// exact span variants, so that the output values round as the call operators' do.
void copyTestingBody(Mat3 toOutput, const Rgba* in, int count, Rgba* out, int* inside)
{
    int all = 1;
#pragma omp simd reduction(& : all)
    for (int i = 0; i < count; ++i) {
        // Channel by channel: a whole-pixel copy is one aggregate move, which the vectoriser skips.
        out[i].r = in[i].r;
        out[i].g = in[i].g;
        out[i].b = in[i].b;
        out[i].a = in[i].a;
        const Vec3 t = toOutput * Vec3{in[i].r, in[i].g, in[i].b};
        all &= insideBox(t.x) & insideBox(t.y) & insideBox(t.z);
    }
    *inside = all;
}

/// `copyTestingBody` for sRGB output, whose colours are their own output values: where every
/// channel is finite the identity matrix would give them back (up to the sign of a zero), and
/// where one is not, `insideBox` says no. The span is read as one run of floats, alpha let
/// through by its place: no shuffles, and no scalar last vector, which gcc gives a loop that
/// reads three floats of every four.
void copyTestingIdentityBody(const Rgba* in, int count, Rgba* out, int* inside)
{
    const float* values = &in->r;
    float* copy = &out->r;
    int all = 1;
#pragma omp simd reduction(& : all)
    for (int j = 0; j < 4 * count; ++j) {
        copy[j] = values[j];
        all &= insideBox(values[j]) | static_cast<int>((j & 3) == 3);
    }
    *inside = all;
}

} // namespace

void edgedOutputGamut::applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const
{
    using pipeline::detail::runExactSpanVariant;
    const bool identity = isIdentity(m_toOutput);
    for (int start = 0; start < count; start += kBlock) {
        const int n = std::min(count - start, kBlock);
        const Rgba* in = inputs[0] + start;
        int inside = 0;
        if (identity)
            runExactSpanVariant<copyTestingIdentityBody>(in, n, out + start, &inside);
        else
            runExactSpanVariant<copyTestingBody>(m_toOutput, in, n, out + start, &inside);
        if (inside != 0)
            continue;
        SpanBuffer edged;
        m_edge.applySpan(&in, first, n, edged.data());
        const Rgba* const edgedSpan = edged.data();
        m_mapping.applySpan(&edgedSpan, first, n, out + start);
    }
}

void qvOutputGamut::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    pipeline::detail::runSpanVariant<outputGamutBody>(this, m_toOutput, m_steps, inputs[0], count, out);
}

} // namespace pipeline::kernels
