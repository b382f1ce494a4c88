/*
 * Paints row fills and moves a list's single selection fill from row to row. `setRowSelected`
 * decides which row is followed; `follow` then watches that row and its containers and starts the
 * position and visibility animations. Both report to `place`, which blends the start rectangle
 * with the row's present frame into `m_shown` and fits the widget round it for `paintEvent`. With
 * no row to follow, `m_shown` keeps its last value, so the fill fades where it stood.
 */
#include "panels/RowBackground.h"

#include "controls/EaseCurve.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"

#include <QEvent>
#include <QPainter>

namespace panels {
namespace {

/// The list's content animation, which the highlight moves with.
controls::Motion contentMotion()
{
    if (controls::reduceMotion())
        return controls::Motion::curve(controls::standardEaseOut, 0.12);
    return controls::Motion::curve(controls::easeOut.curve, controls::easeOut.durationSeconds);
}

QRectF lerp(const QRectF& from, const QRectF& to, double t)
{
    // At t = 0.25, an x going from 10 to 30 gives 15 and a width going from 100 to 60 gives 90; t
    // = 1 gives `to` whatever `from` was.
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return {mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
            mix(from.height(), to.height())};
}

void fillRow(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    const double corner = controls::points(RowBackground::kCornerPoints);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(rect, corner, corner);
}

} // namespace

void RowBackground::paint(QPainter& painter, const QRectF& row, const QWidget* widget, double hoverOpacity,
                          double selectionOpacity)
{
    const QColor primary = controls::labelColor().resolve(widget);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (hoverOpacity > 0)
        fillRow(painter, row, controls::withOpacity(primary, hoverOpacity));
    if (selectionOpacity > 0)
        fillRow(painter, row, controls::withOpacity(primary, selectionOpacity));
    painter.restore();
}

RowHighlight::RowHighlight(double opacity, QWidget* host)
    : QWidget(host), m_opacity(opacity), m_progress(1, [this] { place(); }), m_visibility(0, [this] { place(); })
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void RowHighlight::setRowSelected(QWidget* row, bool selected)
{
    // If the new row reports first, the old row's later `false` no longer matches `m_row` and is
    // ignored. If the old row reports first, a fade-out begins, and a new row reported before it
    // ends finds the fill still visible and slides it.
    if (selected && row != m_row)
        follow(row);
    else if (!selected && row == m_row && row)
        follow(nullptr);
}

void RowHighlight::follow(QWidget* row)
{
    watchChain(false);
    // Otherwise the end of a row followed earlier would fade the fill off the row followed now.
    if (m_row)
        disconnect(m_row, &QObject::destroyed, this, nullptr);
    m_row = row;
    if (!row) {
        m_visibility.animateTo(0, contentMotion());
        return;
    }
    watchChain(true);
    connect(row, &QObject::destroyed, this, [this] {
        m_watched.clear();
        m_visibility.animateTo(0, contentMotion());
    });
    const std::optional<QRectF> target = targetRect();
    if (m_visibility.value() > 0 && !m_shown.isEmpty()) {
        // Slide from wherever the fill is now, even mid-way through another slide.
        m_from = m_shown;
        m_progress.set(0);
        m_progress.animateTo(1, contentMotion());
    } else {
        m_from = target.value_or(QRectF());
        m_progress.set(1);
    }
    // A row selected while hidden has no target and stays at 0; its Show event, caught in
    // `eventFilter`, brings the fill in later.
    m_visibility.animateTo(target ? 1 : 0, contentMotion());
    lower();
    place();
}

void RowHighlight::watchChain(bool watch)
{
    for (const QPointer<QWidget>& widget : m_watched) {
        if (widget)
            widget->removeEventFilter(this);
    }
    m_watched.clear();
    if (!watch || !m_row)
        return;
    // The host itself is left out: its own moves do not change the row's place in host
    // coordinates.
    for (QWidget* widget = m_row; widget && widget != parentWidget(); widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        m_watched.emplace_back(widget);
    }
}

std::optional<QRectF> RowHighlight::targetRect() const
{
    QWidget* host = parentWidget();
    // `isVisibleTo` disregards whether the host itself is on screen, so a row in a window not yet
    // shown still counts as a target.
    if (!m_row || !host || !m_row->isVisibleTo(host) || !host->isAncestorOf(m_row))
        return std::nullopt;
    return QRectF(QPointF(m_row->mapTo(host, QPoint(0, 0))), QSizeF(m_row->size()));
}

void RowHighlight::place()
{
    if (const std::optional<QRectF> target = targetRect())
        m_shown = lerp(m_from, *target, m_progress.value());
    const bool shown = m_visibility.value() > 0.001 && !m_shown.isEmpty();
    setVisible(shown);
    if (!shown)
        return;
    setGeometry(m_shown.toAlignedRect());
    update();
}

bool RowHighlight::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        place();
        break;
    case QEvent::Show:
    case QEvent::Hide:
        // The row (or a container of it) came or went without a change of selection.
        m_visibility.animateTo(targetRect() ? 1 : 0, contentMotion());
        place();
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void RowHighlight::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = controls::labelColor().resolve(this);
    // The widget sits on whole pixels around `m_shown`: for x = 10.4 it stands at 10 and the fill
    // is drawn at 0.4, so fractions of a pixel survive the slide.
    fillRow(painter, m_shown.translated(-QPointF(pos())), controls::withOpacity(primary, m_opacity * m_visibility.value()));
}

} // namespace panels
