/*
 * Runs the guided filter's per-pixel steps a span at a time. Each `applySpan` hands its input
 * rows, and eps where the step has one, through `runSpanVariant` to a body in the unnamed
 * namespace. The first bodies turn colour into a log value and its square, the guide body turns
 * the blurred pair into a slope and offset, and the last two evaluate that model. The formulas
 * mirror the header's call operators, so a change to one must be made in both.
 */
#include "pipeline/kernels/GuidedFilter.h"

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/VectorGuideMath.h"

namespace pipeline::kernels {

namespace {

// Each step is a branch-free loop into channel arrays, then one interleaving store (see
// VectorGuideMath.h). Samples are read into float locals first: `std::max` on a struct member
// makes gcc 12 select between addresses and leave the loop scalar.

using detail::SpanChannels;

void logLumaBody(const Rgba* in, int count, Rgba* out)
{
    SpanChannels c;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float y = detail::vlogLuminance(in[i].r, in[i].g, in[i].b);
        c.r[i] = y;
        // Squared before the blur, because variance is the mean of squares minus the squared mean:
        // values 1 and 3 blur to 2 and 5, giving 5 − 4 = 1.
        c.g[i] = y * y;
    }
    detail::storePixels(c.r, c.g, 0.0f, 1.0f, count, out);
}

void logNormBody(const Rgba* in, int count, Rgba* out)
{
    SpanChannels c;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float y = detail::vlogNorm(in[i].r, in[i].g, in[i].b);
        c.r[i] = y;
        c.g[i] = y * y;
    }
    detail::storePixels(c.r, c.g, 0.0f, 1.0f, count, out);
}

/// Both guide steps: b is mean − a·mean for the display guide, mean·(1 − a) for the scene one.
template <bool kSceneForm>
void guideBody(float eps, const Rgba* in, int count, Rgba* out)
{
    SpanChannels c;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float mean = in[i].r;
        // Mean −4, mean of squares 17 and eps 1 give variance 1, a = 0.5 and b = −2. Flat ground
        // gives a = 0 and b = mean; eps must be above 0, or it would divide 0 by 0.
        const float a = detail::guideSlope(mean, in[i].g, eps);
        c.r[i] = a;
        // Equal on paper, but the two forms can round differently, so each flavour keeps its own
        // operator's form.
        c.g[i] = kSceneForm ? mean * (1.0f - a) : mean - a * mean;
    }
    detail::storePixels(c.r, c.g, 0.0f, 1.0f, count, out);
}

void applyABBody(const Rgba* y, const Rgba* ab, int count, Rgba* out)
{
    SpanChannels c;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float f = ab[i].r * y[i].r + ab[i].g;
        c.r[i] = f;
        c.g[i] = f * f;
    }
    detail::storePixels(c.r, c.g, 0.0f, 1.0f, count, out);
}

void midDetailBody(const Rgba* ab, const Rgba* y1, int count, Rgba* out)
{
    SpanChannels c;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float a = ab[i].r;
        const float b = ab[i].g;
        const float y = y1[i].r;
        c.r[i] = a;
        c.g[i] = b;
        // With a = 0.5, b = −2 and y = −3 the model gives −3.5, leaving 0.5: positive means
        // brighter than the base.
        c.b[i] = y - (a * y + b);
    }
    detail::storePixels(c.r, c.g, c.b, 1.0f, count, out);
}

} // namespace

void qvLogLuma::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    pipeline::detail::runSpanVariant<logLumaBody>(inputs[0], count, out);
}

void qvGuideAB::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    pipeline::detail::runSpanVariant<guideBody<false>>(m_eps, inputs[0], count, out);
}

void rawLogNorm::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    pipeline::detail::runSpanVariant<logNormBody>(inputs[0], count, out);
}

void rawGuide::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    pipeline::detail::runSpanVariant<guideBody<true>>(m_eps, inputs[0], count, out);
}

void rawApplyAB::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    pipeline::detail::runSpanVariant<applyABBody>(inputs[0], inputs[1], count, out);
}

void rawMidDetail::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    // The model comes first here but second in `rawApplyAB`; both are `Rgba` rows, so a swap would
    // still compile.
    pipeline::detail::runSpanVariant<midDetailBody>(inputs[0], inputs[1], count, out);
}

} // namespace pipeline::kernels
