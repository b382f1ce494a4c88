/*
 * Estimates a black and a white point by rendering the whole image, turning its pixels into log2
 * luminances relative to middle grey and picking one value near each end of their order. Inputs
 * that cannot be measured leave early with the default pair, so callers need no error path.
 */
#include "pipeline/analysis/SceneEndpointEstimation.h"

#include "pipeline/engine/Image.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/graph/SceneToneStages.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pipeline {
namespace {

// At 17 samples the ranks below are 17 / 100 = 0 and 99 * 17 / 100 = 16, simply the minimum and
// maximum.
constexpr std::size_t kMinimumSamples = 17;
constexpr float kMiddleGrey = 0.18f;

std::vector<float> logLuminances(const std::vector<Rgba>& pixels)
{
    std::vector<float> values;
    values.reserve(pixels.size());
    for (const Rgba& p : pixels) {
        const float y = 0.2126f * p.r + 0.7152f * p.g + 0.0722f * p.b;
        // Zero, negative or NaN luminance has no usable logarithm, and a NaN would break the
        // ordering std::nth_element relies on.
        if (std::isfinite(y) && y > 0)
            values.push_back(std::log2(y / kMiddleGrey));
    }
    return values;
}

// Value number `rank` (from 0) of `values` sorted ascending; reorders `values`.
float valueAtRank(std::vector<float>& values, std::size_t rank)
{
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(rank), values.end());
    return values[rank];
}

} // namespace

std::array<float, 2> estimateEndpoints(const Image& image, const RenderContext& context)
{
    if (image.isNull() || image.extent().isInfinite())
        return kDefaultSceneEndpoints;
    const IntRect rect = image.extent().integral();
    if (rect.width < 1 || rect.height < 1 || rect.width > kMaxTextureSide || rect.height > kMaxTextureSide)
        return kDefaultSceneEndpoints;
    std::vector<float> values;
    try {
        values = logLuminances(context.renderPixels(image, rect));
    } catch (const RenderTaskError&) {
        return kDefaultSceneEndpoints;
    }
    const std::size_t n = values.size();
    if (n < kMinimumSamples)
        return kDefaultSceneEndpoints;
    const float lo = valueAtRank(values, n / 100);
    const float hi = valueAtRank(values, 99 * n / 100);
    // The two ranges cannot meet, so white stays at least 3 stops above black even for a flat
    // image.
    return {std::clamp(lo, -10.0f, -2.5f), std::clamp(hi, 0.5f, 5.0f)};
}

} // namespace pipeline
