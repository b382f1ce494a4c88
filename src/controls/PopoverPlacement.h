#pragma once

#include <QRectF>
#include <QSizeF>

namespace controls {

/// Where a popover panel goes relative to its anchor.
enum class PopoverEdge { below, above, leading, trailing };

/// The panel frame for content of `size` next to `anchor`, both in the coordinates of the
/// `visible` area (y grows downwards). Below: centred, its top 6 pt under the anchor; above:
/// centred, its bottom 6 pt over the anchor; leading or trailing: 8 pt beside it, centred
/// vertically. Then kept 8 pt inside the visible area's left, right (which wins for a panel
/// wider than the area), bottom and top (which wins for a panel taller than the area) edges.
/// The size is rounded up to whole points. Pure.
QRectF popoverFrame(const QRectF& anchor, QSizeF size, PopoverEdge edge, const QRectF& visible);

} // namespace controls
