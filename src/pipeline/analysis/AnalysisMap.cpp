/*
 * Wraps float pixels, given or freshly rendered, as analysis maps and adds up their memory cost.
 * Rendering ends in makeAnalysisMap, so both routes pass the same size checks, and a failed check
 * or render task yields nothing.
 */
#include "pipeline/analysis/AnalysisMap.h"

#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"

#include <utility>

namespace pipeline {

std::optional<AnalysisMap> makeAnalysisMap(std::vector<Rgba> pixels, int width, int height, bool data)
{
    if (width < 1 || height < 1)
        return std::nullopt;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (pixels.size() < count)
        return std::nullopt;
    // Surplus pixels are dropped so that the buffer matches height × rowBytes exactly.
    pixels.resize(count);
    auto shared = std::make_shared<const std::vector<Rgba>>(std::move(pixels));
    // The image gets its share of the buffer before the plane takes over the pointer below;
    // reversing the two would hand it a null one.
    Image image = Image::fromPixels(shared, width, height);
    if (image.isNull())
        return std::nullopt;
    AnalysisPixels plane{width, height, static_cast<std::size_t>(width) * sizeof(Rgba), kAnalysisPlaneLayout,
                         std::move(shared)};
    return AnalysisMap{std::move(plane), data, std::move(image)};
}

std::optional<AnalysisMap> renderAnalysisMap(const Image& image, const RenderContext& context, bool data)
{
    if (image.isNull() || image.extent().isEmpty() || image.extent().isInfinite())
        return std::nullopt;
    // An unbounded extent has been turned away above, before it is rounded to integers.
    const IntRect rect = image.extent().integral();
    if (rect.isEmpty() || rect.width > kMaxTextureSide || rect.height > kMaxTextureSide)
        return std::nullopt;
    try {
        return makeAnalysisMap(context.renderPixels(image, rect), rect.width, rect.height, data);
    } catch (const RenderTaskError&) {
        return std::nullopt;
    }
}

std::size_t mapsCost(const std::vector<std::optional<AnalysisMap>>& maps)
{
    std::size_t cost = 0;
    for (const auto& map : maps) {
        // A present 512 × 341 map adds 512 × 341 × 16 = 2793472 bytes.
        if (map)
            cost += map->pixels.byteCount();
    }
    return cost;
}

} // namespace pipeline
