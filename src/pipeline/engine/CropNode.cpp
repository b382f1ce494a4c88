#include "pipeline/engine/ImageNode.h"

namespace pipeline {

namespace {

/// Keeps the pixels of its input that the crop rectangle touches; the base class zeroes the rest.
class CropNode final : public SpanNode {
public:
    CropNode(const Image& input, const Rect& rect)
        : SpanNode(input.extent().intersected(rect), {input})
        , m_rect(rect)
    {
    }

    const Rect& rect() const { return m_rect; }

    IntRect regionOfInterest(std::size_t, const IntRect& output) const override
    {
        return output.intersected(pixelExtent());
    }

protected:
    void fillSpan(SpanReader& reader, int x, int y, int count, Rgba* out) const override
    {
        reader.read(inputs().front(), x, y, count, out);
    }

private:
    Rect m_rect;
};

} // namespace

Image Image::cropped(const Rect& rect) const
{
    if (isNull()) {
        return {};
    }
    const Rect kept = extent().intersected(rect);
    if (kept == extent()) {
        return *this;
    }
    // A crop of a crop needs only the smaller rectangle.
    if (const auto* inner = dynamic_cast<const CropNode*>(m_node.get())) {
        return inner->inputs().front().cropped(inner->rect().intersected(rect));
    }
    return Image(std::make_shared<CropNode>(*this, rect));
}

} // namespace pipeline
