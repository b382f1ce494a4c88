/*
 * Draws three animated widgets: a progress bar with a travelling shine, and two switch icons on a
 * shared base. Setters start AnimatedValue motions whose callbacks call update(), and paintEvent
 * reads whatever the values are at that moment. Switching an icon follows a fixed order: switchTo
 * rejects a repeated state and starts the pop, then the subclass moves its own value and restarts
 * the burst. With reduced motion the subclass jumps to its end value and starts no burst.
 */
#include "controls/AnimatedIcons.h"

#include "controls/FrameScheduler.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/Symbols.h"

#include "platform/Clock.h"
#include "platform/MainQueue.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace controls {
namespace {

constexpr double kBarHeightPoints = 6;
constexpr double kShineWidthPoints = 36;
constexpr double kSweepSeconds = 1.1;
constexpr EaseCurve kHeartFillCurve{0.3, 0.0, 0.2, 1.0};

/// Runs `step` on the next turn of the main queue while `alive` still exists.
void nextTurn(const std::shared_ptr<int>& alive, std::function<void()> step)
{
    // The step may hold a raw pointer to its widget, so the queue keeps only a weak reference to
    // the widget's token: once the widget is destroyed the token has expired and the step is
    // dropped.
    platform::mainQueue().async([guard = std::weak_ptr<int>(alive), step = std::move(step)] {
        if (!guard.expired())
            step();
    });
}

} // namespace

ChargeBar::ChargeBar(double fraction, QWidget* parent)
    : QWidget(parent), m_fraction(fraction), m_fillWidth(0, [this] { update(); }), m_frameId(FrameScheduler::makeId())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(points(kBarHeightPoints)));
}

ChargeBar::~ChargeBar()
{
    // The frame callback captures this, so it must be gone before the bar is.
    FrameScheduler::shared().remove(m_frameId);
}

QSize ChargeBar::sizeHint() const
{
    return QSizeF(points(160), points(kBarHeightPoints)).toSize();
}

double ChargeBar::fillWidthFor(double width, double height, double fraction)
{
    // At width 200 and height 6, a fraction of 0.01 gives 2 and is raised to 6, which keeps the
    // rounded ends whole; a fraction of 1.5 is clamped to 1 and gives 200.
    return std::max(width * std::clamp(fraction, 0.0, 1.0), height);
}

void ChargeBar::setFraction(double fraction)
{
    m_fraction = fraction;
    m_fillWidth.animateTo(fillWidthFor(width(), height(), fraction), Motion::curve(easeOut.curve, easeOut.durationSeconds));
}

void ChargeBar::resizeEvent(QResizeEvent*)
{
    // A resize jumps instead of animating, and ends a fill motion still running, whose target was
    // computed for the old size.
    m_fillWidth.set(fillWidthFor(width(), height(), m_fraction));
}

std::optional<double> ChargeBar::shineX() const
{
    if (!m_sweepStart)
        return std::nullopt;
    // For a sweep started at 10 s and read at 11.65 s, 1.65 / 1.1 gives 1.5 cycles and a progress
    // of 0.5. With a 36-pixel band and a 100-pixel fill, x is -36 + 136 * 0.5 = 32.
    const double cycles = (platform::processClock().now() - *m_sweepStart) / kSweepSeconds;
    const double progress = cycles - std::floor(cycles);
    const double from = -points(kShineWidthPoints);
    return from + (fillWidth() - from) * progress;
}

void ChargeBar::showEvent(QShowEvent*)
{
    // The start time doubles as the running flag. hideEvent has to clear it, or the next show
    // would return here without requesting frames.
    if (reduceMotion() || m_sweepStart)
        return;
    m_sweepStart = platform::processClock().now();
    FrameScheduler::shared().request(m_frameId, [this] {
        update();
        return true;
    });
}

void ChargeBar::hideEvent(QHideEvent*)
{
    m_sweepStart.reset();
    FrameScheduler::shared().remove(m_frameId);
}

void ChargeBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double h = height();
    const double radius = h / 2;
    painter.setBrush(withOpacity(secondaryLabelColor().resolve(this), 0.22));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);

    const QColor tint = iconAccent().resolve(this);
    const QRectF fill(0, 0, fillWidth(), h);
    painter.setBrush(withOpacity(tint, 0.25)); // the glow, a halo a little larger than the fill
    painter.drawRoundedRect(fill.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    QLinearGradient gradient(fill.topLeft(), fill.topRight());
    gradient.setColorAt(0, withOpacity(tint, 0.55));
    gradient.setColorAt(1, tint);
    painter.setBrush(gradient);
    painter.drawRoundedRect(fill, radius, radius);

    const auto shine = shineX();
    if (!shine)
        return;
    QPainterPath clip;
    clip.addRoundedRect(fill, radius, radius);
    // The band starts wholly left of the fill and travels past its right end, so the clip is what
    // keeps it off the empty track.
    painter.setClipPath(clip);
    const QRectF band(*shine, 0, points(kShineWidthPoints), h);
    QLinearGradient sheen(band.topLeft(), band.topRight());
    sheen.setColorAt(0, Qt::transparent);
    sheen.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0.55));
    sheen.setColorAt(1, Qt::transparent);
    painter.setBrush(sheen);
    painter.drawRect(band);
}

