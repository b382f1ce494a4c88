#include "pipeline/kernels/RawColour.h"

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/VectorMath.h"
#include "pipeline/kernels/detail/VectorToneMath.h"

namespace pipeline::kernels {

namespace {

/// The pull of each pixel towards the reference's chromaticity, or −1 where the pixel passes
/// unchanged. The pass test is a chain of selects: gcc 12 does not vectorise a select on
/// `a && b`, and each test failing for NaN keeps the call operator's answer for NaN.
void pullWeights(const Rgba* in, const Rgba* ref, int count, float* weights)
{
    using namespace detail;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float before = luminance({ref[i].r, ref[i].g, ref[i].b});
        const float after = luminance({in[i].r, in[i].g, in[i].b});
        const float lift = vlog2(after) - vlog2(before);
        float weight = smoothstepOver(0.0f, 2.0f, lift) * (1.0f - smoothstepOver(0.09f, 1.0f / 0.09f, before))
            * smoothstepOver(0.00001f, 1.0f / 0.00009f, before);
        weight = before > 0.00001f ? weight : -1.0f;
        weight = before < 0.18f ? weight : -1.0f;
        weights[i] = after > before ? weight : -1.0f;
    }
}

void rawColourBody(const Rgba* in, const Rgba* ref, int count, Rgba* out)
{
    using namespace detail;
    float weights[SpanNode::kMaxSpan];
    pullWeights(in, ref, count, weights);
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const Rgba s = in[i];
        const Rgba r = ref[i];
        const float before = luminance({r.r, r.g, r.b});
        const float after = luminance({s.r, s.g, s.b});
        const float w = weights[i];
        const float red = mix(s.r, r.r / before * after, w);
        const float green = mix(s.g, r.g / before * after, w);
        const float blue = mix(s.b, r.b / before * after, w);
        out[i] = {w < 0.0f ? s.r : red, w < 0.0f ? s.g : green, w < 0.0f ? s.b : blue, s.a};
    }
}

} // namespace

void rawColour::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    pipeline::detail::runSpanVariant<rawColourBody>(inputs[0], inputs[1], count, out);
}

} // namespace pipeline::kernels
