#include "pipeline/kernels/Grain.h"

// No fused multiply-adds in this file: the noise must hash exactly as the per-pixel form does
// (see VectorNoise.h). Before the includes, so that the span variants get it too.
#pragma GCC optimize("fp-contract=off")

#include "pipeline/engine/ImageNode.h"
#include "pipeline/kernels/detail/SpanVariants.h"
#include "pipeline/kernels/detail/VectorMath.h"
#include "pipeline/kernels/detail/VectorNoise.h"

namespace pipeline::kernels {

namespace {

struct GrainSpan {
    float amount, invScale;
    float fineStep, mediumStep, coarseStep;
    float fineWeight, mediumWeight, coarseWeight;
};

/// A layer's lattice coordinate (the noise hashes it, so it is rounded as the pixel form rounds it).
inline float latticeCoordinate(float position, float step, float offset) { return position * step + offset; }

/// The mixed noise of the three layers at each pixel of the span; the rows are the span's.
void grainNoise(const GrainSpan& k, Vec2 first, int count, float* noise)
{
    using namespace detail;
    const float y = first.y * k.invScale;
    const NoiseRow fineRow = noiseRow(latticeCoordinate(y, k.fineStep, 0.0f));
    const NoiseRow mediumRow = noiseRow(latticeCoordinate(y, k.mediumStep, 17.0f));
    const NoiseRow coarseRow = noiseRow(latticeCoordinate(y, k.coarseStep, 59.0f));
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float x = (first.x + static_cast<float>(i)) * k.invScale;
        const float fine = vvalueNoise(latticeCoordinate(x, k.fineStep, 0.0f), fineRow);
        const float medium = vvalueNoise(latticeCoordinate(x, k.mediumStep, 41.0f), mediumRow);
        const float coarse = vvalueNoise(latticeCoordinate(x, k.coarseStep, -23.0f), coarseRow);
        noise[i] = 1.4f * (k.fineWeight * fine + k.mediumWeight * medium + k.coarseWeight * coarse);
    }
}

void grainBody(GrainSpan k, const Rgba* in, Vec2 first, int count, Rgba* out)
{
    using namespace detail;
    float noise[SpanNode::kMaxSpan];
    grainNoise(k, first, count, noise);
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const Rgba s = in[i];
        const float luma = luminance({s.r, s.g, s.b});
        const float l = vpow(std::max(luma, 0.0f) + 0.000001f, 1.0f / 2.2f);
        const float lc = clamp01(l);
        const float strength = 0.3f + 2.4f * lc * (1.0f - lc);
        const float ln = std::max(l + noise[i] * k.amount * 0.14f * strength, 0.0f);
        const float target = vpow(ln, 2.2f);
        const float gain = std::min(target / std::max(luma, 0.000001f), 64.0f);
        const float r = s.r * gain, g = s.g * gain, b = s.b * gain;
        const float lift = std::max(target - luminance({r, g, b}), 0.0f);
        out[i] = {r + lift, g + lift, b + lift, s.a};
    }
}

} // namespace

void vellomarineGrain::applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const
{
    const GrainSpan k{m_amount,     m_invScale,   m_fineStep,     m_mediumStep,
                      m_coarseStep, m_fineWeight, m_mediumWeight, m_coarseWeight};
    detail::runSpanVariant<grainBody>(k, inputs[0], first, count, out);
}

} // namespace pipeline::kernels
