#pragma once

#include "core/LocalMask.h"
#include "pipeline/engine/ColorKernel.h"
#include "pipeline/engine/Image.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace graph_test {

/// A smooth test scene: a colour ramp across, brightness rising upwards, with values above 1
/// in one corner so that extended values are covered.
inline pipeline::Image gradientImage(int width, int height)
{
    auto pixels = std::make_shared<std::vector<pipeline::Rgba>>();
    pixels->reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float u = (x + 0.5f) / width;
            const float v = (y + 0.5f) / height;
            pixels->push_back({0.02f + 1.2f * u * v, 0.05f + 0.6f * v, 0.4f * (1 - u) + 0.1f * v, 1.0f});
        }
    }
    return pipeline::Image::fromPixels(pixels, width, height);
}

inline std::vector<pipeline::Rgba> render(const pipeline::Image& image)
{
    return pipeline::RenderEngine::shared().exportContext()->renderPixels(image, image.extent().integral());
}

inline pipeline::Rgba pixelAt(const pipeline::Image& image, int x, int y)
{
    return pipeline::RenderEngine::shared().exportContext()->renderPixels(image, {x, y, 1, 1}).at(0);
}

/// Largest channel difference between two renders of the same size.
inline float maxDifference(const std::vector<pipeline::Rgba>& a, const std::vector<pipeline::Rgba>& b)
{
    EXPECT_EQ(a.size(), b.size());
    float worst = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        worst = std::max({worst, std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b),
                          std::abs(a[i].a - b[i].a)});
    }
    return worst;
}

/// `kernel` applied to `image` (and `more` inputs) directly, the reference a stage is held to.
template <class Kernel, class... More>
pipeline::Image byHand(const pipeline::Image& image, Kernel kernel, const More&... more)
{
    return pipeline::applyColorKernel(std::move(kernel), image.extent(),
                                      std::array<pipeline::Image, 1 + sizeof...(More)>{image, more...});
}

/// A brush shape of `strokes`.
inline core::MaskComponent brush(std::vector<core::BrushStroke> strokes)
{
    core::MaskComponent shape;
    shape.kind = core::MaskComponent::Kind::brush;
    shape.strokes = std::move(strokes);
    return shape;
}

} // namespace graph_test
