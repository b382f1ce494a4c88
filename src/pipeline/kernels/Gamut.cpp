#include "pipeline/kernels/Gamut.h"

#include "pipeline/engine/ImageNode.h"
#include "pipeline/kernels/detail/SpanVariants.h"

#include <algorithm>
#include <cstring>

namespace pipeline::kernels {

namespace {

/// The offset of the colour from its grey in linear P3.
inline Vec3 offsetFromGrey(const Rgba& s, float luma) { return detail::kP3FromSrgb * detail::rgbOf(s) - luma; }

/// The call operator's scale k for the offset from grey (1 for colours inside P3), and the grey.
inline float offsetScale(const Rgba& s, float& luma)
{
    using namespace detail;
    luma = clamp01(luminance(rgbOf(s)));
    const Vec3 d = offsetFromGrey(s, luma);
    const float hi = maxComponent(d);
    const float lo = minComponent(d);
    const float kHi = hi > 0.0f ? (1.0f - luma) / hi : 1.0f;
    const float kLo = lo < 0.0f ? -luma / lo : 1.0f;
    return std::min(std::min(1.0f, kHi), kLo);
}

/// The colour with its offset scaled by k, or itself, bit for bit, when k ≥ 1. Channel by
/// channel: a select of whole pixels becomes a branch.
inline Rgba scaleOffset(const Rgba& s, float luma, float k)
{
    using namespace detail;
    const Vec3 moved = kSrgbFromP3 * (offsetFromGrey(s, luma) * k + luma);
    const bool inside = k >= 1.0f;
    return {inside ? s.r : moved.x, inside ? s.g : moved.y, inside ? s.b : moved.z, s.a};
}

void gamutBody(const Rgba* in, int count, Rgba* out)
{
    for (int start = 0; start < count; start += SpanNode::kMaxSpan) {
        const int n = std::min(count - start, SpanNode::kMaxSpan);
        float luma[SpanNode::kMaxSpan], k[SpanNode::kMaxSpan];
#pragma omp simd
        for (int i = 0; i < n; ++i)
            k[i] = offsetScale(in[start + i], luma[i]);
        // Most spans of a photo lie inside P3 and pass as they are.
        if (std::all_of(k, k + n, [](float scale) { return scale >= 1.0f; })) {
            std::memcpy(out + start, in + start, sizeof(Rgba) * std::size_t(n));
            continue;
        }
#pragma omp simd
        for (int i = 0; i < n; ++i)
            out[start + i] = scaleOffset(in[start + i], luma[i], k[i]);
    }
}

} // namespace

void qvGamut::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    detail::runSpanVariant<gamutBody>(inputs[0], count, out);
}

} // namespace pipeline::kernels
