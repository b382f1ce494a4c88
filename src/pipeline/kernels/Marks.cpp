#include "pipeline/kernels/Marks.h"

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/VectorGuideMath.h"

namespace pipeline::kernels {

namespace {

// Both marks compute the span's pixels one channel per array and store them with one
// interleaving pass (see VectorGuideMath.h: gcc 12 would store a pixel whose alpha is the
// sample's one float at a time). Samples are read into float locals before any min, max or
// select: on struct members gcc 12 selects between addresses and leaves the loop scalar.

using detail::SpanChannels;

void maskOverlayBody(const Rgba* photo, const Rgba* mask, int count, Rgba* out)
{
    using namespace detail;
    SpanChannels c;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const Rgba s = photo[i];
        const float a = 0.55f * clamp01(mask[i].r) * s.a;
        c.r[i] = s.r + (1.0f * s.a - s.r) * a;
        c.g[i] = s.g + (0.17f * s.a - s.g) * a;
        c.b[i] = s.b + (0.0f * s.a - s.b) * a;
        c.a[i] = s.a;
    }
    storePixels(c.r, c.g, c.b, c.a, count, out);
}

/// The call operator's early returns as chained selects, one per channel: a pixel that is not
/// marked is its sample, bit for bit. In the AVX2 and AVX-512 builds the display matrix runs
/// with fused multiply-adds, so a brightness within a float ulp of a threshold may be marked
/// where the call operator does not (or the reverse); the sRGB screen's identity matrix is
/// exact in every build.
void clippingBody(Mat3 toDisplay, const Rgba* in, int count, Rgba* out)
{
    const float m00 = toDisplay.r0.x, m01 = toDisplay.r0.y, m02 = toDisplay.r0.z;
    const float m10 = toDisplay.r1.x, m11 = toDisplay.r1.y, m12 = toDisplay.r1.z;
    const float m20 = toDisplay.r2.x, m21 = toDisplay.r2.y, m22 = toDisplay.r2.z;
    SpanChannels c;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const Rgba s = in[i];
        const float x = m00 * s.r + m01 * s.g + m02 * s.b;
        const float y = m10 * s.r + m11 * s.g + m12 * s.b;
        const float z = m20 * s.r + m21 * s.g + m22 * s.b;
        const float brightest = std::max(std::max(x, y), z);
        const bool translucent = s.a < 0.999f;
        const bool clipped = brightest >= 0.998f;
        const bool crushed = brightest <= 0.0002f;
        const float r = clipped ? 1.0f : (crushed ? 0.0f : s.r);
        const float g = clipped ? 0.02f : (crushed ? 0.25f : s.g);
        const float b = clipped ? 0.02f : (crushed ? 1.0f : s.b);
        const float a = clipped ? 1.0f : (crushed ? 1.0f : s.a);
        c.r[i] = translucent ? s.r : r;
        c.g[i] = translucent ? s.g : g;
        c.b[i] = translucent ? s.b : b;
        c.a[i] = translucent ? s.a : a;
    }
    detail::storePixels(c.r, c.g, c.b, c.a, count, out);
}

} // namespace

void qvMaskOverlay::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    pipeline::detail::runSpanVariant<maskOverlayBody>(inputs[0], inputs[1], count, out);
}

void qvClipping::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    pipeline::detail::runSpanVariant<clippingBody>(m_toDisplay, inputs[0], count, out);
}

} // namespace pipeline::kernels
