#pragma once

#include "pipeline/engine/Image.h"
#include "pipeline/engine/ImageNode.h"

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace pipeline {

// Applying per-pixel kernels. A kernel is a small value type with a const call operator:
//   colour kernel:    Rgba operator()(const Rgba& s0, …, const Rgba& sN−1 [, Vec2 p]) const
//   generator kernel: Rgba operator()(Vec2 p) const
// where s0 … sN−1 are the samples of the N inputs at the output pixel and p, passed only to
// kernels that declare it, is the pixel centre in image coordinates ((i + 0.5, j + 0.5)).
//
// Colour kernels are span nodes: a chain of them runs fused, one run of up to kMaxSpan pixels
// at a time, each kernel's loop inlined into its node; nothing image-sized sits between them.
// The kernel is called only inside `extent`; outside it the result is transparent.
//
// A kernel may also offer a whole-span form, which the node then calls instead of the per-pixel
// loop (so that it can be vectorised; it must agree with the call operator):
//   void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const
// where inputs[i] holds `count` samples of input i and `first` is the first pixel's centre
// (later pixels step by +1 in x).

namespace detail {

template <class K, class Seq>
struct ColorKernelTraits;

template <class K, std::size_t... I>
struct ColorKernelTraits<K, std::index_sequence<I...>> {
    template <std::size_t>
    using Sample = const Rgba&;
    static constexpr bool hasSpanForm = requires(const K& k, const Rgba* const* in, Vec2 p, int n, Rgba* out) {
        k.applySpan(in, p, n, out);
    };
    static constexpr bool takesSamples = std::is_invocable_r_v<Rgba, const K&, Sample<I>...>;
    static constexpr bool takesPosition = std::is_invocable_r_v<Rgba, const K&, Sample<I>..., Vec2>;
};

template <class K, std::size_t N>
class ColorKernelNode final : public SpanNode {
    using Traits = ColorKernelTraits<K, std::make_index_sequence<N>>;

public:
    ColorKernelNode(K kernel, const Rect& extent, std::vector<Image> inputs)
        : SpanNode(extent, std::move(inputs))
        , m_kernel(std::move(kernel))
    {
    }

    IntRect regionOfInterest(std::size_t, const IntRect& output) const override { return output; }

protected:
    void fillSpan(SpanReader& reader, int x, int y, int count, Rgba* out) const override
    {
        std::array<SpanBuffer, N> scratch;
        std::array<const Rgba*, N + 1> samples{};
        for (std::size_t i = 0; i < N; ++i) {
            samples[i] = reader.view(inputs()[i], x, y, count, scratch[i].data());
        }
        run(samples, x, y, count, out, std::make_index_sequence<N>());
    }

private:
    /// `samples` holds a span per input and a null after them.
    template <std::size_t... I>
    void run(const std::array<const Rgba*, N + 1>& samples, int x, int y, int count, Rgba* out,
             std::index_sequence<I...>) const
    {
        if constexpr (Traits::hasSpanForm) {
            m_kernel.applySpan(samples.data(), Vec2{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f},
                               count, out);
        } else if constexpr (Traits::takesPosition) {
            const float py = static_cast<float>(y) + 0.5f;
            const float px0 = static_cast<float>(x) + 0.5f;
            for (int i = 0; i < count; ++i) {
                out[i] = m_kernel(samples[I][static_cast<std::size_t>(i)]..., Vec2{px0 + static_cast<float>(i), py});
            }
        } else {
            for (int i = 0; i < count; ++i) {
                out[i] = m_kernel(samples[I][static_cast<std::size_t>(i)]...);
            }
        }
    }

    K m_kernel;
};

} // namespace detail

/// The kernel applied to `inputs` over `extent`. Null when any input is null.
template <class K, std::size_t N>
Image applyColorKernel(K kernel, const Rect& extent, const std::array<Image, N>& inputs)
{
    using Traits = detail::ColorKernelTraits<K, std::make_index_sequence<N>>;
    static_assert(N > 0, "a kernel without inputs is a generator: use applyGenerator");
    static_assert(Traits::takesSamples || Traits::takesPosition,
                  "a colour kernel takes one const Rgba& per input, then optionally Vec2");
    for (const Image& input : inputs) {
        if (input.isNull()) {
            return {};
        }
    }
    return Image(std::make_shared<detail::ColorKernelNode<K, N>>(
        std::move(kernel), extent, std::vector<Image>(inputs.begin(), inputs.end())));
}

/// The generator evaluated at every pixel centre of `extent` (which may be Rect::infinite()).
template <class K>
Image applyGenerator(K kernel, const Rect& extent)
{
    static_assert(std::is_invocable_r_v<Rgba, const K&, Vec2>, "a generator kernel takes Vec2 p");
    return Image(std::make_shared<detail::ColorKernelNode<K, 0>>(std::move(kernel), extent, std::vector<Image>{}));
}

} // namespace pipeline
