#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace controls {

/// The mask symbol, a carnival half-mask with two almond eye holes, as a fresh path filling
/// `rect` (standardised first; y grows downwards). The outline and both eyes run the same way,
/// so the path carries the odd-even fill rule: the eyes are holes when filled. A zero-size rect
/// gives a path whose points all sit at its origin. Pure; any thread.
QPainterPath maskIconPath(const QRectF& rect);

/// The mask symbol drawn in `square`: `size` wide and 0.56 × `size` high, centred, as two
/// layers: the solid glyph (odd-even rule) at opacity `filled` and its outline, 0.075 × `size`
/// wide, at 1 − `filled`. 1 draws it solid, 0 outlined; a value between cross-fades the two.
/// Nothing at size 0. Main thread only (it paints).
void paintMaskGlyph(QPainter& painter, const QRectF& square, const QColor& colour, double filled);

} // namespace controls
