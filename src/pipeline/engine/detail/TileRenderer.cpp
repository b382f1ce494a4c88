#include "pipeline/engine/detail/TileRenderer.h"

#include "pipeline/engine/detail/FusedSpans.h"

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <unordered_set>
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

// A render of a span node's region that takes its chain apart at the cuts: each cut is rendered
// into a tile by a chain of its own before the chain that reads it runs. A work stack instead of
// recursion, so that a chain thousands of nodes deep needs no more stack than a short one. Each
// cut is finished before the next is begun (first inputs first, which in a long chain is the
// deep part), so only the tiles of finished siblings wait, not one per level.
class CutChains {
public:
    CutChains(const SpanNode& top, const IntRect& region) { push(top, region); }

    void run(RowSink& sink)
    {
        while (m_pending.size() > 1 || hasUnstartedCut(m_pending.back())) {
            Pending& last = m_pending.back();
            if (hasUnstartedCut(last)) {
                const auto [node, region] = last.spans.cut(last.nextCut++);
                push(*node, region);
                continue;
            }
            Tile tile = Tile::forOverwrite(last.region);
            TileSink tileSink(tile);
            last.spans.renderLeaves();
            last.spans.run(*last.node, last.region, [&](int x, int y, int count, const Rgba* pixels) {
                tileSink.put(x, y, count, pixels);
            });
            m_pending.pop_back();
            Pending& reader = m_pending.back();
            reader.spans.setCutTile(reader.nextCut - 1, std::move(tile));
        }
        Pending& top = m_pending.front();
        top.spans.renderLeaves();
        top.spans.run(*top.node, top.region,
                      [&](int x, int y, int count, const Rgba* pixels) { sink.put(x, y, count, pixels); });
    }

private:
    struct Pending {
        const SpanNode* node = nullptr;
        IntRect region;
        FusedSpans spans;
        std::size_t nextCut = 0;
    };

    static bool hasUnstartedCut(const Pending& pending) { return pending.nextCut < pending.spans.cutCount(); }

    void push(const SpanNode& node, const IntRect& region)
    {
        Pending& pending = m_pending.emplace_back();
        pending.node = &node;
        pending.region = region;
        pending.spans.collect(node, region);
    }

    // A deque: a pushed chain must not move the ones it reads into.
    std::deque<Pending> m_pending;
};

void runSpans(const SpanNode& node, const IntRect& region, RowSink& sink)
{
    CutChains chains(node, region);
    chains.run(sink);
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

// A region needed by a neighbourhood node is split only when it is much bigger than one tile:
// splitting a slightly oversized region would render the margins of its own inputs twice.
bool isWorthSplitting(const IntRect& region)
{
    return region.pixelCount() > 4 * static_cast<std::int64_t>(kTileRows) * kTileColumns;
}

// A probe tile of `rows` rows in the middle of `node`'s output, where its margins are whole.
IntRect probeTile(const ImageNode& node, int rows)
{
    const IntRect& e = node.pixelExtent();
    const auto middle = [](int start, int length, int size) {
        return static_cast<int>(start + (static_cast<std::int64_t>(length) - size) / 2);
    };
    return {middle(e.x, e.width, kTileColumns), middle(e.y, e.height, rows), kTileColumns, rows};
}

// Input pixels per output pixel of a probe tile of `rows` rows.
double inputPerOutput(const RegionNode& node, int rows)
{
    const IntRect probe = probeTile(node, rows);
    return static_cast<double>(inputPixels(node, probe)) / static_cast<double>(probe.pixelCount());
}

// Tiles of a graph with neighbourhood nodes are as short as their margins allow: the tiles
// between its nodes then stay in a core's own cache, where those of a full-height tile go out to
// memory. Each tile renders the margins again, though, so no node may read more than a tenth
// more input per pixel than with full-height tiles.
constexpr int kShortestRows = 64;
constexpr double kMarginGrowth = 1.1;

struct GraphTiling {
    bool spansOnly = true;
    int shortestRows = kShortestRows; ///< what the neighbourhood nodes allow (a power of 2 times 64)
};

// Whether `top` and everything below it are span nodes and, when `measure`, the shortest tile
// rows their margins allow. Walked with a work list, not recursion: graphs may be thousands of
// nodes deep. (Shared inputs are visited once.)
GraphTiling graphTiling(const ImageNode& top, bool measure)
{
    GraphTiling tiling;
    std::vector<const ImageNode*> toVisit{&top};
    std::unordered_set<const ImageNode*> seen{&top};
    while (!toVisit.empty()) {
        const ImageNode* node = toVisit.back();
        toVisit.pop_back();
        if (node->asSpanNode() == nullptr) {
            tiling.spansOnly = false;
            if (!measure)
                return tiling;
            const auto& regionNode = static_cast<const RegionNode&>(*node);
            const double full = inputPerOutput(regionNode, kTileRows);
            while (tiling.shortestRows < kTileRows
                   && inputPerOutput(regionNode, tiling.shortestRows) > full * kMarginGrowth)
                tiling.shortestRows *= 2;
        }
        for (const Image& input : node->inputs()) {
            if (seen.insert(input.node().get()).second) {
                toVisit.push_back(input.node().get());
            }
        }
    }
    return tiling;
}

// Rows per tile. A graph of span nodes alone renders any tile without margins, so its tiles may
// be shorter at no cost: a frame then splits into several tiles per worker, and the workers
// finish nearly together instead of waiting for whoever drew one tile more. Any other graph
// splits only a region of many tiles into shorter ones (see `kShortestRows`).
int tileRows(const ImageNode& node, const IntRect& region)
{
    const bool split = isWorthSplitting(region);
    const GraphTiling tiling = graphTiling(node, split);
    if (!tiling.spansOnly)
        return split ? tiling.shortestRows : kTileRows;
    int rows = kTileRows;
    constexpr int kMinimumRows = 32;
    constexpr int kTilesPerWorker = 16;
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

} // namespace

IntRect inputRegion(const ImageNode& node, std::size_t index, const IntRect& output)
{
    const ImageNode& input = *node.inputs()[index].node();
    return node.regionOfInterest(index, output).intersected(input.pixelExtent());
}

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
