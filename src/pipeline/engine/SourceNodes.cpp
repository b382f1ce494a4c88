// The leaves of an image graph: images over textures, over float pixels, and constant colours.
// All are span nodes, so a chain of colour kernels reads its source straight from storage.

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/engine/detail/HalfConversion.h"
#include "pipeline/engine/detail/StoredTexture.h"

#include <algorithm>
#include <cstring>

namespace pipeline {

namespace {

Rect sizeExtent(int width, int height)
{
    return {0, 0, double(std::max(0, width)), double(std::max(0, height))};
}

class TextureNode final : public SpanNode {
    static constexpr std::size_t kCacheLine = 64;

public:
    explicit TextureNode(std::shared_ptr<const Texture> texture)
        : SpanNode(sizeExtent(texture->width(), texture->height()), {})
        , m_texture(std::move(texture))
    {
    }

    IntRect regionOfInterest(std::size_t, const IntRect&) const override { return {}; }

protected:
    void fillSpan(SpanReader&, int x, int y, int count, Rgba* out) const override
    {
        const Half* source = m_texture->row(y) + static_cast<std::size_t>(x) * 4;
        // Chains run a tile's rows one after another, so the next row's run comes next: asked
        // for now, it arrives while the chain computes this one. A run of a tile row begins a
        // new page, where the hardware's own prefetcher has not yet caught on.
        if (y + 1 < m_texture->height()) {
            const auto* next = reinterpret_cast<const char*>(m_texture->row(y + 1) + static_cast<std::size_t>(x) * 4);
            const std::size_t bytes = static_cast<std::size_t>(count) * 4 * sizeof(Half);
            for (std::size_t offset = 0; offset < bytes; offset += kCacheLine) {
                __builtin_prefetch(next + offset);
            }
        }
        detail::halfToFloat(source, &out->r, static_cast<std::size_t>(count) * 4);
    }

public:
    const Texture& texture() const { return *m_texture; }

private:
    std::shared_ptr<const Texture> m_texture;
};

class PixelsNode final : public SpanNode {
public:
    PixelsNode(std::shared_ptr<const std::vector<Rgba>> pixels, int width, int height)
        : SpanNode(sizeExtent(width, height), {})
        , m_pixels(std::move(pixels))
        , m_width(width)
    {
    }

    IntRect regionOfInterest(std::size_t, const IntRect&) const override { return {}; }

protected:
    void fillSpan(SpanReader&, int x, int y, int count, Rgba* out) const override
    {
        const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
        std::memcpy(out, m_pixels->data() + start, sizeof(Rgba) * static_cast<std::size_t>(count));
    }

private:
    std::shared_ptr<const std::vector<Rgba>> m_pixels;
    int m_width;
};

class ConstantNode final : public SpanNode {
public:
    explicit ConstantNode(Rgba colour)
        : SpanNode(Rect::infinite(), {})
        , m_colour(colour)
    {
    }

    IntRect regionOfInterest(std::size_t, const IntRect&) const override { return {}; }

protected:
    void fillSpan(SpanReader&, int, int, int count, Rgba* out) const override { std::fill_n(out, count, m_colour); }

private:
    Rgba m_colour;
};

} // namespace

const Texture* detail::storedTexture(const ImageNode& node)
{
    const auto* texture = dynamic_cast<const TextureNode*>(&node);
    return texture ? &texture->texture() : nullptr;
}

Image Image::fromTexture(std::shared_ptr<const Texture> texture)
{
    if (!texture) {
        return {};
    }
    return Image(std::make_shared<TextureNode>(std::move(texture)));
}

Image Image::fromPixels(std::shared_ptr<const std::vector<Rgba>> pixels, int width, int height)
{
    if (!pixels || width < 0 || height < 0
        || pixels->size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return {};
    }
    return Image(std::make_shared<PixelsNode>(std::move(pixels), width, height));
}

Image Image::constant(Rgba colour)
{
    return Image(std::make_shared<ConstantNode>(colour));
}

} // namespace pipeline
