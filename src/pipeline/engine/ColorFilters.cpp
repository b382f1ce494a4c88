/*
 * Turns colour adjustments into per-pixel kernels applied over the input's own extent. The matrix,
 * curve and clamp kernels divide by alpha, work on the plain colour and multiply by the resulting
 * alpha again, while the gain works on premultiplied values directly. The matrix and the gain also
 * have span forms, which must agree with their per-pixel operators. An identity matrix or a zero
 * exposure returns the input image itself, so no node is added.
 */
#include "pipeline/engine/ColorFilters.h"

#include "pipeline/engine/ColorKernel.h"
#include "pipeline/engine/detail/SpanVariants.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pipeline {

namespace {

struct Unpremultiplied {
    float r, g, b, a;
};

inline Unpremultiplied unpremultiply(const Rgba& s)
{
    // Zero alpha gives a factor of 0 instead of a division by zero, so the colour comes out as 0.
    const float k = s.a > 0 ? 1.0f / s.a : 0.0f;
    return {s.r * k, s.g * k, s.b * k, s.a};
}

inline Rgba premultiply(float r, float g, float b, float a)
{
    return {r * a, g * a, b * a, a};
}

inline float dot(const ColorVector& v, const Unpremultiplied& c)
{
    return v.x * c.r + v.y * c.g + v.z * c.b + v.w * c.a;
}

inline Rgba applyColorMatrix(const ColorMatrix& m, const Rgba& s)
{
    const Unpremultiplied c = unpremultiply(s);
    // The colours are multiplied by the new alpha, not the old one. With a red row of (2, 0, 0, 0)
    // and the rest identity, red 0.2 at alpha 0.5 unpremultiplies to 0.4, doubles to 0.8 and is
    // stored as 0.4.
    return premultiply(dot(m.red, c) + m.bias.x, dot(m.green, c) + m.bias.y, dot(m.blue, c) + m.bias.z,
                       dot(m.alpha, c) + m.bias.w);
}

/// The matrix over a span, rounded exactly as the per-pixel form: the vector variants only run
/// more pixels of the same operations.
void colorMatrixSpan(const ColorMatrix* m, const Rgba* in, int count, Rgba* out)
{
#pragma omp simd
    for (int i = 0; i < count; ++i)
        out[i] = applyColorMatrix(*m, in[i]);
}

struct ColorMatrixKernel {
    ColorMatrix m;
    Rgba operator()(const Rgba& s) const { return applyColorMatrix(m, s); }
    void applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
    {
        // The matrix is applied to whole linear RAW images on every white-balance or exposure step.
        detail::runExactSpanVariant<colorMatrixSpan>(&m, inputs[0], count, out);
    }
};

/// Scales the colour of each pixel, alpha kept bit for bit. Two pixels to a 256-bit vector:
/// gcc vectorises a loop over the pixels, but stores each one a float at a time because of the
/// lane it keeps.
void scaleColour(float gain, const Rgba* in, int count, Rgba* out)
{
    int i = 0;
#if !defined(__clang__)
    using Float8 = float __attribute__((vector_size(32)));
    using Index8 = int __attribute__((vector_size(32)));
    const Float8 gains{gain, gain, gain, gain, gain, gain, gain, gain};
    // Stops while a whole pair is left: for a count of 5 this takes pixels 0 to 3, and the scalar
    // loop below takes pixel 4.
    for (; i + 2 <= count; i += 2) {
        Float8 pixels;
        // Copying through memcpy lets the pixels sit at any address, where a direct vector access
        // would expect 32-byte alignment.
        std::memcpy(&pixels, &in[i].r, sizeof pixels);
        // Indices 0 to 7 pick from the scaled vector and 8 to 15 from the untouched one, so 11 and
        // 15 bring back the two original alphas.
        const Float8 scaled = __builtin_shuffle(pixels * gains, pixels, Index8{0, 1, 2, 11, 4, 5, 6, 15});
        std::memcpy(&out[i].r, &scaled, sizeof scaled);
    }
#endif
    for (; i < count; ++i) {
        const Rgba s = in[i];
        out[i] = {s.r * gain, s.g * gain, s.b * gain, s.a};
    }
}

struct GainKernel {
    float gain;
    // No unpremultiply is needed: (c · a) · gain equals (c · gain) · a, so scaling the stored
    // colour scales the plain colour by the same factor.
    Rgba operator()(const Rgba& s) const { return {s.r * gain, s.g * gain, s.b * gain, s.a}; }
    void applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
    {
        // In a fused chain the span is in the first-level cache: wider vectors pay.
        detail::runSpanVariant<scaleColour>(gain, inputs[0], count, out);
    }
};

template <float (*Curve)(float)>
struct CurveKernel {
    Rgba operator()(const Rgba& s) const
    {
        const Unpremultiplied c = unpremultiply(s);
        return premultiply(Curve(c.r), Curve(c.g), Curve(c.b), c.a);
    }
};

struct ClampKernel {
    std::array<float, 4> low, high;
    Rgba operator()(const Rgba& s) const
    {
        const Unpremultiplied c = unpremultiply(s);
        const float a = std::clamp(c.a, low[3], high[3]);
        // Limits apply to the plain colour: red 0.75 at alpha 0.5 is 1.5, is clamped to 1 and is
        // stored as 0.5.
        return premultiply(std::clamp(c.r, low[0], high[0]), std::clamp(c.g, low[1], high[1]),
                           std::clamp(c.b, low[2], high[2]), a);
    }
};

template <class K>
Image applyToOne(const Image& image, K kernel)
{
    // Keeping the input's extent means that pixels outside it stay transparent even when a matrix
    // bias would give them a colour.
    return applyColorKernel(std::move(kernel), image.extent(), std::array<Image, 1>{image});
}

} // namespace

