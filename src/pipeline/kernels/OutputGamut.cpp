#include "pipeline/kernels/OutputGamut.h"

#include "pipeline/engine/ImageNode.h"
#include "pipeline/kernels/detail/SpanVariants.h"

#include <cstdint>

namespace pipeline::kernels {

namespace {

/// Copies the colour and returns whether it lies outside the box, so that the call operator must
/// map it. NaN compares as outside, as in the call operator. A function of its own, not the
/// loop's body: locals of a simd loop body whose address is taken become arrays in memory.
inline bool copyIfInside(const Rgba& s, const Mat3& toOutput, Rgba& out)
{
    // Channel by channel: a whole-pixel copy is one aggregate move, which the vectoriser skips.
    out.r = s.r;
    out.g = s.g;
    out.b = s.b;
    out.a = s.a;
    return !(detail::qvOutside(detail::rgbOf(s), toOutput) <= 0.0f);
}

/// The call operator kept out of line, so that the fallback is the reference as built for the
/// baseline, not a copy recompiled with fused multiply-adds inside the AVX2 loop.
[[gnu::noinline]] Rgba outputGamutPixel(const qvOutputGamut& kernel, const Rgba& s) { return kernel(s); }

void outputGamutBody(const qvOutputGamut* kernel, Mat3 toOutput, const Rgba* in, int count, Rgba* out)
{
    for (int start = 0; start < count; start += SpanNode::kMaxSpan) {
        const int n = std::min(count - start, SpanNode::kMaxSpan);
        std::int32_t outside[SpanNode::kMaxSpan];
#pragma omp simd
        for (int i = 0; i < n; ++i)
            outside[i] = copyIfInside(in[start + i], toOutput, out[start + i]);
        for (int i = 0; i < n; ++i) {
            if (outside[i])
                out[start + i] = outputGamutPixel(*kernel, in[start + i]);
        }
    }
}

} // namespace

void qvOutputGamut::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    detail::runSpanVariant<outputGamutBody>(this, m_toOutput, inputs[0], count, out);
}

} // namespace pipeline::kernels
