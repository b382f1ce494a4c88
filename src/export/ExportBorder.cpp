/*
 * Works out the width of an export's white frame, from the picture or from the finished size, and
 * paints the frame around a copy of the picture.
 */
#include "export/ExportBorder.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace exporting {

int borderWidth(QSize size, double fraction)
{
    // The negated comparison also turns NaN away.
    if (!(fraction > 0) || !std::isfinite(fraction))
        return 0;
    return int(std::round(std::max(size.width(), size.height()) * fraction));
}

int borderWidthWithin(int framedSide, double fraction)
{
    if (!(fraction > 0) || !std::isfinite(fraction))
        return 0;
    // A picture side p with its two borders spans p * (1 + 2 * fraction): 1100 at 0.05 gives 55 /
    // 1.1 = 50, around a picture of 1000.
    return int(std::round(framedSide * fraction / (1 + 2 * fraction)));
}

std::optional<RenderedPhoto> addBorder(const RenderedPhoto& photo, int width)
{
    if (width <= 0)
        return photo;
    auto framed = RenderedPhoto::make(photo.width() + 2 * width, photo.height() + 2 * width, photo.space());
    if (!framed)
        return std::nullopt;
    framed->image().fill(QColor(255, 255, 255));
    QPainter painter(&framed->image());
    // A whole-pixel offset and the same format: a plain copy, every 16-bit value kept.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(width, width), photo.image());
    return framed;
}

} // namespace exporting
