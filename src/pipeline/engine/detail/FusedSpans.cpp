/*
 * Computes an output region from a graph of nodes, keeping short runs of pixels in small buffers
 * where it can and whole tiles where it must. `collect` walks down from the top node and records
 * what has to be a tile; the caller then hands in the cut tiles, and `renderLeaves` makes the rest
 * before `run` starts. While running, `produce` calls a node, which asks back through `read` or
 * `view` for its inputs, so the chain recurses through this object.
 */
#include "pipeline/engine/detail/FusedSpans.h"

#include "pipeline/engine/detail/TileRenderer.h"

#include <cstring>

namespace pipeline::detail {

namespace {

void copyFromTile(const Tile* tile, int x, int y, int count, Rgba* out)
{
    if (tile == nullptr || y < tile->region().y || y >= tile->region().top()) {
        std::fill_n(out, count, Rgba{});
        return;
    }
    const IntRect& r = tile->region();
    // With a tile spanning x 10 to 20 and a request for 10 pixels from x = 5, begin is 10 and end
    // is 15: five blank pixels, then five copied. For a tile wholly to one side, begin equals end
    // and the run is all blank.
    const int begin = std::clamp(r.x, x, x + count);
    const int end = std::clamp(r.right(), begin, x + count);
    std::fill(out, out + (begin - x), Rgba{});
    if (end > begin) {
        std::memcpy(out + (begin - x), &tile->at(begin, y), sizeof(Rgba) * static_cast<std::size_t>(end - begin));
    }
    std::fill(out + (end - x), out + count, Rgba{});
}

} // namespace

void FusedSpans::collect(const SpanNode& top, const IntRect& region)
{
    collectLeaves(top, region, 0);
    // A cut is read from its tile along every path, also along those that reached it above the
    // cut depth, so its tile covers what they read too.
    for (const std::size_t index : m_cuts) {
        Leaf& leaf = m_leaves[index];
        for (const Visit& visit : m_visits) {
            if (visit.node == leaf.node) {
                leaf.region = leaf.region.united(visit.region);
            }
        }
    }
}

// Walks paths, not nodes: a node reached twice has its inputs walked twice, each time with the
// region that path needs.
void FusedSpans::collectLeaves(const ImageNode& node, const IntRect& region, int depth)
{
    // Nothing is recorded for an empty region. If such a leaf is read after all, `leafOf` finds no
    // entry and the reader gets blank pixels.
    if (region.isEmpty()) {
        return;
    }
    if (node.asSpanNode() == nullptr) {
        addLeaf(node, region, false);
        return;
    }
    // Sources and generators read no input, so they end a chain without deepening it.
    if (depth >= kMaxFusedDepth && !node.inputs().empty()) {
        // The top has depth 0, so depths 0 to 31 are computed on the spot and a node with inputs
        // at depth 32 becomes a cut.
        addLeaf(node, region, true);
        return;
    }
    countPath(node, region);
    for (std::size_t i = 0; i < node.inputs().size(); ++i) {
        collectLeaves(*node.inputs()[i].node(), inputRegion(node, i, region), depth + 1);
    }
}

std::pair<const SpanNode*, IntRect> FusedSpans::cut(std::size_t index) const
{
    const Leaf& leaf = m_leaves[m_cuts[index]];
    return {leaf.node->asSpanNode(), leaf.region};
}

void FusedSpans::setCutTile(std::size_t index, Tile tile)
{
    m_leaves[m_cuts[index]].tile = std::move(tile);
}

void FusedSpans::renderLeaves()
{
    for (Leaf& leaf : m_leaves) {
        if (!leaf.isCut) {
            leaf.tile = renderTile(*leaf.node, leaf.region);
        }
    }
    // Only these are looked up on every read, so single-path nodes leave the list.
    for (const Visit& visit : m_visits) {
        if (visit.paths > 1) {
            // The list does not grow once the chain runs, so references into it stay valid through
            // nested `produce` calls.
            m_spans.push_back({visit.node});
        }
    }
}

// Inlined into `view`: asked for every input of every span.
[[gnu::always_inline]] inline FusedSpans::KeptSpan* FusedSpans::keptSpanOf(const ImageNode& node)
{
    for (KeptSpan& kept : m_spans) {
        if (kept.node == &node) {
            return &kept;
        }
    }
    return nullptr;
}

// Inlined into both callers: it sits between every pair of nodes of a chain.
[[gnu::always_inline]] inline const Rgba* FusedSpans::view(const Image& input, int x, int y, int count, Rgba* scratch,
                                                           bool lendKept)
{
    const ImageNode& node = *input.node();
    const SpanNode* span = node.asSpanNode();
    // A node can be both a cut and computed on a shorter path, so its tile is looked for first.
    // Without cuts no span node is a leaf, and the search is skipped.
    if (span == nullptr || (!m_cuts.empty() && leafOf(node) != nullptr)) {
        const Leaf* leaf = leafOf(node);
        const Tile* tile = leaf != nullptr ? &leaf->tile : nullptr;
        if (tile != nullptr && tile->region().contains(IntRect{x, y, count, 1})) {
            return &tile->at(x, y);
        }
        copyFromTile(tile, x, y, count, scratch);
        return scratch;
    }
    if (!m_spans.empty()) {
        if (KeptSpan* kept = keptSpanOf(node)) {
            // Null means the kept pixels are still on loan, so the span is computed into the
            // caller's scratch instead.
            if (const Rgba* pixels = keptPixels(*kept, *span, x, y, count, lendKept)) {
                return pixels;
            }
        }
    }
    produce(*span, x, y, count, scratch);
    return scratch;
}

void FusedSpans::read(const Image& input, int x, int y, int count, Rgba* out)
{
    // `out` serves as the scratch, so only pixels that live in a tile or a kept span need copying.
    const Rgba* pixels = view(input, x, y, count, out, false);
    if (pixels != out) {
        std::memcpy(out, pixels, sizeof(Rgba) * static_cast<std::size_t>(count));
    }
}

const Rgba* FusedSpans::view(const Image& input, int x, int y, int count, Rgba* scratch)
{
    return view(input, x, y, count, scratch, true);
}

const Rgba* FusedSpans::keptPixels(KeptSpan& kept, const SpanNode& node, int x, int y, int count, bool lendKept)
{
    if (kept.x != x || kept.y != y || kept.count != count) {
        // Frame numbers are not reused. If frame 7 borrowed at depth 1 and has returned, a later
        // call at depth 1 has a higher number, and the loan no longer counts. Numbers start at 1,
        // so 0 matches no running frame.
        if (kept.lentDepth < m_depth && m_frames[kept.lentDepth] == kept.lentFrame) {
            return nullptr; // its borrower is still running
        }
        // Marked empty while being overwritten, so that if `produce` throws, half-written pixels
        // are not taken for the old span.
        kept.count = 0;
        produce(node, x, y, count, kept.pixels.data());
        kept.x = x;
        kept.y = y;
        kept.count = count;
    }
    if (lendKept) {
        // The borrower is the node whose fillSpan asked: the innermost frame.
        kept.lentDepth = m_depth - 1;
        kept.lentFrame = m_frames[m_depth - 1];
    }
    return kept.pixels.data();
}

void FusedSpans::countPath(const ImageNode& node, const IntRect& region)
{
    for (Visit& visit : m_visits) {
        if (visit.node == &node) {
            ++visit.paths;
            visit.region = visit.region.united(region);
            return;
        }
    }
    m_visits.push_back({&node, 1, region});
}

void FusedSpans::addLeaf(const ImageNode& node, const IntRect& region, bool isCut)
{
    for (Leaf& leaf : m_leaves) {
        if (leaf.node == &node) {
            leaf.region = leaf.region.united(region);
            return;
        }
    }
    if (isCut) {
        // Taken before the push, the size is the new leaf's index. An index stays right when the
        // vector reallocates, where a pointer would not.
        m_cuts.push_back(m_leaves.size());
    }
    m_leaves.push_back({&node, region, {}, isCut});
}

const FusedSpans::Leaf* FusedSpans::leafOf(const ImageNode& node) const
{
    for (const Leaf& leaf : m_leaves) {
        if (leaf.node == &node) {
            return &leaf;
        }
    }
    return nullptr;
}

} // namespace pipeline::detail
