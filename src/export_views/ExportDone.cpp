/*
 * Paints an animated success mark from two values: `m_landed` drives the fade, size and bolt
 * position, and `m_burst` drives the ring. The constructor calls land, which sets the end state at
 * once or queues both animations; each change of a value asks for a repaint, and paintEvent
 * derives the whole picture from the current values. The queued callbacks hold a weak reference to
 * `m_alive`, which tells them whether the widget still exists.
 */
#include "export_views/ExportDone.h"

#include "controls/Effects.h"
#include "controls/EaseCurve.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/Symbols.h"
#include "platform/MainQueue.h"

#include <QPainter>

namespace export_views {

namespace {

constexpr double kSidePoints = 20;
constexpr double kDoneBoltPoints = 11;
// Room for the ring's burst around the mark, which grows well past it.
constexpr double kFramePoints = 28;

} // namespace

ExportDone::ExportDone(QWidget* parent)
    : QWidget(parent)
    , m_landed(0, [this] { update(); })
    , m_burst(0, [this] { update(); })
{
    setFixedSize(sizeHint());
    land();
}

QSize ExportDone::sizeHint() const
{
    const int side = qRound(controls::points(kFramePoints));
    return {side, side};
}

void ExportDone::land()
{
    // Only the landing is set here; `m_burst` stays at 0.
    if (controls::reduceMotion()) {
        m_landed.set(1);
        return;
    }
    // The callbacks capture `this` and may run after the widget is gone; the token expires with
    // the widget, so they check it before touching a member.
    std::weak_ptr<int> alive = m_alive;
    platform::mainQueue().after(0.08, [this, alive] {
        if (!alive.expired())
            m_landed.animateTo(1, controls::Motion::spring(0.36, 0.5));
    });
    platform::mainQueue().after(0.22, [this, alive] {
        if (!alive.expired())
            m_burst.animateTo(1, controls::Motion::curve(controls::easeOutTiming, 0.55));
    });
}

void ExportDone::paintEvent(QPaintEvent*)
{
    const double landed = m_landed.value();
    if (landed <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF center = QRectF(rect()).center();
    const double side = controls::points(kSidePoints);
    const QColor ring = controls::accent().resolve(this);

    // The spring can swing past 1, so the opacity is capped while the scale below follows the
    // overshoot.
    painter.setOpacity(std::min(1.0, landed));
    painter.translate(center);
    painter.scale(0.6 + 0.4 * landed, 0.6 + 0.4 * landed);
    painter.translate(-center);
    // Inset by half the 1.5 pen width, so the stroke's outer edge meets the mark's side: a side of
    // 20 gives a circle of 18.5.
    const QRectF circle(center.x() - side / 2 + 0.75, center.y() - side / 2 + 0.75, side - 1.5, side - 1.5);

    // The save and restore keep the burst's painter changes to the ring, so the disc and bolt do
    // not burst with it.
    painter.save();
    const controls::Burst burst{m_burst.value()};
    burst.apply(painter, center);
    painter.setPen(QPen(ring, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    painter.restore();

    painter.setPen(Qt::NoPen);
    painter.setBrush(controls::withOpacity(ring, 0.2));
    painter.drawEllipse(circle);

    // The bolt drops in small, tilted and high, and settles upright in the middle.
    const double boltScale = 0.3 + 0.7 * landed;
    // These steps add to the scaling above. At `landed` 0.5 the bolt is 3 pt high, tilted by
    // -12.5° and at 0.65 of its size, all inside the outer scale of 0.8.
    painter.translate(center.x(), center.y() - controls::points(6) * (1 - landed));
    painter.rotate(-25 * (1 - landed));
    painter.scale(boltScale, boltScale);
    const double bolt = controls::points(kDoneBoltPoints);
    controls::paintSymbol(painter, QStringLiteral("bolt.fill"), QRectF(-bolt / 2, -bolt / 2, bolt, bolt),
                          controls::exportTint().resolve(this));
}

} // namespace export_views
