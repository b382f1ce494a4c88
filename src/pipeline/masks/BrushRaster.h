#pragma once

#include "core/LocalMask.h"
#include "pipeline/engine/Image.h"

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pipeline {

/// The process-wide cache of brush rasters: each brush shape is rasterised on the CPU into an
/// 8-bit coverage raster (2048 pixels on the long side at every render size, so the canvas,
/// thumbnails and exports share it), incrementally: painting a stroke only draws its new dabs,
/// finished strokes are flattened once, and undo/redo alternate between two cached rasters.
///
/// At most two rasters per shape and aspect; 128 MiB of raster bytes in all, least recently
/// used first out. Emptied on memory pressure (`removeAll`).
///
/// Thread safety: every call runs entirely under the cache's lock, so renders on different
/// queues serialise here; published images are immutable.
class BrushRaster {
public:
    static constexpr int kLongSide = 2048;
    static constexpr std::size_t kMaxEntriesPerKey = 2;
    static constexpr std::uint64_t kBudgetBytes = 134'217'728;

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
    struct DirtyRect {
        int x0, y0, x1, y1; // inclusive, storage coordinates
    };
    struct Walk {
        std::size_t stroke = 0;
        std::size_t segment = 0;
        double next = 0;
        bool started = false;
    };
    struct Entry {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> base, layer, out;
        std::optional<DirtyRect> dirty;
        std::vector<core::BrushStroke> strokes;
        Walk walk;
        Image image;
        std::uint64_t used = 0;
    };

    Entry& chooseEntry(const std::string& key, const std::vector<core::BrushStroke>& strokes, int width, int height);
    void trim(const Entry& keep);
    void walkStrokes(Entry& entry, const std::vector<core::BrushStroke>& strokes);
    void dab(Entry& entry, double cx, double cy, double r, double inner);
    static void composite(const Entry& entry, std::vector<std::uint8_t>& target, double flow, bool erase);
    static void reset(Entry& entry);

    mutable std::mutex m_mutex; // guards everything below
    std::map<std::string, std::list<Entry>> m_entries; // lists keep entry addresses stable
    std::uint64_t m_clock = 0;
    std::uint64_t m_dabs = 0;
};

} // namespace pipeline
