#pragma once

#include <QPainterPath>
#include <QRectF>

namespace controls {

/// The mask symbol, a carnival half-mask with two almond eye holes, as a fresh path filling
/// `rect` (standardised first; y grows downwards). The outline and both eyes run the same way,
/// so the path carries the odd-even fill rule: the eyes are holes when filled. A zero-size rect
/// gives a path whose points all sit at its origin. Pure; any thread.
QPainterPath maskIconPath(const QRectF& rect);

} // namespace controls
