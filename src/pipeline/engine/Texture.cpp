#include "pipeline/engine/Texture.h"

#include <algorithm>

namespace pipeline {

Texture::Texture(int width, int height)
    : m_width(std::max(1, width))
    , m_height(std::max(1, height))
    , m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4, Half(0))
{
}

} // namespace pipeline
