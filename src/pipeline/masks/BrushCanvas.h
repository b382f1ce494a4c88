#pragma once

#include "core/LocalMask.h"
#include "pipeline/engine/Image.h"
#include "pipeline/masks/detail/BrushLayer.h"
#include "pipeline/masks/detail/DabPath.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pipeline {

/// One brush raster of one shape: the coverage of its finished strokes (`base`), the dabs of
/// the open last stroke (`layer`) and where the walk along it stopped, so that points appended
/// to the open stroke, or a new stroke, cost only their own dabs. A plain value: the cache
/// copies it, extends the copy outside its lock and swaps it in.
class BrushCanvas {
public:
    BrushCanvas(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::vector<core::BrushStroke>& strokes() const { return m_strokes; }
    /// The coverage image of `strokes()`; null until published.
    const Image& image() const { return m_image; }

    /// Whether `strokes` continue what this canvas holds: the same finished strokes, and a last
    /// stroke with the same settings whose points start with the ones drawn.
    bool isExtendedBy(const std::vector<core::BrushStroke>& strokes) const;

    /// Draws what `strokes` add (they must equal or extend `strokes()`, or the canvas be empty)
    /// and publishes the new image. Returns the dabs drawn.
    std::uint64_t extend(const std::vector<core::BrushStroke>& strokes);

private:
    detail::LayerView layerView();
    std::uint64_t drawOpenStroke(const core::BrushStroke& stroke);
    void finishOpenStroke(const core::BrushStroke& stroke, std::vector<std::uint8_t>& base);
    void publish();
    void composite(std::vector<std::uint8_t>& target, double flow, bool erase) const;

    int m_width;
    int m_height;
    // Shared with the canvas this one was copied from until a stroke finishes: painting the
    // open stroke leaves it alone. Allocated on first draw, as is the layer.
    std::shared_ptr<const std::vector<std::uint8_t>> m_base;
    std::vector<std::uint8_t> m_layer; // dabs of the open stroke, before flow
    std::optional<detail::DirtyRect> m_dirty;
    std::vector<core::BrushStroke> m_strokes;
    std::size_t m_openStroke = 0;
    detail::StrokeWalk m_walk;
    Image m_image;
};

} // namespace pipeline
