#include "pipeline/kernels/OutputGamut.h"

#include "pipeline/engine/ImageNode.h"
#include "pipeline/kernels/detail/SpanVariants.h"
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

/// The call operator's mapping of a colour outside the box, with its branches as selects.
/// Writes the result and returns whether the call operator must map the colour instead: its
/// cube roots go through pow (zero, tiny, huge or non-finite cone responses).
inline bool mapIntoBox(Vec3 c, const Mat3& toOutput, Vec3& out)
{
    using namespace detail;
    const Vec3 lms = lmsOf(c);
    const Vec3 lab = vToLab(c);
    float lo = 0.0f;
    float hi = 1.0f;
#pragma GCC unroll 14
    for (int i = 0; i < 14; ++i) {
        const float mid = (lo + hi) * 0.5f;
        const bool outside = qvOutside(qvToRGB(lab.x, lab.y * mid, lab.z * mid), toOutput) > 0.0f;
        hi = outside ? mid : hi;
        lo = outside ? lo : mid;
    }
    const Vec3 mapped = qvToRGB(lab.x, lab.y * lo, lab.z * lo);
    const bool black = lab.x <= 0.0f;
    const bool kept = lab.x >= 1.0f; // no chroma fits: the output clips it
    out.x = black ? 0.0f : (kept ? c.x : mapped.x);
    out.y = black ? 0.0f : (kept ? c.y : mapped.y);
    out.z = black ? 0.0f : (kept ? c.z : mapped.z);
    return !hasPlainCubeRoots(lms);
}

/// Maps the colours outside the box, `count` of them at `index`, as the call operator does, bit
/// for bit. Out of line on purpose: it is built for the baseline only, whose vector arithmetic
/// is the scalar arithmetic lane by lane; inlined into the AVX2 loop, fused multiply-adds would
/// round differently, and one rounding can move a bisection step.
[[gnu::noinline]] void mapOutsideColours(const qvOutputGamut& kernel, const Mat3& toOutput, const Rgba* in,
                                         const int* index, int count, Rgba* out)
{
    float r[kBlock], g[kBlock], b[kBlock];
    std::int32_t needsPixelForm[kBlock];
    for (int j = 0; j < count; ++j) {
        r[j] = in[index[j]].r;
        g[j] = in[index[j]].g;
        b[j] = in[index[j]].b;
    }
#pragma omp simd
    for (int j = 0; j < count; ++j) {
        Vec3 mapped;
        needsPixelForm[j] = mapIntoBox({r[j], g[j], b[j]}, toOutput, mapped);
        r[j] = mapped.x;
        g[j] = mapped.y;
        b[j] = mapped.z;
    }
    for (int j = 0; j < count; ++j) {
        Rgba& pixel = out[index[j]];
        pixel = needsPixelForm[j] ? kernel(in[index[j]]) : Rgba{r[j], g[j], b[j], pixel.a};
    }
}

void outputGamutBody(const qvOutputGamut* kernel, Mat3 toOutput, const Rgba* in, int count, Rgba* out)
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
            mapOutsideColours(*kernel, toOutput, in + start, index, outsideCount, out + start);
    }
}

} // namespace

void qvOutputGamut::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    detail::runSpanVariant<outputGamutBody>(this, m_toOutput, inputs[0], count, out);
}

} // namespace pipeline::kernels
