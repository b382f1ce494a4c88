/*
 * Wraps a shared node as an image; without a node, the extent is empty.
 */
#include "pipeline/engine/Image.h"

#include "pipeline/engine/ImageNode.h"

namespace pipeline {

Image::Image(std::shared_ptr<const ImageNode> node)
    : m_node(std::move(node))
{
}

Rect Image::extent() const
{
    return m_node ? m_node->extent() : Rect{};
}

} // namespace pipeline
