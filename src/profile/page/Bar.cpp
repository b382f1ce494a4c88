/*
 * Paints a capsule whose filled part follows an animated fraction. The wanted length and the drawn
 * one are kept apart: the setter stores a target, the animation carries the drawn value towards
 * it, and each step asks for a repaint that measures the fill again. The first show event starts
 * the growth, delayed or at once.
 */
#include "profile/page/Bar.h"

#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "platform/MainQueue.h"
#include "profile/page/PageLook.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace profile {
namespace {

constexpr double kGrowDelaySeconds = 0.05;

double clampedFraction(double fraction)
{
    // The finite test comes first because `std::clamp` would pass a NaN through; infinity also
    // becomes 0 here, not 1.
    return std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
}

void paintCapsule(QPainter& painter, const QRectF& rect, const QColor& color)
{
    QPainterPath capsule;
    const double radius = std::min(rect.width(), rect.height()) / 2;
    capsule.addRoundedRect(rect, radius, radius);
    painter.fillPath(capsule, color);
}

} // namespace

Bar::Bar(double fraction, bool highlight, QWidget* parent)
    : QWidget(parent)
    , m_target(clampedFraction(fraction))
    , m_highlight(highlight)
    , m_drawn(0.0, [this] { update(); })
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(controls::points(kHeight)));
}

Bar::~Bar()
{
    // The queued callback captures a raw `this`, so it must not run after the bar is gone.
    if (m_pendingGrowth)
        m_pendingGrowth->cancel();
}

void Bar::setFraction(double fraction, const controls::Motion& motion)
{
    m_target = clampedFraction(fraction);
    // Before its growth starts the bar stays at its minimum; the growth reads the newest target.
    if (m_shown)
        m_drawn.animateTo(m_target, motion);
}

void Bar::setHighlight(bool highlight)
{
    if (highlight == m_highlight)
        return;
    m_highlight = highlight;
    update();
}

double Bar::filledWidth() const
{
    const double minimum = controls::points(kMinimumFill);
    return std::max(minimum, width() * std::clamp(m_drawn.value(), 0.0, 1.0));
}

QSize Bar::sizeHint() const
{
    return {int(controls::points(120)), int(controls::points(kHeight))};
}

void Bar::showEvent(QShowEvent*)
{
    // Neither a second show during the delay nor a show after hiding starts another growth.
    if (m_shown || m_pendingGrowth)
        return;
    if (controls::reduceMotion()) {
        grow();
        return;
    }
    m_pendingGrowth = platform::mainQueue().after(kGrowDelaySeconds, [this] { grow(); });
}

void Bar::grow()
{
    m_pendingGrowth.reset();
    m_shown = true;
    m_drawn.animateTo(m_target, valueMotion());
}

void Bar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 0, width(), controls::points(kHeight));
    paintCapsule(painter, track, primaryText(this, 0.07));
    const QColor fill = m_highlight ? controls::accent().resolve(this) : primaryText(this, 0.35);
    // On a track narrower than the minimum fill, the cap keeps the fill from running past the
    // track's end.
    paintCapsule(painter, QRectF(0, 0, std::min(filledWidth(), track.width()), track.height()), fill);
}

} // namespace profile
