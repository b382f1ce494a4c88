#pragma once

#include "core/LocalMask.h"

#include <cstddef>
#include <vector>

namespace pipeline::detail {

/// Where the walk along a stroke stopped: the last point reached, the distance along the path
/// to the next dab, and whether the stroke's first dab is drawn.
struct StrokeWalk {
    std::size_t segment = 0;
    double next = 0;
    bool started = false;
};

/// The dabs of one segment that can touch the raster: at distances `first`, `first` + spacing,
/// … up to `last` along a + d (accumulated in that order, as the walk does), a point being
/// a + d × distance / length. A single dab has d = 0, length 1 and first = last = 0.
struct DabRun {
    double ax, ay, dx, dy, length;
    double first, last;
    std::size_t count; ///< dabs in the run (from the spacing; may be off by one at a rounding edge)

    double xAt(double distance) const { return ax + dx * distance / length; }
    double yAt(double distance) const { return ay + dy * distance / length; }
};

/// The geometry of one stroke on a width × height raster.
struct DabSpacing {
    double pixelsPerUnit; ///< the raster's long side
    double radius;        ///< in pixels
    double spacing;       ///< between dabs, in pixels
    int width, height;
};

/// Walks `stroke` from where `walk` stopped to its last point and appends the runs of dabs that
/// can touch the raster; a segment is walked only where it crosses the raster grown by the
/// radius, so far-away points cost a constant per segment. Advances `walk`.
void walkStroke(const core::BrushStroke& stroke, const DabSpacing& geometry, StrokeWalk& walk,
                std::vector<DabRun>& runs);

} // namespace pipeline::detail
