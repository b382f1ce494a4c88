/*
 * Paints a round magnifier over its parent from an image handed in through setSample, and
 * positions itself from a pointer location. Each new image schedules a repaint, and paintEvent
 * stretches it across the lens, so the enlargement follows from the image's size. The widget
 * starts hidden and lets mouse events through to what lies below.
 */
#include "canvas/WhiteBalanceLoupe.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace canvas {

WhiteBalanceLoupe::WhiteBalanceLoupe(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // Two pixels of margin on each side leave room for the rim strokes, which straddle the lens
    // edge.
    resize(static_cast<int>(kDiameter) + 4, static_cast<int>(kDiameter) + 4);
    hide();
}

void WhiteBalanceLoupe::move(QPointF pointer)
{
    const QSize area = parentWidget() ? parentWidget()->size() : QSize();
    // Right of and above the pointer; mirrored on an axis where the lens would leave the canvas.
    double x = pointer.x() + kOffset - width() / 2.0;
    // The widget is 100 high, so a pointer at y 60 gives 60 - 50 - 50 = -40, above the parent; the
    // mirrored y is 60 + 50 - 50 = 60.
    double y = pointer.y() - kOffset - height() / 2.0;
    if (x + width() > area.width())
        x = pointer.x() - kOffset - width() / 2.0;
    if (y < 0)
        y = pointer.y() + kOffset - height() / 2.0;
    QWidget::move(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

void WhiteBalanceLoupe::setSample(QImage sample)
{
    m_sample = std::move(sample);
    update();
}

void WhiteBalanceLoupe::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF lens(2, 2, kDiameter, kDiameter);
    QPainterPath circle;
    circle.addEllipse(lens);
    painter.fillPath(circle, QColor(60, 60, 60));
    if (!m_sample.isNull()) {
        painter.save();
        painter.setClipPath(circle);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false); // nearest neighbour
        painter.drawImage(lens, m_sample);
        // The picked pixel, framed in the middle.
        const double cell = kDiameter / m_sample.width();
        // The halving is integer division: a sample 3 pixels wide has cells of 32, and the frame
        // starts at 2 + 32 * 1 = 34. The cell size comes from the width alone, so the frame fits
        // only a square sample.
        const QRectF middle(lens.left() + cell * (m_sample.width() / 2), lens.top() + cell * (m_sample.height() / 2),
                            cell, cell);
        painter.setPen(QPen(QColor(0, 0, 0, 160), 2));
        painter.drawRect(middle);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(middle);
        painter.restore();
    }
    painter.setPen(QPen(QColor(0, 0, 0, 90), 3));
    painter.drawEllipse(lens);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawEllipse(lens);
}

} // namespace canvas
