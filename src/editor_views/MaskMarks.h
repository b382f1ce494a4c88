#pragma once

#include "core/LocalMask.h"
#include "editor/MaskToolGeometry.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QTransform>

#include <utility>
#include <vector>

class QPainter;

namespace editor_views {

// The marks the mask overlay draws over the canvas, as pieces a painter in view points (origin
// bottom-left, y up, one unit per point) can draw. A strength in 0…1 multiplies the alpha of
// every colour of a mark. Dash patterns are lengths in points, empty for a solid line. Main
// thread only (they paint); the path builders are pure.

namespace mask_marks {

inline const QList<qreal> kSolid{};
inline const QList<qreal> kMiddleDash{5, 4};
inline const QList<qreal> kEndDash{2, 3};
inline const QList<qreal> kRingDash{3, 3};

/// Strength of the selected shape's marks and of the other shapes of the selected mask.
inline constexpr double kSelectedStrength = 1.0;
inline constexpr double kOtherStrength = 0.45;
inline constexpr double kMoveHandleRadius = 7;
inline constexpr double kHandleRadius = 5.5;

/// One outline to stroke: its path in view points, its dash and its strength factor.
struct Outline {
    QPainterPath path;
    QList<qreal> dash;
    double strength = 1;
};

/// A light line in a dark halo: `path` stroked 3 pt wide in black at 0.45 × strength, then
/// 1.2 pt wide in white at 0.95 × strength, both with `dash`.
void strokeOverlayPath(QPainter& painter, const QPainterPath& path, const QList<qreal>& dash, double strength);

/// A linear gradient's three lines across the view, at right angles to its direction: through
/// the start (solid), the midpoint (5-4 dashes) and the end (2-3 dashes), each `reach` points
/// long either side. `toView` maps mask units to view points.
std::vector<Outline> linearOutlines(const core::MaskComponent& shape, const QTransform& toView, double reach,
                                    double strength);
/// A radial gradient's ellipse (solid) and, for a feather strictly between 2 and 98, its inner
/// ring at 1 − feather / 100 of the radii (3-3 dashes, 0.7 of the strength).
std::vector<Outline> radialOutlines(const core::MaskComponent& shape, const QTransform& toView, double strength);

/// A mask's pin at `centre`: a dark disc (radius `kPinRadius`) with a soft shadow, a white ring
/// and the white mask glyph; everything at half strength when `dimmed` (a disabled mask).
void drawMaskPin(QPainter& painter, QPointF centre, bool dimmed);

/// The drag handles of one shape: all of them for the selected shape (the move handle a
/// `neutral` disc of radius 7, the others white discs of 5.5), only the move handle otherwise
/// (white at `strength`).
void drawMaskHandles(QPainter& painter, const editor::mask_geometry::HandleList& handles, bool selected,
                     double strength, const QColor& neutral);

/// The radii (points) of the brush circle for a brush of `size` and `feather` (0…100) at
/// `pointsPerUnit` view points per mask unit: the painted stroke's radius, and the inner radius
/// where the feather starts.
std::pair<double, double> brushRadii(double size, double feather, double pointsPerUnit);
/// The brush circle at `at`: solid at the outer radius, dashed at the inner one when that lies
/// more than a point inside it and is above one point.
void drawBrushCircle(QPainter& painter, QPointF at, double size, double feather, double pointsPerUnit);

} // namespace mask_marks

} // namespace editor_views
