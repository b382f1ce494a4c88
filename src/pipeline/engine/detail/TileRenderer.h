#pragma once

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/Rect.h"
#include "pipeline/engine/Rgba.h"
#include "pipeline/engine/Tile.h"

#include <cstddef>

namespace pipeline::detail {

/// Where rendered pixels go: a texture, a float buffer, a tile. `put` is called from several
/// threads at once, for disjoint runs of pixels.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void put(int x, int y, int count, const Rgba* pixels) = 0;
};

/// Schedule of a render (apart from the maths): output tiles of at most this many rows and
/// columns run in parallel. Margins that neighbourhood nodes add to a tile cost little at this
/// size, and a screen-sized frame still splits into enough tiles to keep every core busy.
constexpr int kTileRows = 256;
constexpr int kTileColumns = 512;

/// Renders `region` of `node` into `sink`, tile by tile with tbb::parallel_for in the calling
/// task arena. Chains of span nodes run fused per tile (see FusedSpans.h for where they are cut);
/// each other node gets its inputs' regions of interest rendered into scratch tiles first.
void renderRegion(const ImageNode& node, const IntRect& region, RowSink& sink);

/// The pixels of input `index` that `node` needs for `output`, trimmed to the input's extent.
IntRect inputRegion(const ImageNode& node, std::size_t index, const IntRect& output);

/// `region` of `node` as a scratch tile (parallel when it is large).
Tile renderTile(const ImageNode& node, const IntRect& region);

} // namespace pipeline::detail
