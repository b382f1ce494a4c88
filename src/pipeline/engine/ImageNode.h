#pragma once

#include "pipeline/engine/Image.h"
#include "pipeline/engine/Rect.h"
#include "pipeline/engine/Rgba.h"
#include "pipeline/engine/Tile.h"

#include <cstddef>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace pipeline {

class SpanNode;

/// One operation of the image graph. A node answers three questions: its extent; for each input,
/// which input pixels a given output region needs (`regionOfInterest`); and how to make output
/// pixels from input pixels (`SpanNode` or `RegionNode`).
///
/// Nodes are immutable after construction and shared across threads; they hold no caches. Input
/// pixels outside an input's extent are transparent; the render engine trims every region of
/// interest to the input's extent, so nodes need not do so.
class ImageNode {
public:
    ImageNode(const Rect& extent, std::vector<Image> inputs);
    /// Releases the inputs without recursion, however deep the graph below.
    virtual ~ImageNode();
    ImageNode(const ImageNode&) = delete;
    ImageNode& operator=(const ImageNode&) = delete;

    const Rect& extent() const { return m_extent; }
    /// The pixels the extent touches (rounded outwards).
    const IntRect& pixelExtent() const { return m_pixelExtent; }
    const std::vector<Image>& inputs() const { return m_inputs; }

    /// The pixels of input `index` needed to fill `output`.
    virtual IntRect regionOfInterest(std::size_t index, const IntRect& output) const = 0;

    /// Non-null for nodes that make any run of pixels of one row on demand (colour kernels,
    /// crops, shifts): chains of them run fused, span by span, without tiles between them.
    /// Stored, not virtual: fused chains ask it for every input of every span.
    const SpanNode* asSpanNode() const { return m_spanNode; }

private:
    friend class SpanNode;

    Rect m_extent;
    IntRect m_pixelExtent;
    std::vector<Image> m_inputs;
    const SpanNode* m_spanNode = nullptr;
};

/// Gives a span node the pixels of its inputs. The render engine implements it: an input that
/// is itself a span node computes its span on the spot, any other input is read from the tile
/// the engine rendered for it.
class SpanReader {
public:
    virtual ~SpanReader() = default;
    /// Fills `count` (at most `kMaxSpan`) pixels of row `y` of `input` from column `x`.
    virtual void read(const Image& input, int x, int y, int count, Rgba* out) = 0;

    /// The pixels `read` would give, without copying them where the reader already holds them
    /// (a span kept for several readers, a row of a rendered tile): either such pixels or
    /// `scratch`, filled. They stay unchanged until the calling node's `fillSpan` returns.
    virtual const Rgba* view(const Image& input, int x, int y, int count, Rgba* scratch)
    {
        read(input, x, y, count, scratch);
        return scratch;
    }
};

/// A node computed a row run at a time. `produceSpan` zeroes what lies outside the extent and
/// hands only the inside part to `fillSpan`.
class SpanNode : public ImageNode {
public:
    /// The longest run asked for at once: small enough that a run of every input stays in the
    /// first-level cache, long enough that the per-run call costs nothing.
    static constexpr int kMaxSpan = 128;

    SpanNode(const Rect& extent, std::vector<Image> inputs) : ImageNode(extent, std::move(inputs))
    {
        m_spanNode = this;
    }

    /// Fills `count` (≤ kMaxSpan) pixels of row `y` from column `x`.
    void produceSpan(SpanReader& reader, int x, int y, int count, Rgba* out) const
    {
        // Inline for the common run inside the extent: every node of a chain is asked for
        // every span, through here.
        const IntRect& pixels = pixelExtent();
        if (count > 0 && y >= pixels.y && y < pixels.top() && x >= pixels.x && x + count <= pixels.right()) {
            fillSpan(reader, x, y, count, out);
            return;
        }
        produceSpanAtEdge(reader, x, y, count, out);
    }

protected:
    /// Fills a run that lies wholly inside the pixel extent.
    virtual void fillSpan(SpanReader& reader, int x, int y, int count, Rgba* out) const = 0;

private:
    void produceSpanAtEdge(SpanReader& reader, int x, int y, int count, Rgba* out) const;
};

/// Room for one span of pixels, left unset: a std::array of Rgba would be zero-filled each time
/// a span node makes one, for every node of a chain and every span.
class SpanBuffer {
public:
    Rgba* data() { return std::launder(reinterpret_cast<Rgba*>(m_bytes)); }
    const Rgba* data() const { return std::launder(reinterpret_cast<const Rgba*>(m_bytes)); }
    Rgba& operator[](std::size_t i) { return data()[i]; }
    const Rgba& operator[](std::size_t i) const { return data()[i]; }

private:
    // Bytes begin the lifetimes of the aggregate pixels written into them.
    alignas(16) std::byte m_bytes[sizeof(Rgba) * SpanNode::kMaxSpan];
};

/// A node that needs a neighbourhood of its inputs: the engine renders each input's region of
/// interest into a tile first, then asks the node to fill an output tile.
class RegionNode : public ImageNode {
public:
    using ImageNode::ImageNode;

    /// Fills `output` (its whole region, which lies inside the pixel extent) from `inputs`, one
    /// tile per input, each covering the input's region of interest for output.region() trimmed
    /// to that input's pixel extent. The output's pixels arrive unset: write every one.
    virtual void renderTile(std::span<const Tile> inputs, Tile& output) const = 0;
};

} // namespace pipeline
