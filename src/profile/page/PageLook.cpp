/*
 * Supplies the fonts, colours, motion and box painting that the page's widgets share. Some colour
 * functions resolve against a widget and give a plain colour for the appearance at that moment, so
 * callers ask again at each paint. Others return a dynamic colour that still holds both
 * appearances and is resolved later.
 */
#include "profile/page/PageLook.h"

#include "controls/EaseCurve.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace profile {

QFont pageFont(double sizePoints, QFont::Weight weight)
{
    QFont font;
    // Pixel size: the design's point is our device-independent pixel, not a typographic point.
    font.setPixelSize(static_cast<int>(std::ceil(controls::points(sizePoints))));
    font.setWeight(weight);
    return font;
}

QColor primaryText(const QWidget* widget, double opacity)
{
    return controls::withOpacity(controls::labelColor().resolve(widget), opacity);
}

QColor secondaryText(const QWidget* widget)
{
    return controls::secondaryLabelColor().resolve(widget);
}

controls::DynamicColor faded(const controls::DynamicColor& color, double opacity)
{
    using controls::Appearance;
    // Opacity is applied to each appearance separately, so the result can still follow a switch
    // between light and dark.
    return {controls::withOpacity(color.resolve(Appearance::light), opacity),
            controls::withOpacity(color.resolve(Appearance::dark), opacity)};
}

const controls::DynamicColor& primaryTextColor()
{
    return controls::labelColor();
}

const controls::DynamicColor& risingGreen()
{
    static const controls::DynamicColor color{QColor::fromRgbF(0.204, 0.780, 0.349, 0.9),
                                              QColor::fromRgbF(0.188, 0.820, 0.345, 0.9)};
    return color;
}

controls::Motion valueMotion()
{
    // The setting is read on each call, so a change applies from the next motion requested.
    if (controls::reduceMotion())
        return controls::Motion::immediate();
    return controls::Motion::curve(controls::easeOut.curve, controls::easeOut.durationSeconds);
}

void paintPageBox(QPainter& painter, const QRectF& rect, double radius, const QColor& fill,
                  std::optional<QColor> stroke, double strokeWidth)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // Saving the painter keeps the antialiasing hint set here from leaking into the caller's later
    // drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(rect, radius, radius);
    painter.fillPath(outline, fill);
    if (stroke) {
        // A stroke is centred on its path, so the path moves in by half the line width to keep the
        // line inside the edge. The radius shrinks by the same amount to keep the corners
        // parallel: radius 10 with a 0.5 line gives 9.75.
        const double inset = strokeWidth / 2;
        QPainterPath inner;
        inner.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
        painter.strokePath(inner, QPen(*stroke, strokeWidth));
    }
    painter.restore();
}

} // namespace profile