bool ColorMatrix::isIdentity() const
{
    // The comparison is exact, so a matrix that is off by a rounding error still gets a node.
    const auto same = [](const ColorVector& p, const ColorVector& q) {
        return p.x == q.x && p.y == q.y && p.z == q.z && p.w == q.w;
    };
    const ColorMatrix identity;
    return same(red, identity.red) && same(green, identity.green) && same(blue, identity.blue)
        && same(alpha, identity.alpha) && same(bias, identity.bias);
}

float linearToSRGBValue(float v)
{
    // The curve runs on the magnitude because pow of a negative base with a fractional exponent is
    // NaN; the sign is put back afterwards. So 0.5 gives about 0.735 and -0.5 about -0.735.
    const float m = std::abs(v);
    const float e = m <= 0.0031308f ? 12.92f * m : 1.055f * std::pow(m, 1.0f / 2.4f) - 0.055f;
    return std::copysign(e, v);
}

float sRGBToLinearValue(float v)
{
    const float m = std::abs(v);
    // The threshold is the other curve's threshold after encoding, 12.92 · 0.0031308 ≈ 0.04045, so
    // a round trip uses matching branches.
    const float l = m <= 0.04045f ? m / 12.92f : std::pow((m + 0.055f) / 1.055f, 2.4f);
    return std::copysign(l, v);
}

Image colorMatrix(const Image& image, const ColorMatrix& matrix)
{
    if (matrix.isIdentity()) {
        return image;
    }
    return applyToOne(image, ColorMatrixKernel{matrix});
}

Image exposureAdjusted(const Image& image, float ev)
{
    if (ev == 0) {
        return image;
    }
    // One step doubles or halves the light: ev 1 gives a gain of 2, ev -2 a gain of 0.25.
    return applyToOne(image, GainKernel{std::exp2(ev)});
}

Image linearToSRGB(const Image& image)
{
    return applyToOne(image, CurveKernel<linearToSRGBValue>{});
}

Image sRGBToLinear(const Image& image)
{
    return applyToOne(image, CurveKernel<sRGBToLinearValue>{});
}

Image colorClamped(const Image& image, const std::array<float, 4>& minimum, const std::array<float, 4>& maximum)
{
    return applyToOne(image, ClampKernel{minimum, maximum});
}

} // namespace pipeline
