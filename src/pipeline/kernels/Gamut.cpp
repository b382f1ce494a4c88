#include "pipeline/kernels/Gamut.h"

#include "pipeline/kernels/detail/SpanVariants.h"

namespace pipeline::kernels {

namespace {

/// The call operator with its early return as a select per channel (a select of whole pixels
/// becomes a branch), so that colours inside P3 still pass bit for bit.
inline Rgba bringIntoP3(const Rgba& s)
{
    using namespace detail;
    const Vec3 c = rgbOf(s);
    const float luma = clamp01(luminance(c));
    const Vec3 d = kP3FromSrgb * c - luma;
    const float hi = maxComponent(d);
    const float lo = minComponent(d);
    const float kHi = hi > 0.0f ? (1.0f - luma) / hi : 1.0f;
    const float kLo = lo < 0.0f ? -luma / lo : 1.0f;
    const float k = std::min(std::min(1.0f, kHi), kLo);
    const Vec3 moved = kSrgbFromP3 * (d * k + luma);
    const bool inside = k >= 1.0f;
    return {inside ? s.r : moved.x, inside ? s.g : moved.y, inside ? s.b : moved.z, s.a};
}

void gamutBody(const Rgba* in, int count, Rgba* out)
{
#pragma omp simd
    for (int i = 0; i < count; ++i)
        out[i] = bringIntoP3(in[i]);
}

} // namespace

void qvGamut::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    detail::runSpanVariant<gamutBody>(inputs[0], count, out);
}

} // namespace pipeline::kernels
