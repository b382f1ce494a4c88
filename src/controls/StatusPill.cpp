/*
 * Supplies the font, measurements and background of a pill; callers size it with sizeFor, then
 * draw their content in the rectangle that paint returns.
 */
#include "controls/StatusPill.h"

#include "controls/CardBackground.h"
#include "controls/Points.h"

#include <QPainter>

namespace controls {
namespace {

constexpr double kPaddingAcross = 14;
constexpr double kPaddingUpDown = 8;

} // namespace

QFont StatusPill::font()
{
    QFont font;
    // Pixel size: the design's point is our device-independent pixel, not a typographic point.
    font.setPixelSize(int(points(12)));
    return font;
}

QSizeF StatusPill::sizeFor(QSizeF contentSize)
{
    return {contentSize.width() + 2 * points(kPaddingAcross), contentSize.height() + 2 * points(kPaddingUpDown)};
}

double StatusPill::shadowMargin()
{
    // Exceeds the 8 pt blur plus the 2 pt shift in paint; raise it if those grow.
    return points(12);
}

QRectF StatusPill::paint(QPainter& painter, const QRectF& pill, const QWidget* widget)
{
    const double radius = pill.height() / 2;
    paintSoftShadow(painter, pill.translated(0, points(2)), radius, points(8), 0.15);
    paintCardBackground(painter, CardShape::capsule(pill), widget);
    // Undoes sizeFor: at one pixel per point, a 128 × 32 pill returns 100 × 16.
    return pill.adjusted(points(kPaddingAcross), points(kPaddingUpDown), -points(kPaddingAcross),
                         -points(kPaddingUpDown));
}

} // namespace controls
