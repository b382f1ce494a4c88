#pragma once

// Holds a kernel's whole-span form to its per-pixel call operator, under every variant of the
// span loops this machine runs. Inputs are a table of awkward pixels (zero, negative,
// above one, huge, tiny, NaN, ±∞) mixed with a smooth photo-like field, in spans of odd lengths
// so that vector loops end in a partial vector.

#include "pipeline/engine/Rgba.h"
#include "pipeline/engine/detail/SpanVariants.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace kernels_test {

/// The awkward pixels, then a field of ordinary colours; `seed` varies the field per input.
inline std::vector<pipeline::Rgba> spanSamples(int seed = 0)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    std::vector<pipeline::Rgba> samples{
        {0, 0, 0, 1},          {0, 0, 0, 0},           {1, 1, 1, 1},           {0.18f, 0.18f, 0.18f, 1},
        {-0.2f, 0.5f, 0.1f, 1}, {4.0f, 2.0f, 0.5f, 1},  {1e-8f, 1e-8f, 1e-8f, 1}, {1e6f, 1e6f, 1e6f, 1},
        {0.9f, 0.05f, 0.02f, 1}, {0.02f, 0.9f, 0.05f, 1}, {0.05f, 0.02f, 0.9f, 1}, {0.5f, 0.5f, 0.5f, 0.5f},
        {kNaN, 0.5f, 0.5f, 1}, {kInf, 0.5f, 0.5f, 1},  {-kInf, 0.5f, 0.5f, 1}, {0.5f, 0.5f, kNaN, kNaN},
    };
    for (int i = 0; i < 301; ++i) {
        const float t = float(i + 7 * seed) / 301.0f;
        const float luma = std::exp2(-12.0f + 13.0f * t);
        samples.push_back({luma * (0.6f + 0.5f * std::sin(9.0f * t + float(seed))),
                           luma * (0.7f + 0.3f * std::cos(5.0f * t)), luma * (0.5f + 0.45f * std::sin(13.0f * t + 1.0f)),
                           1.0f});
    }
    return samples;
}

using pipeline::detail::SpanVariant;

/// The span-loop variants this machine runs, each of which the tests hold to the reference.
inline std::vector<SpanVariant> supportedSpanVariants()
{
    std::vector<SpanVariant> variants;
    for (const SpanVariant variant : {SpanVariant::avx512, SpanVariant::avx2, SpanVariant::baseline}) {
        if (pipeline::detail::cpuSupports(variant))
            variants.push_back(variant);
    }
    return variants;
}

inline const char* spanVariantName(SpanVariant variant)
{
    switch (variant) {
    case SpanVariant::avx512:
        return "AVX-512";
    case SpanVariant::avx2:
        return "AVX2";
    case SpanVariant::baseline:
        return "baseline";
    }
    return "?";
}

/// Whether two results agree: both NaN, equal (±∞ included), or within `tolerance` relative
/// to the larger magnitude, floored at 1.
inline bool spanValuesAgree(float span, float pixel, float tolerance)
{
    if (std::isnan(pixel) || std::isnan(span))
        return std::isnan(pixel) && std::isnan(span);
    if (span == pixel)
        return true;
    const float scale = std::max({std::abs(span), std::abs(pixel), 1.0f});
    return std::abs(span - pixel) <= tolerance * scale;
}

/// Expects `kernel.applySpan` over `inputs` (one vector per kernel input, equal lengths) to
/// agree with `pixel(index, centre)` (the per-pixel reference), under every variant. Spans are
/// placed at `origin` and chopped into runs of 1 to 128 pixels.
template <class Kernel, class PixelFunction>
void expectSpanAgrees(const Kernel& kernel, const std::vector<std::vector<pipeline::Rgba>>& inputs,
                      PixelFunction pixel, float tolerance, pipeline::Vec2 origin = {10.5f, 20.5f})
{
    const int count = static_cast<int>(inputs.front().size());
    for (const SpanVariant variant : supportedSpanVariants()) {
        pipeline::detail::capSpanVariants(variant);
        std::vector<pipeline::Rgba> out(static_cast<std::size_t>(count));
        int length = 1;
        for (int x = 0; x < count; x += length, length = (length + 36) % 128 + 1) {
            const int n = std::min(length, count - x);
            std::vector<const pipeline::Rgba*> spans;
            for (const auto& input : inputs)
                spans.push_back(input.data() + x);
            kernel.applySpan(spans.data(), {origin.x + float(x), origin.y}, n, out.data() + x);
        }
        for (int i = 0; i < count; ++i) {
            const pipeline::Rgba want = pixel(static_cast<std::size_t>(i), pipeline::Vec2{origin.x + float(i), origin.y});
            const pipeline::Rgba got = out[static_cast<std::size_t>(i)];
            const std::array<float, 4> w{want.r, want.g, want.b, want.a}, g{got.r, got.g, got.b, got.a};
            for (int c = 0; c < 4; ++c) {
                EXPECT_TRUE(spanValuesAgree(g[c], w[c], tolerance))
                    << spanVariantName(variant) << " variant, pixel " << i << " channel " << c << ": span "
                    << g[c] << ", pixel " << w[c];
            }
        }
    }
    pipeline::detail::capSpanVariants(SpanVariant::avx512);
}

} // namespace kernels_test