BurstingSwitchIcon::BurstingSwitchIcon(bool on, QWidget* parent)
    : QWidget(parent), m_on(on), m_burst(0, [this] { update(); }), m_pop([this] { update(); })
{
}

BurstingSwitchIcon::~BurstingSwitchIcon() = default;

QSize BurstingSwitchIcon::sizeHint() const
{
    return QSizeF(points(20), points(20)).toSize();
}

void BurstingSwitchIcon::setIconSide(double side)
{
    m_iconSide = side;
    update();
}

QRectF BurstingSwitchIcon::iconRect() const
{
    // By default a 20-pixel square gives an icon side of 14 and a margin of 3.
    const double side = m_iconSide.value_or(std::min(width(), height()) * 0.7);
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

void BurstingSwitchIcon::takeAtOnce(bool on)
{
    m_on = on;
    m_burst.set(0);
    // Needed besides the set above, which reports only a changed value: with the burst already at
    // 0, the new state would not be painted.
    update();
}

bool BurstingSwitchIcon::switchTo(bool on, double popTo)
{
    if (on == m_on)
        return false;
    m_on = on;
    m_pop.changed(popTo);
    return true;
}

void BurstingSwitchIcon::restartBurst(bool run, double seconds)
{
    // A finished burst rests at 1, and animating a resting value to where it already is does
    // nothing, so it goes back to 0 first.
    m_burst.set(0);
    if (run)
        nextTurn(m_alive, [this, seconds] { m_burst.animateTo(1, Motion::curve(standardEaseOut, seconds)); });
}

void BurstingSwitchIcon::applyPop(QPainter& painter, QPointF center) const
{
    // Scaling works about the origin, so the centre is moved there and back again.
    painter.translate(center);
    painter.scale(popScale(), popScale());
    painter.translate(-center);
}

InvertIcon::InvertIcon(bool on, QWidget* parent)
    : BurstingSwitchIcon(on, parent), m_turn(on ? 180 : 0, [this] { update(); })
{
}

void InvertIcon::setOn(bool on)
{
    if (!switchTo(on, 1.22))
        return;
    if (reduceMotion()) {
        m_turn.set(on ? 180 : 0);
        return;
    }
    // The spring sets off from the current angle and velocity, so switching back halfway reverses
    // without a jump.
    m_turn.animateTo(on ? 180 : 0, Motion::spring(0.42, 0.62));
    restartBurst(on, 0.45);
}

void InvertIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF icon = iconRect();
    const QPointF center = icon.center();
    const QColor color = palette().color(QPalette::WindowText);
    applyPop(painter, center);
    // Restoring drops what the burst did to the painter, while the pop applied before the save
    // still scales both symbols.
    painter.save();
    Burst{burst()}.apply(painter, center);
    paintSymbol(painter, QStringLiteral("circle"), icon, color);
    painter.restore();
    painter.translate(center);
    painter.rotate(m_turn.value());
    painter.translate(-center);
    paintSymbol(painter, QStringLiteral("circle.lefthalf.filled"), icon, color);
}

FillingHeart::FillingHeart(bool on, QWidget* parent)
    : BurstingSwitchIcon(on, parent), m_fill(on ? 1 : 0, [this] { update(); })
{
}

void FillingHeart::setOn(bool on)
{
    if (!switchTo(on, on ? 1.22 : 0.86))
        return;
    if (reduceMotion()) {
        m_fill.set(on ? 1 : 0);
        return;
    }
    if (on)
        m_fill.animateTo(1, Motion::curve(kHeartFillCurve, 0.36));
    else
        m_fill.animateTo(0, Motion::curve(standardEaseIn, 0.24));
    restartBurst(on, 0.5);
}

void FillingHeart::jumpTo(bool on)
{
    takeAtOnce(on);
    // Also stops a fill or drain under way, which would otherwise carry on over the new state.
    m_fill.set(on ? 1 : 0);
}

void FillingHeart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF icon = iconRect();
    const QPointF center = icon.center();
    const QColor heart = heartTint().resolve(this);
    if (!isEnabled())
        painter.setOpacity(0.4);
    applyPop(painter, center);
    paintSymbol(painter, QStringLiteral("heart"), icon, isOn() ? heart : quietIcon().resolve(this));
    const double fill = std::clamp(m_fill.value(), 0.0, 1.0);
    if (fill > 0) {
        painter.save();
        // The opening grows upwards from the icon's bottom: for an icon from y 3 to 17, a fill of
        // 0.5 uncovers y 10 to 17.
        painter.setClipRect(QRectF(icon.left(), icon.bottom() - icon.height() * fill, icon.width(), icon.height() * fill));
        paintSymbol(painter, QStringLiteral("heart.fill"), icon, heart);
        painter.restore();
    }
    Burst{burst()}.apply(painter, center);
    paintSymbol(painter, QStringLiteral("heart"), icon, heart);
}

} // namespace controls
