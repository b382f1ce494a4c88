#include "pipeline/kernels/GamutEdge.h"

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/SpanVariants.h"

#include <cstring>

namespace pipeline::kernels {

namespace {

/// Whether any of the `count` colours lies outside the box. Without fused multiply-adds, so
/// each lane rounds as the call operator's test does; NaN counts as outside.
int anyOutside(const Rgba* in, Mat3 toOutput, int count)
{
    int outside = 0;
#pragma omp simd reduction(| : outside)
    for (int i = 0; i < count; ++i)
        outside |= static_cast<int>(!(detail::qvOutside(detail::rgbOf(in[i]), toOutput) <= 0.0f));
    return outside;
}

void gamutEdgeBody(const gamutEdge* kernel, Mat3 toOutput, const Rgba* in, int count, Rgba* out)
{
    for (int start = 0; start < count; start += SpanNode::kMaxSpan) {
        const int n = std::min(count - start, SpanNode::kMaxSpan);
        if (anyOutside(in + start, toOutput, n) == 0) {
            std::memcpy(out + start, in + start, sizeof(Rgba) * static_cast<std::size_t>(n));
            continue;
        }
        for (int i = start; i < start + n; ++i)
            out[i] = (*kernel)(in[i]);
    }
}

} // namespace

void gamutEdge::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    pipeline::detail::runExactSpanVariant<gamutEdgeBody>(this, m_toOutput, inputs[0], count, out);
}

} // namespace pipeline::kernels
