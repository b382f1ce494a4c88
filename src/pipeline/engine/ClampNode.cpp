/*
 * Makes an image unbounded by answering reads outside the input's pixel extent with the nearest
 * edge pixel. The factory wraps only images that have an edge to repeat; the node's region request
 * and its span fill then share one clamping rule.
 */
#include "pipeline/engine/ImageNode.h"

#include <algorithm>
#include <array>

namespace pipeline {

namespace {

/// Repeats the edge pixels of its input outwards: every pixel reads the input pixel nearest to it.
class ClampNode final : public SpanNode {
public:
    explicit ClampNode(const Image& input)
        : SpanNode(Rect::infinite(), {input})
        , m_inside(input.node()->pixelExtent())
    {
    }

    IntRect regionOfInterest(std::size_t, const IntRect& output) const override
    {
        if (output.isEmpty()) {
            return {};
        }
        // The corners are clamped as inclusive pixels: with input columns 0 to 99, output columns
        // 150 to 159 need column 99 alone, a width of 99 + 1 - 99 = 1.
        const int x0 = clampColumn(output.x);
        const int y0 = clampRow(output.y);
        return {x0, y0, clampColumn(output.right() - 1) + 1 - x0, clampRow(output.top() - 1) + 1 - y0};
    }

protected:
    void fillSpan(SpanReader& reader, int x, int y, int count, Rgba* out) const override
    {
        const int first = clampColumn(x);
        const int last = clampColumn(x + count - 1);
        if (first == x && last == x + count - 1) {
            reader.read(inputs().front(), x, clampRow(y), count, out); // inside: nothing to repeat
            return;
        }
        // Clamping never widens a span, so this read is at most count pixels, and just one when
        // the span lies wholly beyond an edge.
        SpanBuffer inside;
        reader.read(inputs().front(), first, clampRow(y), last - first + 1, inside.data());
        for (int i = 0; i < count; ++i) {
            out[i] = inside[static_cast<std::size_t>(clampColumn(x + i) - first)];
        }
    }

private:
    int clampColumn(int x) const { return std::clamp(x, m_inside.x, m_inside.right() - 1); }
    int clampRow(int y) const { return std::clamp(y, m_inside.y, m_inside.top() - 1); }

    IntRect m_inside;
};

} // namespace

Image Image::clampedToExtent() const
{
    // An empty extent has no edge pixel, and std::clamp needs a low bound that is not above the
    // high one.
    if (isNull() || extent().isInfinite() || m_node->pixelExtent().isEmpty()) {
        return *this;
    }
    if (dynamic_cast<const ClampNode*>(m_node.get()) != nullptr) {
        return *this;
    }
    return Image(std::make_shared<ClampNode>(*this));
}

} // namespace pipeline
