#include "pipeline/engine/detail/TileRenderer.h"

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace pipeline::detail {

namespace {

class TileSink final : public RowSink {
public:
    explicit TileSink(Tile& tile) : m_tile(tile) {}
    void put(int x, int y, int count, const Rgba* pixels) override
    {
        std::memcpy(&m_tile.at(x, y), pixels, sizeof(Rgba) * static_cast<std::size_t>(count));
    }

private:
    Tile& m_tile;
};

// The input regions of interest of a node, trimmed to each input's pixel extent.
IntRect inputRegion(const ImageNode& node, std::size_t index, const IntRect& output)
{
    const ImageNode& input = *node.inputs()[index].node();
    return node.regionOfInterest(index, output).intersected(input.pixelExtent());
}

// A chain of span nodes ends at nodes that are not: those are rendered into tiles before the
// chain runs. The same node reached along two paths gets one tile covering both regions.
//
// A span node reached along several paths keeps its last span: its readers usually ask for
// the same run one after the other (a kernel reading an image and a map derived from it), and
// get a copy instead of the whole chain below computed again.
class FusedSpans final : public SpanReader {
public:
    void collectLeaves(const ImageNode& node, const IntRect& region)
    {
        if (region.isEmpty()) {
            return;
        }
        if (node.asSpanNode() == nullptr) {
            addLeaf(node, region);
            return;
        }
        countPath(node);
        for (std::size_t i = 0; i < node.inputs().size(); ++i) {
            collectLeaves(*node.inputs()[i].node(), inputRegion(node, i, region));
        }
    }

    /// Renders the leaves and sets aside room for the spans of nodes reached along several paths.
    void renderLeaves()
    {
        for (Leaf& leaf : m_leaves) {
            leaf.tile = renderTile(*leaf.node, leaf.region);
        }
        // Only these are looked up on every read, so single-path nodes leave the list.
        for (const auto& [node, paths] : m_paths) {
            if (paths > 1) {
                m_spans.push_back({node});
            }
        }
    }

    void read(const Image& input, int x, int y, int count, Rgba* out) override
    {
        const ImageNode& node = *input.node();
        const SpanNode* span = node.asSpanNode();
        if (span == nullptr) {
            copyFromTile(tileOf(node), x, y, count, out);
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

private:
    struct KeptSpan {
        const ImageNode* node;
        int x = 0, y = 0, count = 0; // count 0: nothing kept yet
        std::array<Rgba, SpanNode::kMaxSpan> pixels;
    };

    void countPath(const ImageNode& node)
    {
        for (auto& [counted, paths] : m_paths) {
            if (counted == &node) {
                ++paths;
                return;
            }
        }
        m_paths.emplace_back(&node, 1);
    }

    KeptSpan* keptSpanOf(const ImageNode& node)
    {
        for (KeptSpan& kept : m_spans) {
            if (kept.node == &node) {
                return &kept;
            }
        }
        return nullptr;
    }

    void addLeaf(const ImageNode& node, const IntRect& region)
    {
        for (Leaf& leaf : m_leaves) {
            if (leaf.node == &node) {
                leaf.region = leaf.region.united(region);
                return;
            }
        }
        m_leaves.push_back({&node, region, {}});
    }

    const Tile* tileOf(const ImageNode& node) const
    {
        for (const Leaf& leaf : m_leaves) {
            if (leaf.node == &node) {
                return &leaf.tile;
            }
        }
        return nullptr;
    }

    static void copyFromTile(const Tile* tile, int x, int y, int count, Rgba* out)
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

    struct Leaf {
        const ImageNode* node;
        IntRect region;
        Tile tile;
    };
    std::vector<Leaf> m_leaves;
    std::vector<std::pair<const ImageNode*, int>> m_paths;
    std::vector<KeptSpan> m_spans;
};

void runSpans(const SpanNode& node, const IntRect& region, RowSink& sink)
{
    FusedSpans spans;
    spans.collectLeaves(node, region);
    spans.renderLeaves();
    SpanBuffer buffer;
    for (int y = region.y; y < region.top(); ++y) {
        for (int x = region.x; x < region.right(); x += SpanNode::kMaxSpan) {
            const int count = std::min(SpanNode::kMaxSpan, region.right() - x);
            node.produceSpan(spans, x, y, count, buffer.data());
            sink.put(x, y, count, buffer.data());
        }
    }
}

void fillRegionNode(const RegionNode& node, Tile& output)
{
    std::vector<Tile> inputs;
    inputs.reserve(node.inputs().size());
    for (std::size_t i = 0; i < node.inputs().size(); ++i) {
        inputs.push_back(renderTile(*node.inputs()[i].node(), inputRegion(node, i, output.region())));
    }
    node.renderTile(inputs, output);
}

std::int64_t inputPixels(const RegionNode& node, const IntRect& output)
{
    std::int64_t pixels = 0;
    for (std::size_t i = 0; i < node.inputs().size(); ++i) {
        pixels += inputRegion(node, i, output).pixelCount();
    }
    return pixels;
}

// The input a part of a region node's output may read: a few tiles' worth stays in cache and is
// recycled by the allocator, where a downscale's whole input would fault in fresh pages.
constexpr std::int64_t kInputPixelsPerPart = 2 * static_cast<std::int64_t>(kTileRows) * kTileColumns;

// Halves `region` (the longer side first) while its input is over budget and the halves together
// read at most a quarter more: a downscale's input shrinks with its output, a blur's margins and
// a reduction's whole area do not, so those stay whole.
void splitByInput(const RegionNode& node, const IntRect& region, std::vector<IntRect>& parts)
{
    const std::int64_t input = inputPixels(node, region);
    if (input <= kInputPixelsPerPart || (region.width < 2 && region.height < 2)) {
        parts.push_back(region);
        return;
    }
    IntRect first = region;
    IntRect second = region;
    if (region.width >= region.height) {
        first.width = region.width / 2;
        second.x = first.right();
        second.width = region.width - first.width;
    } else {
        first.height = region.height / 2;
        second.y = first.top();
        second.height = region.height - first.height;
    }
    if ((inputPixels(node, first) + inputPixels(node, second)) * 4 > input * 5) {
        parts.push_back(region);
        return;
    }
    splitByInput(node, first, parts);
    splitByInput(node, second, parts);
}

// Fills the parts of a region node's output in parallel, each from its own input tiles.
void renderParts(const RegionNode& node, const std::vector<IntRect>& parts, RowSink& sink)
{
    const auto renderPart = [&](const IntRect& part) {
        Tile output = Tile::forOverwrite(part);
        fillRegionNode(node, output);
        for (int y = part.y; y < part.top(); ++y) {
            sink.put(part.x, y, part.width, output.row(y));
        }
    };
    if (parts.size() == 1) {
        renderPart(parts.front());
        return;
    }
    tbb::parallel_for(std::size_t(0), parts.size(), [&](std::size_t i) { renderPart(parts[i]); });
}

std::vector<IntRect> partsByInput(const RegionNode& node, const IntRect& region)
{
    std::vector<IntRect> parts;
    splitByInput(node, region, parts);
    return parts;
}

void renderOneTile(const ImageNode& node, const IntRect& region, RowSink& sink)
{
    if (const SpanNode* span = node.asSpanNode()) {
        runSpans(*span, region, sink);
        return;
    }
    const auto& regionNode = static_cast<const RegionNode&>(node);
    renderParts(regionNode, partsByInput(regionNode, region), sink);
}

std::int64_t tileCount(const IntRect& region, int rows)
{
    const auto across = (static_cast<std::int64_t>(region.width) + kTileColumns - 1) / kTileColumns;
    const auto down = (static_cast<std::int64_t>(region.height) + rows - 1) / rows;
    return across * down;
}

// Whether `node` and everything below it are span nodes. (Shared inputs are visited once.)
bool isSpanGraph(const ImageNode& node, std::vector<const ImageNode*>& visited)
{
    if (std::find(visited.begin(), visited.end(), &node) != visited.end()) {
        return true;
    }
    visited.push_back(&node);
    if (node.asSpanNode() == nullptr) {
        return false;
    }
    return std::all_of(node.inputs().begin(), node.inputs().end(),
                       [&](const Image& input) { return isSpanGraph(*input.node(), visited); });
}

// Rows per tile. A graph of span nodes alone renders any tile without margins, so its tiles may
// be shorter at no cost: a frame then splits into several tiles per worker, and the workers
// finish nearly together instead of waiting for whoever drew one tile more. Anything else keeps
// whole tiles: each tile renders its region nodes' inputs with their margins again.
int tileRows(const ImageNode& node, const IntRect& region)
{
    int rows = kTileRows;
    std::vector<const ImageNode*> visited;
    if (!isSpanGraph(node, visited)) {
        return rows;
    }
    constexpr int kMinimumRows = 32;
    constexpr int kTilesPerWorker = 8;
    const auto workers = static_cast<std::int64_t>(std::min<std::size_t>(
        static_cast<std::size_t>(tbb::this_task_arena::max_concurrency()),
        tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism)));
    while (rows > kMinimumRows && tileCount(region, rows) < kTilesPerWorker * workers) {
        rows /= 2;
    }
    return rows;
}

std::vector<IntRect> splitIntoTiles(const IntRect& region, int rows)
{
    std::vector<IntRect> tiles;
    for (int y = region.y; y < region.top(); y += rows) {
        for (int x = region.x; x < region.right(); x += kTileColumns) {
            tiles.push_back({x, y, std::min(kTileColumns, region.right() - x), std::min(rows, region.top() - y)});
        }
    }
    return tiles;
}

// A region needed by a neighbourhood node is split only when it is much bigger than one tile:
// splitting a slightly oversized region would render the margins of its own inputs twice.
bool isWorthSplitting(const IntRect& region)
{
    return region.pixelCount() > 4 * static_cast<std::int64_t>(kTileRows) * kTileColumns;
}

} // namespace

void renderRegion(const ImageNode& node, const IntRect& region, RowSink& sink)
{
    if (region.isEmpty()) {
        return;
    }
    const std::vector<IntRect> tiles = splitIntoTiles(region, tileRows(node, region));
    if (tiles.size() == 1) {
        renderOneTile(node, tiles.front(), sink);
        return;
    }
    tbb::parallel_for(std::size_t(0), tiles.size(), [&](std::size_t i) { renderOneTile(node, tiles[i], sink); });
}

Tile renderTile(const ImageNode& node, const IntRect& region)
{
    // Every path below writes each pixel of the region.
    Tile tile = Tile::forOverwrite(region);
    if (region.isEmpty()) {
        return tile;
    }
    TileSink sink(tile);
    if (node.asSpanNode() == nullptr && !isWorthSplitting(region)) {
        const auto& regionNode = static_cast<const RegionNode&>(node);
        const std::vector<IntRect> parts = partsByInput(regionNode, region);
        if (parts.size() == 1) {
            fillRegionNode(regionNode, tile);
            return tile;
        }
        renderParts(regionNode, parts, sink);
        return tile;
    }
    renderRegion(node, region, sink);
    return tile;
}

} // namespace pipeline::detail
