#include "editor/ToolCursor.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace editor {

namespace {

// Two arcs chasing each other round the centre, each ending in an arrow head: the look of
// "arrow.triangle.2.circlepath". Drawn white and wide first, then black, for a halo that
// reads on light and dark photos alike.
QPixmap rotatePixmap()
{
    constexpr int kSide = 22;
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(5, 5, 12, 12);
    QPainterPath path;
    path.arcMoveTo(ring, 20);
    path.arcTo(ring, 20, 140);
    path.arcMoveTo(ring, 200);
    path.arcTo(ring, 200, 140);
    QPainterPath heads;
    heads.addPolygon(QPolygonF{{QPointF(3, 8), QPointF(8, 8), QPointF(5.5, 12)}});
    heads.addPolygon(QPolygonF{{QPointF(19, 14), QPointF(14, 14), QPointF(16.5, 10)}});
    for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 4.0}, std::pair{QColor(Qt::black), 1.8}}) {
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.setPen(QPen(colour, width - 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(colour);
        painter.drawPath(heads);
    }
    return pixmap;
}

} // namespace

QCursor qtCursor(ToolCursor cursor)
{
    switch (cursor) {
    case ToolCursor::arrow:
        return Qt::ArrowCursor;
    case ToolCursor::openHand:
        return Qt::OpenHandCursor;
    case ToolCursor::closedHand:
        return Qt::ClosedHandCursor;
    case ToolCursor::pointingHand:
        return Qt::PointingHandCursor;
    case ToolCursor::crosshair:
    case ToolCursor::eyedropper: // the canvas swaps in the loupe's own where it has one
        return Qt::CrossCursor;
    case ToolCursor::resizeLeftRight:
        return Qt::SizeHorCursor;
    case ToolCursor::resizeUpDown:
        return Qt::SizeVerCursor;
    case ToolCursor::resizeUpLeftDownRight:
        return Qt::SizeFDiagCursor;
    case ToolCursor::resizeUpRightDownLeft:
        return Qt::SizeBDiagCursor;
    case ToolCursor::rotate: {
        static const QCursor made(rotatePixmap(), 11, 11);
        return made;
    }
    }
    return Qt::ArrowCursor;
}

} // namespace editor
