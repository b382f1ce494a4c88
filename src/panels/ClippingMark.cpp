/*
 * Turns the histogram's clipped fractions into a single on/off state and draws it as a small
 * triangle. setClipped() feeds that state, which selects the tooltip and the painting; a click
 * takes a separate path and flips the display flag in the editor status, leaving the triangle's
 * own state alone.
 */
#include "panels/ClippingMark.h"

#include "controls/Palette.h"
#include "controls/PlainText.h"
#include "controls/Points.h"
#include "editor/EditorStatus.h"

#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace panels {

ClippingMark::ClippingMark(editor::EditorStatus& status, QWidget* parent) : QWidget(parent), m_status(status)
{
    setFixedSize(sizeHint());
    updateToolTip();
}

QSize ClippingMark::sizeHint() const
{
    const int side = static_cast<int>(controls::points(kSidePoints));
    return {side, side};
}

bool ClippingMark::clips(const editor::HistogramModel::Clipped& clipped)
{
    // The largest fraction decides, so one channel at 0.002 is enough even if the others are 0.
    // The comparison is strict: exactly 0.0005 does not clip.
    return *std::max_element(clipped.begin(), clipped.end()) > kThreshold;
}

void ClippingMark::setClipped(const editor::HistogramModel::Clipped& clipped)
{
    const bool on = clips(clipped);
    // New fractions that leave the state as it was cause no repaint and no new tooltip.
    if (on == m_on)
        return;
    m_on = on;
    updateToolTip();
    update();
}

void ClippingMark::updateToolTip()
{
    // The key belongs to the menu command "Show/Hide Clipping"; its text comes from Qt.
    const QString key = QKeySequence(Qt::Key_J).toString(QKeySequence::NativeText);
    const QString text = m_on ? tr("Highlights are clipping. Click to show where (%1)").arg(key)
                              : tr("No clipped highlights. Click to show clipping (%1)").arg(key);
    controls::setPlainToolTip(*this, text);
}

void ClippingMark::mousePressEvent(QMouseEvent* event)
{
    // An accepted press stays out of the parent and makes this widget receive the matching
    // release.
    event->accept();
}

void ClippingMark::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off the square before letting go cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    m_status.setShowClipping(!m_status.showClipping());
}

void ClippingMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double pad = controls::points(4);
    const double side = controls::points(10);
    QPainterPath triangle;
    // In points the corners are (4, 4), (14, 4) and (14, 14), so the right angle sits at the top
    // right.
    triangle.moveTo(pad, pad);
    triangle.lineTo(pad + side, pad);
    triangle.lineTo(pad + side, pad + side);
    triangle.closeSubpath();
    if (m_on) {
        painter.fillPath(triangle, QColor::fromRgbF(1.0f, 0.23f, 0.19f));
        return;
    }
    QPen pen(controls::withOpacity(controls::secondaryLabelColor().resolve(this), 0.5), controls::points(1));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    // A 45° corner has a miter ratio of about 2.6, well under 10, so the tips stay pointed.
    pen.setMiterLimit(10);
    painter.strokePath(triangle, pen);
}

} // namespace panels
