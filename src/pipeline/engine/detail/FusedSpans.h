#pragma once

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/Rect.h"
#include "pipeline/engine/Rgba.h"
#include "pipeline/engine/Tile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace pipeline::detail {

/// The longest run of span nodes one fused chain computes on the spot. Each node of a chain
/// adds a stack frame holding a span of each of its inputs (up to 8 KB), so a chain as deep as a
/// recipe with thousands of masks would overflow a worker's stack; deeper nodes are cut off and
/// rendered into tiles first, which costs a tile per cut (the graph benchmarks show no change).
constexpr int kMaxFusedDepth = 32;

/// One fused chain of span nodes for one output region. A chain ends at nodes that are not span
/// nodes, and at span nodes `kMaxFusedDepth` below its top (the cuts): both are read from tiles
/// rendered before the chain runs. The same node reached along two paths gets one tile covering
/// both regions.
///
/// A span node reached along several paths keeps its last span: its readers usually ask for the
/// same run one after the other (a kernel reading an image and a map derived from it), and get
/// that span (lent through `view`, or a copy) instead of the whole chain below computed again. A
/// lent span is not overwritten until its borrower's `fillSpan` returns.
///
/// Owned by one render of one tile; never shared between threads.
class FusedSpans final : public SpanReader {
public:
    /// Finds the chain under `top` for `region`: its leaves and its cuts.
    void collect(const SpanNode& top, const IntRect& region);

    /// The span nodes cut off below the chain, with the regions the chain reads of them, in the
    /// order they were found (along first inputs first).
    std::size_t cutCount() const { return m_cuts.size(); }
    std::pair<const SpanNode*, IntRect> cut(std::size_t index) const;
    /// Hands over the rendered pixels of cut `index`, which cover its region.
    void setCutTile(std::size_t index, Tile tile);

    /// Renders the leaves that are not cuts and sets aside room for the spans of nodes reached
    /// along several paths. Call once, after every cut has its tile.
    void renderLeaves();

    /// `region` of the chain's top into `out`, one span at a time.
    template <class Put>
    void run(const SpanNode& top, const IntRect& region, Put&& put);

    void read(const Image& input, int x, int y, int count, Rgba* out) override;
    const Rgba* view(const Image& input, int x, int y, int count, Rgba* scratch) override;

private:
    struct KeptSpan {
        const ImageNode* node;
        int x = 0, y = 0, count = 0; // count 0: nothing kept yet
        /// The last borrower: the frame of `produce` calls it ran in, and that frame's depth.
        std::size_t lentDepth = 0;
        std::uint64_t lentFrame = 0; // 0: never lent
        SpanBuffer pixels;
    };
    /// A span node computed on the spot: along how many paths, for which pixels.
    struct Visit {
        const ImageNode* node;
        int paths;
        IntRect region;
    };
    struct Leaf {
        const ImageNode* node;
        IntRect region;
        Tile tile;
        bool isCut;
    };

    /// `view`, lending a kept span only when `lendKept` (a copy of it needs no loan).
    const Rgba* view(const Image& input, int x, int y, int count, Rgba* scratch, bool lendKept);
    /// The kept span of `node` at (x, y, count), computed unless it is already kept; null when
    /// other pixels are kept there and lent.
    const Rgba* keptPixels(KeptSpan& kept, const SpanNode& node, int x, int y, int count, bool lendKept);
    /// `node`'s span computed into `out`, in a frame of its own (see KeptSpan).
    void produce(const SpanNode& node, int x, int y, int count, Rgba* out);

    void collectLeaves(const ImageNode& node, const IntRect& region, int depth);
    void countPath(const ImageNode& node, const IntRect& region);
    KeptSpan* keptSpanOf(const ImageNode& node);
    void addLeaf(const ImageNode& node, const IntRect& region, bool isCut);
    const Leaf* leafOf(const ImageNode& node) const;

    std::vector<Leaf> m_leaves;
    std::vector<std::size_t> m_cuts; // indices into m_leaves
    std::vector<Visit> m_visits;
    std::vector<KeptSpan> m_spans;
    /// The first `m_depth` are the `produce` calls running, innermost last, each by a number no
    /// other call had.
    std::vector<std::uint64_t> m_frames;
    std::size_t m_depth = 0;
    std::uint64_t m_lastFrame = 0;
};

inline void FusedSpans::produce(const SpanNode& node, int x, int y, int count, Rgba* out)
{
    // Frames matter only to spans that may be lent.
    if (m_spans.empty()) {
        node.produceSpan(*this, x, y, count, out);
        return;
    }
    if (m_depth == m_frames.size()) {
        m_frames.push_back(0);
    }
    m_frames[m_depth++] = ++m_lastFrame;
    node.produceSpan(*this, x, y, count, out);
    --m_depth;
}

template <class Put>
void FusedSpans::run(const SpanNode& top, const IntRect& region, Put&& put)
{
    SpanBuffer buffer;
    for (int y = region.y; y < region.top(); ++y) {
        for (int x = region.x; x < region.right(); x += SpanNode::kMaxSpan) {
            const int count = std::min(SpanNode::kMaxSpan, region.right() - x);
            produce(top, x, y, count, buffer.data());
            put(x, y, count, buffer.data());
        }
    }
}

} // namespace pipeline::detail
