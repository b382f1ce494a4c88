#include "pipeline/kernels/Gamut.h"

#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SpanPixels.h"

#include <algorithm>
#include <cstring>

namespace pipeline::kernels {

namespace {

/// The offset of the colour from its grey in linear P3.
inline Vec3 offsetFromGrey(Vec3 c, float luma) { return detail::kP3FromSrgb * c - luma; }

/// The call operator's scale k for the offset from grey (1 for colours inside P3), and the grey.
inline float offsetScale(Vec3 c, float& luma)
{
    using namespace detail;
    luma = clamp01(luminance(c));
    const Vec3 d = offsetFromGrey(c, luma);
    const float hi = maxComponent(d);
    const float lo = minComponent(d);
    const float kHi = hi > 0.0f ? (1.0f - luma) / hi : 1.0f;
    const float kLo = lo < 0.0f ? -luma / lo : 1.0f;
    return std::min(std::min(1.0f, kHi), kLo);
}

void gamutBody(const Rgba* in, int count, Rgba* out)
{
    using namespace detail;
    for (int start = 0; start < count; start += SpanNode::kMaxSpan) {
        const int n = std::min(count - start, SpanNode::kMaxSpan);
        SpanChannels c;
        loadPixels(in + start, n, c);
        // Most spans of a photo lie inside P3 and pass as they are.
        int fits = 1;
#pragma omp simd reduction(& : fits)
        for (int i = 0; i < n; ++i)
            fits &= static_cast<int>(qvGamut::keeps({c.r[i], c.g[i], c.b[i]}));
        if (fits != 0) {
            std::memcpy(out + start, in + start, sizeof(Rgba) * std::size_t(n));
            continue;
        }
        float luma[SpanNode::kMaxSpan], k[SpanNode::kMaxSpan];
#pragma omp simd
        for (int i = 0; i < n; ++i)
            k[i] = offsetScale({c.r[i], c.g[i], c.b[i]}, luma[i]);
        // Colours with k ≥ 1 stay as they are, bit for bit.
#pragma omp simd
        for (int i = 0; i < n; ++i) {
            const Vec3 moved = kSrgbFromP3 * (offsetFromGrey({c.r[i], c.g[i], c.b[i]}, luma[i]) * k[i] + luma[i]);
            const bool inside = k[i] >= 1.0f;
            c.r[i] = inside ? c.r[i] : moved.x;
            c.g[i] = inside ? c.g[i] : moved.y;
            c.b[i] = inside ? c.b[i] : moved.z;
        }
        storePixels(c, n, out + start);
    }
}

} // namespace

void qvGamut::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    pipeline::detail::runSpanVariant<gamutBody>(inputs[0], count, out);
}

} // namespace pipeline::kernels
