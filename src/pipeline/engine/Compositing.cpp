/*
 * Blends premultiplied images by pairing a small per-pixel kernel with the area the result covers.
 * A cross-fade at either end returns one of its inputs without a new node.
 */
#include "pipeline/engine/Compositing.h"

#include "pipeline/engine/ColorKernel.h"

#include <algorithm>
#include <cmath>

namespace pipeline {

namespace {

struct DissolveKernel {
    float t;
    // At t = 0.25, 0.2 towards 0.6 gives 0.2 + 0.4 · 0.25 = 0.3.
    Rgba operator()(const Rgba& s, const Rgba& d) const { return s + (d - s) * t; }
};

struct MaximumKernel {
    Rgba operator()(const Rgba& p, const Rgba& q) const
    {
        return {std::max(p.r, q.r), std::max(p.g, q.g), std::max(p.b, q.b), std::max(p.a, q.a)};
    }
};

struct SourceOverKernel {
    // The front is already multiplied by its alpha, so only the back is weighted: red (0.5, 0, 0,
    // 0.5) over opaque blue gives (0.5, 0, 0.5, 1).
    Rgba operator()(const Rgba& front, const Rgba& back) const { return front + back * (1.0f - front.a); }
};

struct FadeKernel {
    float factor;
    // Scaling colour and alpha together keeps the pixel premultiplied and its plain colour
    // unchanged.
    Rgba operator()(const Rgba& p) const { return p * factor; }
};

// The union keeps pixels that only one image covers; the other reads as transparent there.
Rect unionOf(const Image& a, const Image& b)
{
    return a.extent().united(b.extent());
}

} // namespace

Image dissolved(const Image& source, const Image& target, float t)
{
    // NaN would match neither end below and would spread into every pixel.
    if (source.isNull() || target.isNull() || std::isnan(t)) {
        return {};
    }
    const float clamped = std::clamp(t, 0.0f, 1.0f);
    if (clamped == 0) {
        return source;
    }
    if (clamped == 1) {
        return target;
    }
    return applyColorKernel(DissolveKernel{clamped}, unionOf(source, target), std::array<Image, 2>{source, target});
}

Image sourceOver(const Image& front, const Image& back)
{
    if (front.isNull() || back.isNull())
        return {};
    return applyColorKernel(SourceOverKernel{}, unionOf(front, back), std::array<Image, 2>{front, back});
}

Image faded(const Image& image, float factor)
{
    if (image.isNull())
        return {};
    return applyColorKernel(FadeKernel{std::clamp(factor, 0.0f, 1.0f)}, image.extent(), std::array<Image, 1>{image});
}

Image maximumComposited(const Image& image, const Image& background)
{
    return applyColorKernel(MaximumKernel{}, unionOf(image, background), std::array<Image, 2>{image, background});
}

} // namespace pipeline
