/*
 * Draws the clipping triangle and turns clicks into a toggle of the status's clipping display. New
 * fractions arrive through setClipped, which refreshes the tooltip and asks for a repaint;
 * painting and tooltip both derive their state from isOn, so they agree.
 */
#include "editor_views/ClippingMark.h"

#include "controls/Palette.h"
#include "controls/Points.h"
#include "editor/EditorStatus.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace editor_views {

ClippingMark::ClippingMark(editor::EditorStatus& status, QWidget* parent)
    : QWidget(parent)
    , m_status(&status)
{
    setObjectName(QStringLiteral("clippingMark"));
    setFixedSize(sizeHint());
    // The fractions start at zero, and setClipped returns early for equal values, so the first
    // tooltip has to be set here.
    refreshTooltip();
}

QSize ClippingMark::sizeHint() const
{
    const int side = qRound(controls::points(kSide + 2 * kPadding));
    return {side, side};
}

void ClippingMark::setClipped(const std::array<float, 3>& clipped)
{
    if (clipped == m_clipped)
        return;
    m_clipped = clipped;
    refreshTooltip();
    update();
}

bool ClippingMark::isOn() const { return *std::max_element(m_clipped.begin(), m_clipped.end()) > kThreshold; }

void ClippingMark::refreshTooltip()
{
    const QString key = QKeySequence(Qt::Key_J).toString(QKeySequence::NativeText);
    setToolTip(isOn() ? tr("Highlights are clipping. Click to show where (%1)").arg(key)
                      : tr("No clipped highlights. Click to show clipping (%1)").arg(key));
}

void ClippingMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double pad = controls::points(kPadding);
    const double side = controls::points(kSide);
    QPainterPath triangle;
    triangle.moveTo(pad, pad);
    triangle.lineTo(pad + side, pad);
    triangle.lineTo(pad + side, pad + side);
    triangle.closeSubpath();
    if (isOn()) {
        painter.fillPath(triangle, QColor::fromRgbF(1.0f, 0.23f, 0.19f));
        return;
    }
    QPen pen(controls::withOpacity(controls::secondaryLabelColor().resolve(this), 0.5), controls::points(1));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(triangle, pen);
}

void ClippingMark::mousePressEvent(QMouseEvent* event)
{
    // The status pointer turns null when the status is destroyed. An ignored press goes on to the
    // parent widget.
    if (event->button() != Qt::LeftButton || !m_status) {
        event->ignore();
        return;
    }
    m_status->setShowClipping(!m_status->showClipping());
}

} // namespace editor_views
