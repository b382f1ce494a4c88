/*
 * Moves an image by whole pixels by offsetting coordinates, so pixel values pass through
 * unchanged. Successive shifts are merged while the graph is built, leaving at most one node to
 * read through.
 */
#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/WholePixelShift.h"

namespace pipeline {

namespace {

/// Its input moved by whole pixels; no resampling.
class WholePixelShiftNode final : public SpanNode {
public:
    WholePixelShiftNode(const Image& input, int dx, int dy)
        : SpanNode(input.extent().translated(dx, dy), {input})
        , m_dx(dx)
        , m_dy(dy)
    {
    }

    int dx() const { return m_dx; }
    int dy() const { return m_dy; }

    IntRect regionOfInterest(std::size_t, const IntRect& output) const override
    {
        // Output column x comes from input column x − dx: with dx = 3, columns 10 to 19 need 7 to
        // 16.
        return output.translated(-m_dx, -m_dy);
    }

protected:
    void fillSpan(SpanReader& reader, int x, int y, int count, Rgba* out) const override
    {
        reader.read(inputs().front(), x - m_dx, y - m_dy, count, out);
    }

private:
    int m_dx;
    int m_dy;
};

} // namespace

namespace detail {

Image shiftedByWholePixels(const Image& image, int dx, int dy)
{
    if (image.isNull() || (dx == 0 && dy == 0)) {
        return image;
    }
    if (const auto* inner = dynamic_cast<const WholePixelShiftNode*>(image.node().get())) {
        // The recursion also catches shifts that cancel: (5, 0) then (−5, 0) returns the inner
        // input itself, with no node.
        return shiftedByWholePixels(inner->inputs().front(), inner->dx() + dx, inner->dy() + dy);
    }
    return Image(std::make_shared<WholePixelShiftNode>(image, dx, dy));
}

} // namespace detail

} // namespace pipeline
