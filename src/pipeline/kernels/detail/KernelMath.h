#pragma once

#include "pipeline/engine/Rgba.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Maths shared by the kernels: small float vectors, the shader-style helpers (smoothstep, mix,
// clamp), luminance and norm, the colour matrices, Oklab, and the few named helpers that more
// than one formula leans on. Everything is inline float arithmetic with no state, so kernels
// built from it stay pure and fusable. All functions accept any float, including negative,
// above-one and NaN values; NaN propagates unless a helper says otherwise.

namespace pipeline::kernels {

/// A three-float parameter vector (a colour, an airlight, layer weights).
struct Vec3 {
    float x = 0, y = 0, z = 0;
};

/// A four-float parameter vector (endpoints, a line, an ellipse, packed slider values).
struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

/// A 3 × 3 matrix stored as rows; `m * v` takes a column vector.
struct Mat3 {
    Vec3 r0, r1, r2;
};

// Component-wise arithmetic, beside the type so that argument lookup finds it anywhere.

constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
constexpr Vec3 operator/(Vec3 a, Vec3 b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
constexpr Vec3 operator+(Vec3 a, float s) { return {a.x + s, a.y + s, a.z + s}; }
constexpr Vec3 operator-(Vec3 a, float s) { return {a.x - s, a.y - s, a.z - s}; }
constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
constexpr Vec3 operator*(const Mat3& m, Vec3 v)
{
    return {m.r0.x * v.x + m.r0.y * v.y + m.r0.z * v.z, m.r1.x * v.x + m.r1.y * v.y + m.r1.z * v.z,
            m.r2.x * v.x + m.r2.y * v.y + m.r2.z * v.z};
}

namespace detail {

constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 splat(float s) { return {s, s, s}; }

inline float minComponent(Vec3 v) { return std::min(std::min(v.x, v.y), v.z); }
inline float maxComponent(Vec3 v) { return std::max(std::max(v.x, v.y), v.z); }
inline Vec3 max(Vec3 v, float s) { return {std::max(v.x, s), std::max(v.y, s), std::max(v.z, s)}; }
inline Vec3 max(Vec3 a, Vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
inline float length(Vec3 v) { return std::sqrt(dot(v, v)); }

constexpr Vec3 rgbOf(const Rgba& s) { return {s.r, s.g, s.b}; }
constexpr Rgba withAlpha(Vec3 c, float a) { return {c.x, c.y, c.z, a}; }
/// A single coverage or weight value as an opaque grey pixel.
constexpr Rgba coverage(float w) { return {w, w, w, 1.0f}; }

// --- shader-style scalar helpers -------------------------------------------------------------

/// min(max(x, lo), hi): NaN stays NaN.
inline float clamp(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }
inline float clamp01(float x) { return clamp(x, 0.0f, 1.0f); }

/// The largest magnitude of a working value: the largest finite half float, what the textures
/// between stages hold.
inline constexpr float kMaxWorkingValue = 65504.0f;

/// `x` within ±kMaxWorkingValue. Gains that stack (dozens of local adjustments at full
/// exposure) can push a pixel past it: stored in a half-float texture (the canvas) it would
/// become infinite, and the colour matrices after it would make NaN, drawn black, where a path
/// that stays in floats (export) draws white. Limited here, both draw the same. NaN stays NaN.
inline float limitedToWorkingRange(float x) { return clamp(x, -kMaxWorkingValue, kMaxWorkingValue); }

/// Hermite step from 0 at e0 to 1 at e1 (e0 < e1).
inline float smoothstep(float e0, float e1, float x)
{
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

constexpr float mix(float a, float b, float t) { return a + (b - a) * t; }
constexpr Vec3 mix(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
/// floor without a library call (plain x86-64 has no rounding instruction before SSE4.1): the
/// grain noise takes several per pixel. Floats of magnitude 2^23 and above, infinities and NaN
/// are their own floor.
inline float floorFast(float x)
{
    if (!(std::abs(x) < 8388608.0f))
        return x;
    const float t = static_cast<float>(static_cast<std::int32_t>(x));
    return t > x ? t - 1.0f : t;
}
inline float fract(float x) { return x - floorFast(x); }
constexpr float sign(float x) { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }

// --- luminance, norm, log luminance ----------------------------------------------------------

/// Rec. 709 / sRGB luminance weights of linear light.
constexpr Vec3 kLumaWeights{0.2126f, 0.7152f, 0.0722f};
constexpr float luminance(Vec3 c) { return dot(c, kLumaWeights); }

/// Euclidean length over √3, so that grey (v, v, v) has norm v.
inline float norm(Vec3 c) { return length(c) * 0.57735027f; }

/// log2 of middle grey 0.18: tone kernels measure distances in stops from it.
constexpr float kMiddleGreyStops = -2.4739311883324122f;

/// log2 of luminance with a small offset so black stays finite (0.0005: our choice).
inline float logLuminance(Vec3 c) { return std::log2(std::max(luminance(c), 0.0f) + 0.0005f); }

/// log2 of the norm, floored at 2^-16 (0.0000153), as the scene-space guides use it.
inline float logNorm(Vec3 c) { return std::log2(std::max(norm(c), 0.0000153f)); }

/// tanh-like limiter in (−1, 1); the clamp keeps exp finite.
inline float qvSoftLimit(float x)
{
    const float e = std::exp(2.0f * clamp(x, -6.0f, 6.0f));
    return (e - 1.0f) / (e + 1.0f);
}

/// Weight of the mid-tones for clarity, over a display-referred brightness b.
inline float midToneWeight(float b)
{
    return smoothstep(0.02f, 0.25f, b) * (1.0f - smoothstep(0.75f, 1.0f, b));
}

// --- colour matrices -----------------------------------------------------------------------

/// Linear sRGB → linear Display P3 (both D65).
constexpr Mat3 kP3FromSrgb{{0.8224621f, 0.1775380f, 0.0f},
                           {0.0331941f, 0.9668058f, 0.0f},
                           {0.0170827f, 0.0723974f, 0.9105199f}};
/// Linear Display P3 → linear sRGB, the inverse above to seven digits.
constexpr Mat3 kSrgbFromP3{{1.2249401f, -0.2249404f, 0.0f},
                           {-0.0420569f, 1.0420571f, 0.0f},
                           {-0.0196376f, -0.0786361f, 1.0982735f}};
constexpr Mat3 kIdentity{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

/// Smallest channel of x once in linear Display P3: negative when x lies outside P3.
inline float qvP3Min(Vec3 x) { return minComponent(kP3FromSrgb * x); }

/// How far t lies outside [0, 1] beyond a 0.0005 tolerance: positive when outside.
inline float qvOutsideBox(Vec3 t) { return std::max(-0.0005f - minComponent(t), maxComponent(t) - 1.0005f); }

/// How far x, taken into an output space by `toOutput`, lies outside [0, 1] beyond a 0.0005
/// tolerance: positive when outside.
inline float qvOutside(Vec3 x, const Mat3& toOutput) { return qvOutsideBox(toOutput * x); }

// --- Oklab (Björn Ottosson, 2020: the published linear-sRGB matrices) --------------------------

/// Cube root that keeps the sign, so negative (out-of-gamut) values pass: sign(x)·|x|^(1/3).
/// Three per Oklab conversion make it the colour kernels' hot spot, so instead of pow it starts
/// from an exponent-thirding bit estimate (within 4 %) and refines with two Halley steps
/// (cubic convergence: about one float ulp). Zero, tiny, huge and non-finite values take pow.
inline float qvCbrt(float x)
{
    const float a = std::abs(x);
    if (!(a > 1e-24f && a < 1e24f))
        return sign(x) * std::pow(a, 1.0f / 3.0f);
    std::uint32_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    bits = bits / 3u + 709921077u; // 709921077 = (127 − 127/3)·2^23, the thirded exponent bias
    float y;
    std::memcpy(&y, &bits, sizeof y);
    for (int i = 0; i < 2; ++i) {
        const float y3 = y * y * y;
        y = y * (y3 + 2.0f * a) / (2.0f * y3 + a);
    }
    return x < 0.0f ? -y : y;
}

/// Linear sRGB → Oklab (L, a, b).
inline Vec3 qvToLab(Vec3 c)
{
    const float l = qvCbrt(0.4122214708f * c.x + 0.5363325363f * c.y + 0.0514459929f * c.z);
    const float m = qvCbrt(0.2119034982f * c.x + 0.6806995451f * c.y + 0.1073969566f * c.z);
    const float s = qvCbrt(0.0883024619f * c.x + 0.2817188376f * c.y + 0.6299787005f * c.z);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

/// Oklab lightness L and opponent pair (a, b) → linear sRGB.
inline Vec3 qvToRGB(float lightness, float a, float b)
{
    const float l0 = lightness + 0.3963377774f * a + 0.2158037573f * b;
    const float m0 = lightness - 0.1055613458f * a - 0.0638541728f * b;
    const float s0 = lightness - 0.0894841775f * a - 1.2914855480f * b;
    const float l = l0 * l0 * l0;
    const float m = m0 * m0 * m0;
    const float s = s0 * s0 * s0;
    return {4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s,
            -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
            -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s};
}

// --- scene tone --------------------------------------------------------------------------------

/// The contrast curve over d stops from grey: slope k through grey, easing back to slope 1
/// about 1.6 stops out (1.6: our choice). tanh written with exp; the clamp keeps exp finite.
inline float sceneCurve(float d, float k)
{
    const float u = clamp(d / 1.6f, -9.0f, 9.0f);
    const float e = std::exp(2.0f * u);
    return d + (k - 1.0f) * 1.6f * ((e - 1.0f) / (e + 1.0f));
}

// --- haze ------------------------------------------------------------------------------------

/// Upper bound of the haze guide (a pixel's brightness relative to the airlight): the haze
/// model was fitted over this range, so brighter pixels read the model at its edge.
constexpr float kHazeGuideLimit = 1.5f;
/// Floor on airlight channels so the relative brightness never divides by zero.
constexpr float kMinAirlight = 0.000001f;

/// Haze depth in [0, 1] of colour c from the model sample (red slope, green offset, blue upper
/// bound over the guide) and the airlight.
inline float qvHazeDepth(Vec3 c, const Rgba& model, Vec3 air)
{
    const Vec3 rel = max(c, 0.0f) / max(air, kMinAirlight);
    const float guide = std::min((rel.x + rel.y + rel.z) / 3.0f, kHazeGuideLimit);
    return clamp01(std::min(model.r * guide + model.g, model.b));
}

/// The lowest transmission that keeps every channel of (c − air) / t + air non-negative.
inline float qvHazeFloor(Vec3 c, Vec3 air)
{
    return clamp01(1.0f - minComponent(c / max(air, kMinAirlight)));
}

// --- grain noise -------------------------------------------------------------------------------

/// A cheap hash of a 2D position into [0, 1) (a fract-of-products hash; constants our choice).
inline float qvHash(float px, float py)
{
    float x = fract(px * 0.1031f);
    float y = fract(py * 0.1030f);
    const float d = x * (y + 33.33f) + y * (x + 33.33f);
    x += d;
    y += d;
    return fract((x + y) * x);
}

/// Smoothly interpolated value noise over the integer lattice, centred on 0 (in [−0.5, 0.5)).
inline float qvValueNoise(float px, float py)
{
    const float ix = floorFast(px);
    const float iy = floorFast(py);
    float fx = px - ix;
    float fy = py - iy;
    fx = fx * fx * (3.0f - 2.0f * fx);
    fy = fy * fy * (3.0f - 2.0f * fy);
    const float a = qvHash(ix, iy);
    const float b = qvHash(ix + 1.0f, iy);
    const float c = qvHash(ix, iy + 1.0f);
    const float d = qvHash(ix + 1.0f, iy + 1.0f);
    return mix(mix(a, b, fx), mix(c, d, fx), fy) - 0.5f;
}

} // namespace detail
} // namespace pipeline::kernels
