#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QPainterPath;
class QPalette;
class QWidget;

namespace controls {

/// The colour of a keyboard focus ring, as the style rings its own fields: the palette's
/// highlight, darkened and kept from turning too light.
QColor focusRingColor(const QPalette& palette);

/// Whether `widget` should show its focus ring: it holds the focus and the focus last moved by
/// the keyboard (Tab), not by a click or by the program.
bool showsFocusRing(const QWidget& widget);

/// Strokes `outline` as a focus ring in `focusRingColor`, 2 pt wide. The caller picks an
/// outline a little outside the control's shape.
void paintFocusRing(QPainter& painter, const QPainterPath& outline, const QPalette& palette);
/// The same along a rounded rectangle, drawn only when `widget` shows its focus ring; for a
/// control whose focus ring follows the edge of its shape (`rect` in widget coordinates).
void paintFocusRingIfShown(QPainter& painter, const QWidget& widget, const QRectF& rect, double radius);

} // namespace controls
