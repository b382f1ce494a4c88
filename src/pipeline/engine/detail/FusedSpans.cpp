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

void FusedSpans::collectLeaves(const ImageNode& node, const IntRect& region, int depth)
{
    if (region.isEmpty()) {
        return;
    }
    if (node.asSpanNode() == nullptr) {
        addLeaf(node, region, false);
        return;
    }
    // Sources and generators read no input, so they end a chain without deepening it.
    if (depth >= kMaxFusedDepth && !node.inputs().empty()) {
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
            m_spans.push_back({visit.node});
        }
    }
}

void FusedSpans::read(const Image& input, int x, int y, int count, Rgba* out)
{
    const ImageNode& node = *input.node();
    const SpanNode* span = node.asSpanNode();
    if (span == nullptr || (!m_cuts.empty() && leafOf(node) != nullptr)) {
        const Leaf* leaf = leafOf(node);
        copyFromTile(leaf != nullptr ? &leaf->tile : nullptr, x, y, count, out);
        return;
    }
    KeptSpan* kept = keptSpanOf(node);
    if (kept == nullptr) {
        span->produceSpan(*this, x, y, count, out);
        return;
    }
    const std::size_t bytes = sizeof(Rgba) * static_cast<std::size_t>(count);
    if (kept->x == x && kept->y == y && kept->count == count) {
        std::memcpy(out, kept->pixels.data(), bytes);
        return;
    }
    span->produceSpan(*this, x, y, count, out);
    std::memcpy(kept->pixels.data(), out, bytes);
    kept->x = x;
    kept->y = y;
    kept->count = count;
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

FusedSpans::KeptSpan* FusedSpans::keptSpanOf(const ImageNode& node)
{
    for (KeptSpan& kept : m_spans) {
        if (kept.node == &node) {
            return &kept;
        }
    }
    return nullptr;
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
