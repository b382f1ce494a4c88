/*
 * Allocates half-float pixel storage and converts single pixels to and from float. Both ways of
 * making a texture share the constructor that leaves memory unset; the public constructor then
 * zeroes it.
 */
#include "pipeline/engine/Texture.h"

#include <algorithm>

namespace pipeline {

// The count is worked out from the clamped members, which must therefore stay declared before it:
// −5 × 10 gives 0 values.
Texture::Texture(int width, int height, Unset)
    : m_width(std::max(0, width))
    , m_height(std::max(0, height))
    , m_count(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4)
    , m_memory(platform::allocatePixelMemory(m_count * sizeof(Half)))
{
    // The halves' lifetimes begin with their first write; nothing reads them before.
}

Texture::Texture(int width, int height)
    : Texture(width, height, Unset{})
{
    std::fill_n(pixels(), m_count, Half(0));
}

std::shared_ptr<Texture> Texture::makeUninitialized(int width, int height)
{
    // make_shared cannot reach the private constructor, hence the plain new.
    return std::shared_ptr<Texture>(new Texture(width, height, Unset{}));
}

Rgba Texture::pixel(int x, int y) const
{
    const Half* p = row(y) + static_cast<std::size_t>(x) * 4;
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), static_cast<float>(p[3])};
}

void Texture::setPixel(int x, int y, const Rgba& value)
{
    Half* p = row(y) + static_cast<std::size_t>(x) * 4;
    p[0] = static_cast<Half>(value.r);
    p[1] = static_cast<Half>(value.g);
    p[2] = static_cast<Half>(value.b);
    p[3] = static_cast<Half>(value.a);
}

} // namespace pipeline
