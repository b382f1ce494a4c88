#pragma once

#include "core/LocalMask.h"
#include "pipeline/engine/Image.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pipeline {

class BrushCanvas;

/// The process-wide cache of brush rasters: each brush shape is rasterised on the CPU into an
/// 8-bit coverage raster (2048 pixels on the long side at every render size, so the canvas,
/// thumbnails and exports share it), incrementally: painting a stroke only draws its new dabs,
/// finished strokes are flattened once, and undo/redo alternate between two cached rasters.
///
/// At most two rasters per shape and aspect; a budget of raster bytes (128 MiB for the shared
/// cache, 3 bytes a pixel) in all, least recently used first out, the raster just made never.
/// Emptied on memory pressure (`removeAll`).
///
/// Thread safety: any thread. The lock covers only choosing an entry and swapping in its new
/// raster; drawing happens outside it, on a copy, so renders on other queues never wait for
/// one another's strokes. Two renders of one shape at once may both draw it; the first to
/// finish is kept. Published images are immutable.
class BrushRaster {
public:
    static constexpr int kLongSide = 2048;
    static constexpr std::size_t kMaxEntriesPerKey = 2;
    static constexpr std::uint64_t kBudgetBytes = 134'217'728;

    explicit BrushRaster(std::uint64_t budgetBytes = kBudgetBytes);
    ~BrushRaster();

    static BrushRaster& shared();

    /// The coverage image (extent (0, 0, width, height)) of a brush shape's strokes, or null
    /// when the shape is not a brush or a size is below 1.
    Image rasterize(const core::MaskComponent& shape, int width, int height);

    /// Drops every raster (memory pressure); the use counter is kept.
    void removeAll();

    /// The cache key of a shape's raster of this size: "ID|WxH".
    static std::string key(const core::MaskComponent& shape, int width, int height);

    /// For tests and diagnostics: rasters held under `key`, dabs drawn since creation.
    std::size_t entryCount(const std::string& key) const;
    std::uint64_t dabsDrawn() const;

private:
    struct Entry {
        std::shared_ptr<const BrushCanvas> canvas; // never null; replaced whole, never changed
        std::uint64_t used = 0;
    };

    Entry& chooseEntry(const std::string& key, const std::vector<core::BrushStroke>& strokes, int width, int height);
    void trim(const Entry& keep);
    void swapIn(const std::string& key, const std::shared_ptr<const BrushCanvas>& drawnFrom,
                std::shared_ptr<const BrushCanvas> drawn);

    const std::uint64_t m_budgetBytes;
    std::atomic<std::uint64_t> m_dabs = 0;

    mutable std::mutex m_mutex; // guards the two members below
    std::map<std::string, std::list<Entry>> m_entries; // lists keep entry addresses stable
    std::uint64_t m_clock = 0;
};

} // namespace pipeline
