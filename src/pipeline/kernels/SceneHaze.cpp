/*
 * Removes or adds haze over a span, the sign of the amount choosing between two loops. Both
 * estimate a depth per pixel from its brightness relative to the airlight and the model image; one
 * then divides the haze out, the other mixes airlight in. The span entry point prepares the
 * airlight's reciprocals that both loops share.
 */
#include "pipeline/kernels/SceneHaze.h"

#include "pipeline/engine/detail/SpanVariants.h"

#include <algorithm>

namespace pipeline::kernels {

namespace {

// The call operator's helpers written over plain floats: on Vec3 lvalues, std::min and
// std::max pick between addresses, which keeps gcc from vectorising the loop. The airlight is
// floored and inverted once per span, so its divisions become multiplications (an ulp apart).

struct HazeSpan {
    float amount;
    Vec3 air, inverseAir; // inverseAir: 1 / max(air, kMinAirlight)
};

/// `detail::qvHazeDepth`.
inline float hazeDepth(float r, float g, float b, const Rgba& model, Vec3 inverseAir)
{
    // Negative channels count as zero here, so they cannot offset the brightness of the others.
    const float rel =
        std::max(r, 0.0f) * inverseAir.x + std::max(g, 0.0f) * inverseAir.y + std::max(b, 0.0f) * inverseAir.z;
    const float guide = std::min(rel * (1.0f / 3.0f), detail::kHazeGuideLimit);
    return detail::clamp01(std::min(model.r * guide + model.g, model.b));
}

/// `detail::qvHazeFloor`.
inline float hazeFloor(float r, float g, float b, Vec3 inverseAir)
{
    // The transmission at which the smallest channel ratio lands on zero: channel 0.3 under air
    // 0.8 gives 1 - 0.375 = 0.625, and (0.3 - 0.8) / 0.625 + 0.8 = 0. A channel already negative
    // gives 1, which leaves the pixel as it is.
    return detail::clamp01(1.0f - std::min(std::min(r * inverseAir.x, g * inverseAir.y), b * inverseAir.z));
}

void dehazeBody(HazeSpan k, const Rgba* in, const Rgba* model, int count, Rgba* out)
{
    using namespace detail;
    const Vec3 air = k.air;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const Rgba s = in[i];
        const float depth = hazeDepth(s.r, s.g, s.b, model[i], k.inverseAir);
        const float floor = hazeFloor(s.r, s.g, s.b, k.inverseAir);
        // At amount 1 and depth 1 the estimate 0.15 is raised to 0.2, so differences from the
        // airlight grow at most fivefold.
        const float t = std::max(std::max(1.0f - 0.85f * k.amount * depth, 0.2f), floor);
        const float inverseT = 1.0f / t;
        const float r = (s.r - air.x) * inverseT + air.x, g = (s.g - air.y) * inverseT + air.y,
                    b = (s.b - air.z) * inverseT + air.z;
        const bool black = luminance({r, g, b}) < 0.0f;
        out[i] = {black ? 0.0f : r, black ? 0.0f : g, black ? 0.0f : b, s.a};
    }
}

void addHazeBody(HazeSpan k, const Rgba* in, const Rgba* model, int count, Rgba* out)
{
    using namespace detail;
    const Vec3 air = k.air;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const Rgba s = in[i];
        // Squaring drops the sign of the negative amount: -0.5 at depth 1 gives a veil of 0.0875.
        const float veil = 0.35f * k.amount * k.amount * hazeDepth(s.r, s.g, s.b, model[i], k.inverseAir);
        out[i] = {mix(s.r, air.x, veil), mix(s.g, air.y, veil), mix(s.b, air.z, veil), s.a};
    }
}

} // namespace

void sceneHaze::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    if (m_amount == 0.0f) {
        std::copy_n(inputs[0], count, out);
        return;
    }
    // Only the reciprocals use the floored airlight; the loops subtract and mix with the unfloored
    // colour.
    const Vec3 floored = detail::max(m_air, detail::kMinAirlight);
    const HazeSpan k{m_amount, m_air, {1.0f / floored.x, 1.0f / floored.y, 1.0f / floored.z}};
    if (m_amount > 0.0f)
        pipeline::detail::runSpanVariant<dehazeBody>(k, inputs[0], inputs[1], count, out);
    else
        pipeline::detail::runSpanVariant<addHazeBody>(k, inputs[0], inputs[1], count, out);
}

} // namespace pipeline::kernels
