#include "panels/PanelFont.h"

#include "controls/Points.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace panels {

QFont panelFont(const QWidget& widget, double sizePoints, QFont::Weight weight)
{
    QFont font = widget.font();
    const double pixels = controls::points(sizePoints);
    // A pixel size is whole; a point size is not, and maps to pixels through the screen's
    // logical resolution, so asking for pixels × 72 / dpi points gives the fraction back.
    const QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    if (pixels == std::floor(pixels) || dpi <= 0)
        font.setPixelSize(static_cast<int>(pixels));
    else
        font.setPointSizeF(pixels * 72.0 / dpi);
    font.setWeight(weight);
    return font;
}

} // namespace panels
