#include "pipeline/engine/ImageNode.h"

#include <algorithm>
#include <memory>

namespace pipeline {

ImageNode::ImageNode(const Rect& extent, std::vector<Image> inputs)
    : m_extent(extent)
    , m_pixelExtent(extent.integral())
    , m_inputs(std::move(inputs))
{
}

ImageNode::~ImageNode()
{
    // Dropping the last reference to an input destroys it, which drops its inputs, and so on: a
    // chain of thousands of nodes would recurse that deep. Inputs this node alone holds are
    // instead taken apart here, one at a time, their own inputs moved onto the list first. A
    // node someone else still holds is only let go; its last holder releases it the same way.
    std::vector<std::shared_ptr<const ImageNode>> releasing;
    const auto take = [&](std::vector<Image>& inputs) {
        for (Image& input : inputs) {
            std::shared_ptr<const ImageNode> node = input.node();
            input = Image{};
            if (node.use_count() == 1) {
                releasing.push_back(std::move(node));
            }
        }
        inputs.clear();
    };
    take(m_inputs);
    while (!releasing.empty()) {
        std::shared_ptr<const ImageNode> node = std::move(releasing.back());
        releasing.pop_back();
        // The only reference, to a node made non-const: nothing can observe the change.
        take(const_cast<ImageNode&>(*node).m_inputs);
    }
}

void SpanNode::produceSpanAtEdge(SpanReader& reader, int x, int y, int count, Rgba* out) const
{
    const IntRect& pixels = pixelExtent();
    if (y < pixels.y || y >= pixels.top()) {
        std::fill_n(out, count, Rgba{});
        return;
    }
    const int begin = std::clamp(pixels.x, x, x + count);
    const int end = std::clamp(pixels.right(), begin, x + count);
    std::fill(out, out + (begin - x), Rgba{});
    if (end > begin) {
        fillSpan(reader, begin, y, end - begin, out + (begin - x));
    }
    std::fill(out + (end - x), out + count, Rgba{});
}

} // namespace pipeline
