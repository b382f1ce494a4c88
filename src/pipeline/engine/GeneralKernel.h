#pragma once

#include "pipeline/engine/Image.h"
#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/Sampler.h"

#include <array>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace pipeline {

/// For input `index`, the rectangle of that input a kernel reads to fill `output` (both in image
/// coordinates). Called once per tile, never per pixel.
using RegionOfInterestRule = std::function<Rect(std::size_t index, const Rect& output)>;

/// The region-of-interest rule of a kernel that samples each input only at the output position.
inline Rect sameRegion(std::size_t, const Rect& output) { return output; }

// A general kernel samples its inputs itself:
//   template <class S> Rgba operator()(const S& in0, …, const S& inN−1, Vec2 p) const
// where each S offers `Rgba sample(Vec2)` (see Sampler.h) and p is the output pixel centre.
// Its inputs' regions of interest come from the caller's rule and are rendered into tiles first;
// the kernel then runs over the output tile, inlined into its node's loop.

namespace detail {

template <class K, std::size_t N>
class GeneralKernelNode final : public RegionNode {
public:
    GeneralKernelNode(K kernel, const Rect& extent, std::vector<Image> inputs, RegionOfInterestRule rule)
        : RegionNode(extent, std::move(inputs))
        , m_kernel(std::move(kernel))
        , m_rule(std::move(rule))
    {
    }

    IntRect regionOfInterest(std::size_t index, const IntRect& output) const override
    {
        return output.isEmpty() ? IntRect{} : m_rule(index, Rect::of(output)).integral();
    }

    void renderTile(std::span<const Tile> tiles, Tile& output) const override
    {
        renderWith(tiles, output, std::make_index_sequence<N>());
    }

private:
    template <std::size_t... I>
    void renderWith(std::span<const Tile> tiles, Tile& output, std::index_sequence<I...>) const
    {
        const std::array<Sampler, N> samplers{Sampler(tiles[I], inputs()[I].node()->pixelExtent())...};
        const IntRect out = output.region().intersected(pixelExtent());
        for (int y = out.y; y < out.top(); ++y) {
            Rgba* row = output.row(y);
            const float py = static_cast<float>(y) + 0.5f;
            for (int x = out.x; x < out.right(); ++x) {
                row[x - output.region().x] = m_kernel(samplers[I]..., Vec2{static_cast<float>(x) + 0.5f, py});
            }
        }
    }

    K m_kernel;
    RegionOfInterestRule m_rule;
};

} // namespace detail

/// The general kernel over `extent`, reading `inputs` through samplers. Null when any input is
/// null or no rule is given.
template <class K, std::size_t N>
Image applyGeneralKernel(K kernel, const Rect& extent, const std::array<Image, N>& inputs, RegionOfInterestRule rule)
{
    for (const Image& input : inputs) {
        if (input.isNull()) {
            return {};
        }
    }
    if (!rule) {
        return {};
    }
    return Image(std::make_shared<detail::GeneralKernelNode<K, N>>(
        std::move(kernel), extent, std::vector<Image>(inputs.begin(), inputs.end()), std::move(rule)));
}

} // namespace pipeline
