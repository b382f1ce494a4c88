/*
 * Greys a span of pixels by cubing each one's Oklab lightness, in a loop that applySpan hands to
 * runSpanVariant.
 */
#include "pipeline/kernels/Mono.h"

#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/VectorOklab.h"

namespace pipeline::kernels {

namespace {

void monoBody(const Rgba* in, int count, Rgba* out)
{
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const Rgba s = in[i];
        const float lightness = detail::vToLab({s.r, s.g, s.b}).x;
        // An odd power keeps the sign without a branch: lightness 0.5 gives 0.125, and -0.5 gives
        // -0.125.
        const float grey = lightness * lightness * lightness;
        out[i] = {grey, grey, grey, s.a};
    }
}

} // namespace

void qvMono::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    pipeline::detail::runSpanVariant<monoBody>(inputs[0], count, out);
}

} // namespace pipeline::kernels
