#pragma once

#include "controls/AnimatedValue.h"
#include "controls/Palette.h"
#include "controls/Points.h"

#include <QColor>
#include <QFont>
#include <QRectF>

#include <optional>

class QPainter;
class QWidget;

namespace profile {

// The shared look of the profile page's boxes: its fonts, text colours, fills and the motion its
// numbers and bars change with. Main thread only.

/// `controls::points(pt)` rounded to the whole pixels Qt's layouts take.
inline int px(double pt)
{
    return qRound(controls::points(pt));
}

/// The system font at `sizePoints` and `weight`. Qt 6.4 fonts take whole pixel sizes, so the
/// half-point sizes of the page (12.5, 10.5) round up to the next pixel.
QFont pageFont(double sizePoints, QFont::Weight weight = QFont::Normal);

/// The appearance's text colour (opaque black in light, white in dark) at `opacity`.
QColor primaryText(const QWidget* widget, double opacity = 1.0);
/// The secondary text colour of the controls.
QColor secondaryText(const QWidget* widget);

/// `color` at `opacity` in both appearances.
controls::DynamicColor faded(const controls::DynamicColor& color, double opacity);
/// The appearance's text colour as a dynamic colour (opaque black in light, white in dark).
const controls::DynamicColor& primaryTextColor();
/// The green of a count that rose: the system green of each appearance at 90 %.
const controls::DynamicColor& risingGreen();

/// How figures and bars move to new values: the application's standard curve (0.32 s), or at
/// once with Reduce Motion on.
controls::Motion valueMotion();

/// The tinted box of the page: a rounded rectangle of `radius` filled with `fill`, and, when
/// given, a `strokeWidth` line of `stroke` wholly inside its edge.
void paintPageBox(QPainter& painter, const QRectF& rect, double radius, const QColor& fill,
                  std::optional<QColor> stroke = std::nullopt, double strokeWidth = 0.5);

} // namespace profile
