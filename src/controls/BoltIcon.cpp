/*
 * Draws a bolt glyph whose movement comes from four animated values. A changed strike or flicker
 * count starts a set of animations at once and queues the rest on the main queue through `later`.
 * The values request repaints as they move, and `paintEvent` combines whatever they hold at that
 * moment, so the two effects can overlap. Both effects drive `m_glow`, where the latest target
 * wins.
 */
#include "controls/BoltIcon.h"

#include "controls/Effects.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/Symbols.h"

#include "platform/MainQueue.h"

#include <QPainter>

#include <algorithm>

namespace controls {
namespace {

QColor brightened(QColor color, double amount)
{
    return QColor::fromRgbF(std::min(1.0f, float(color.redF() + amount)), std::min(1.0f, float(color.greenF() + amount)),
                            std::min(1.0f, float(color.blueF() + amount)), color.alphaF());
}

} // namespace

// `m_tint` is held by reference, so the colour passed in must outlive the icon. `m_self` is the
// only lasting owner of its pointer: it ends with the icon, and queued steps then find nothing to
// run on.
BoltIcon::BoltIcon(int strikes, int flickers, bool filled, const DynamicColor& tint, QWidget* parent)
    : QWidget(parent), m_strikes(strikes), m_flickers(flickers), m_filled(filled), m_tint(tint),
      m_jolt(0, [this] { update(); }), m_glow(0, [this] { update(); }), m_burst(0, [this] { update(); }),
      m_hop(0, [this] { update(); }), m_self(std::make_shared<BoltIcon*>(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

BoltIcon::~BoltIcon() = default;

QSize BoltIcon::sizeHint() const
{
    return QSizeF(points(22), points(22)).toSize();
}

void BoltIcon::setStrikes(int strikes)
{
    if (strikes == m_strikes)
        return;
    m_strikes = strikes;
    strike();
}

void BoltIcon::setFlickers(int flickers)
{
    if (flickers == m_flickers)
        return;
    m_flickers = flickers;
    flicker();
}

void BoltIcon::later(double delaySeconds, std::function<void(BoltIcon&)> step)
{
    const auto run = [self = std::weak_ptr<BoltIcon*>(m_self), step = std::move(step)] {
        if (auto icon = self.lock())
            step(**icon);
    };
    // Even a zero delay goes through the queue, so a step never runs inside the call that
    // scheduled it.
    if (delaySeconds <= 0)
        platform::mainQueue().async(run);
    else
        platform::mainQueue().after(delaySeconds, run);
}

void BoltIcon::strike()
{
    if (reduceMotion())
        return;
    m_burst.set(0);
    m_jolt.animateTo(1, Motion::spring(0.16, 0.45));
    m_glow.animateTo(1, Motion::curve(standardEaseOut, 0.08));
    later(0, [](BoltIcon& icon) { icon.m_burst.animateTo(1, Motion::curve(standardEaseOut, 0.5)); });
    // No run check: a quick second strike can have its kick cut short, as designed.
    later(0.12, [](BoltIcon& icon) {
        icon.m_jolt.animateTo(0, Motion::spring(0.34, 0.5));
        icon.m_glow.animateTo(0, Motion::curve(standardEaseOut, 0.45));
    });
}

void BoltIcon::flicker()
{
    if (reduceMotion())
        return;
    // Each flicker takes a new number, and its queued glow steps run only while that number is
    // current. If run 2 starts halfway through run 1, the remaining glow steps of run 1 do
    // nothing.
    const int run = ++m_flickerRun;
    struct Level {
        double delaySeconds;
        double glow;
    };
    // Delays count from the start of the flicker, not from the previous level. The shortest gap is
    // 0.05 s (0.06 to 0.11), so each 0.04 s ramp can finish before the next begins.
    for (const Level level : {Level{0, 1.0}, Level{0.06, 0.15}, Level{0.11, 1.0}, Level{0.18, 0.35}, Level{0.24, 1.0}}) {
        later(level.delaySeconds, [run, glow = level.glow](BoltIcon& icon) {
            if (icon.m_flickerRun == run)
                icon.m_glow.animateTo(glow, Motion::curve(standardEaseOut, 0.04));
        });
    }
    later(0.3, [run](BoltIcon& icon) {
        if (icon.m_flickerRun == run)
            icon.m_glow.animateTo(0, Motion::curve(standardEaseOut, 0.5));
    });
    m_hop.animateTo(1, Motion::spring(0.2, 0.45));
    later(0.14, [](BoltIcon& icon) { icon.m_hop.animateTo(0, Motion::spring(0.36, 0.5)); });
}

void BoltIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    const QColor tint = m_tint.resolve(this);
    // The margin leaves room for the kick: at full jolt the glyph spans 0.7 × 1.22, about 0.85 of
    // the shorter side.
    const double side = std::min(width(), height()) * 0.7;
    const QPointF center(width() / 2.0, height() / 2.0);
    const QRectF glyph(center - QPointF(side / 2, side / 2), QSizeF(side, side));

    painter.save();
    Burst{m_burst.value()}.apply(painter, center);
    paintSymbol(painter, QStringLiteral("bolt.fill"), glyph, tint);
    painter.restore();

    const QString main = m_filled ? QStringLiteral("bolt.fill") : QStringLiteral("bolt");
    const double glow = std::clamp(m_glow.value(), 0.0, 1.0);
    // Moving the origin to the centre and back makes the glyph turn and grow about its own middle.
    // The hop is negative because y runs downwards.
    painter.translate(center + QPointF(0, -points(2.5) * m_hop.value()));
    painter.rotate(-10 * m_jolt.value());
    painter.scale(1 + 0.22 * m_jolt.value(), 1 + 0.22 * m_jolt.value());
    painter.translate(-center);
    // The glow: the glyph grown and faint behind itself, a cheap stand-in for a blurred shadow.
    if (glow > 0) {
        // `setOpacity` replaces the current value, so the 0.4 of a disabled icon has to be
        // multiplied in by hand and put back before the main glyph.
        const double base = painter.opacity();
        for (double grow : {points(3.0), points(1.5)}) {
            painter.setOpacity(base * 0.9 * glow * 0.35);
            paintSymbol(painter, QStringLiteral("bolt.fill"), glyph.adjusted(-grow, -grow, grow, grow), tint);
        }
        painter.setOpacity(base);
    }
    paintSymbol(painter, main, glyph, brightened(tint, 0.25 * glow));
}

} // namespace controls
