#include "pipeline/engine/ImageNode.h"

#include <algorithm>

namespace pipeline {

ImageNode::ImageNode(const Rect& extent, std::vector<Image> inputs)
    : m_extent(extent)
    , m_pixelExtent(extent.integral())
    , m_inputs(std::move(inputs))
{
}

void SpanNode::produceSpan(SpanReader& reader, int x, int y, int count, Rgba* out) const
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
