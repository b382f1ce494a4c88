#pragma once

#include "pipeline/engine/Image.h"
#include "pipeline/engine/RenderContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace engine_test {

using pipeline::Image;
using pipeline::IntRect;
using pipeline::Rgba;

/// A width × height image whose pixel (x, y) is value(x, y), over float pixels.
inline Image imageOf(int width, int height, const std::function<Rgba(int, int)>& value)
{
    auto pixels = std::make_shared<std::vector<Rgba>>();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels->push_back(value(x, y));
        }
    }
    return Image::fromPixels(pixels, width, height);
}

/// Every pixel distinct: r = x, g = y, b = x·y / 10, a = 1.
inline Rgba coordinatePixel(int x, int y)
{
    return {float(x), float(y), float(x * y) / 10.0f, 1.0f};
}

/// A 4 × 3 image of coordinate pixels.
inline Image tiny()
{
    return imageOf(4, 3, coordinatePixel);
}

/// Kernels for the appliers: one input, and two.
struct AddOne {
    Rgba operator()(const Rgba& s) const { return {s.r + 1, s.g, s.b, s.a}; }
};

struct Difference {
    Rgba operator()(const Rgba& a, const Rgba& b) const { return a - b; }
};

/// A pattern with edges in both directions and values outside 0 … 1.
inline Rgba patternPixel(int x, int y)
{
    return {float((x * 7 + y * 3) % 11) / 5.0f - 0.4f, float((x * x + 2 * y) % 7) / 3.0f, float((x + y) % 2), 1.0f};
}

inline const pipeline::RenderContext& testContext()
{
    static const auto context = pipeline::RenderContext::make({.name = "test"});
    return *context;
}

inline std::vector<Rgba> render(const Image& image, const IntRect& rect)
{
    return testContext().renderPixels(image, rect);
}

inline ::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, float tolerance)
{
    const float d = std::max({std::abs(actual.r - expected.r), std::abs(actual.g - expected.g),
                              std::abs(actual.b - expected.b), std::abs(actual.a - expected.a)});
    if (d <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b << ", " << actual.a
                                         << ") differs from (" << expected.r << ", " << expected.g << ", " << expected.b
                                         << ", " << expected.a << ") by " << d;
}

/// Checks every pixel of `rect` of `image` against reference(x, y).
inline void expectImage(const Image& image, const IntRect& rect, const std::function<Rgba(int, int)>& reference,
                        float tolerance)
{
    const std::vector<Rgba> pixels = render(image, rect);
    for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) {
            const auto& actual = pixels[static_cast<std::size_t>(y * rect.width + x)];
            ASSERT_TRUE(near(actual, reference(rect.x + x, rect.y + y), tolerance))
                << "at (" << rect.x + x << ", " << rect.y + y << ")";
        }
    }
}

} // namespace engine_test
