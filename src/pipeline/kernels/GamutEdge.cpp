#include "pipeline/kernels/GamutEdge.h"

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SpanPixels.h"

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

/// The call operator on one colour held as three channels. A function of its own, not the
/// loop's body: locals of a simd loop body whose address is taken become arrays in memory.
inline void edgeChannels(float& red, float& green, float& blue, const Mat3& toOutput, const Mat3& fromOutput)
{
    const Vec3 s{red, green, blue};
    const Vec3 t = toOutput * s;
    const Vec3 moved = gamutEdge::edged(s, t, fromOutput);
    // Selects per channel: a select of whole structs becomes a branch.
    const bool inside = detail::qvOutsideBox(t) <= 0.0f;
    red = inside ? s.x : moved.x;
    green = inside ? s.y : moved.y;
    blue = inside ? s.z : moved.z;
}

void gamutEdgeBody(Mat3 toOutput, Mat3 fromOutput, const Rgba* in, int count, Rgba* out)
{
    using namespace detail;
    for (int start = 0; start < count; start += SpanNode::kMaxSpan) {
        const int n = std::min(count - start, SpanNode::kMaxSpan);
        if (anyOutside(in + start, toOutput, n) == 0) {
            std::memcpy(out + start, in + start, sizeof(Rgba) * static_cast<std::size_t>(n));
            continue;
        }
        SpanChannels c;
        loadPixels(in + start, n, c);
#pragma omp simd
        for (int i = 0; i < n; ++i)
            edgeChannels(c.r[i], c.g[i], c.b[i], toOutput, fromOutput);
        storePixels(c, n, out + start);
    }
}

} // namespace

void gamutEdge::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    pipeline::detail::runExactSpanVariant<gamutEdgeBody>(m_toOutput, m_fromOutput, inputs[0], count, out);
}

} // namespace pipeline::kernels
