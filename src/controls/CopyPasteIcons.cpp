/*
 * Draws the copy and paste glyphs and plays a short timed animation whenever their counter
 * changes. A change raises the run number and starts play, which moves animated values at once or
 * in delayed steps on the main queue; every value change asks for a repaint, and painting reads
 * whatever the values are at that moment. Steps that outlive the icon do nothing, and those that
 * would disturb a newer run compare run numbers first. Both animations end in the same delayed
 * fade.
 */
#include "controls/CopyPasteIcons.h"

#include "controls/Effects.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/Symbols.h"

#include "platform/MainQueue.h"

#include <QFontInfo>
#include <QPainter>

#include <algorithm>

namespace controls {
namespace {

constexpr double kIconPoints = 22;
constexpr double kBadgePoints = 9;

QColor mixed(const QColor& from, const QColor& to, double amount)
{
    // A spring can overshoot, so the amount is limited: 1.1 gives exactly the second colour
    // instead of channels outside their range.
    const double t = std::clamp(amount, 0.0, 1.0);
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

QRectF box(QPointF center, double side)
{
    return {center.x() - side / 2, center.y() - side / 2, side, side};
}

} // namespace

CounterIcon::CounterIcon(std::int64_t count, QWidget* parent)
    : QWidget(parent), m_flash(0, [this] { update(); }), m_check(0, [this] { update(); }), m_count(count)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The button around the icon takes the clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

CounterIcon::~CounterIcon() = default;

QSize CounterIcon::sizeHint() const
{
    return QSizeF(points(kIconPoints), points(kIconPoints)).toSize();
}

void CounterIcon::setCount(std::int64_t count)
{
    // An equal count plays nothing, while any difference does, a decrease included.
    if (count == m_count)
        return;
    m_count = count;
    // Raised before the call, so the number passed on equals the stored one until the next change.
    play(++m_run);
}

void CounterIcon::later(double delaySeconds, std::function<void()> step)
{
    // The weak pointer expires with the icon, whose member is the owner. The step captures the
    // icon by raw pointer, so this test must come before it runs.
    auto run = [alive = std::weak_ptr<int>(m_alive), step = std::move(step)] {
        if (alive.lock())
            step();
    };
    if (delaySeconds <= 0)
        platform::mainQueue().async(std::move(run));
    else
        platform::mainQueue().after(delaySeconds, std::move(run));
}

void CounterIcon::fadeOutLater(double delaySeconds, int run)
{
    // Runs under reduce-motion too: the tick must not stay.
    later(delaySeconds, [this, run] {
        // If the count changed during the delay, the older fade is dropped and the newer run's own
        // fade ends the tick, which would otherwise vanish early.
        if (!isLatest(run))
            return;
        const Motion fade = Motion::curve(standardEaseOut, 0.35);
        m_check.animateTo(0, fade);
        m_flash.animateTo(0, fade);
    });
}

QColor CounterIcon::glyphColor() const
{
    return mixed(quietIcon().resolve(this), copyTint().resolve(this), m_flash.value());
}

void CounterIcon::paintBadge(QPainter& painter, QPointF corner) const
{
    const double shown = std::clamp(m_check.value(), 0.0, 1.0);
    if (shown <= 0)
        return;
    const double side = points(kBadgePoints);
    // For the 9 pt badge this puts the centre 0.5 pt left of and 1.5 pt above the corner, so its
    // box reaches 4 pt past the corner to the right and 3 pt below.
    const QPointF center = corner + QPointF(points(4) - side / 2, points(3) - side / 2);
    painter.save();
    // Multiplied into the current opacity, so the badge of a disabled icon stays dimmed: 0.4 at
    // half shown gives 0.2.
    painter.setOpacity(painter.opacity() * shown);
    // Uses the unclamped value, so the spring's overshoot shows as a pop: 1.1 draws at scale 1.08
    // while the opacity stays at 1.
    const double scale = 0.2 + 0.8 * m_check.value();
    painter.translate(center);
    painter.scale(scale, scale);
    painter.translate(-center);
    // The tick is cut out of the disc glyph; white under it makes it the badge's white tick.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(center, side * 0.38, side * 0.38);
    paintSymbol(painter, QStringLiteral("checkmark.circle.fill"), box(center, side), copyTint().resolve(this));
    painter.restore();
}

// ---- Copy ------------------------------------------------------------------------------------

CopyIcon::CopyIcon(std::int64_t copies, QWidget* parent)
    : CounterIcon(copies, parent), m_lift(0, [this] { update(); })
{
}

void CopyIcon::play(int run)
{
    if (reduceMotion()) {
        m_check.set(1);
    } else {
        const Motion rise = Motion::spring(0.2, 0.55);
        m_lift.animateTo(1, rise);
        m_flash.animateTo(1, rise);
        // No run check: a quick second copy may cut this one's spring short.
        later(0.14, [this] {
            // Turns the page back after 0.14 s, whether or not its rise has settled, and the tick
            // starts growing at the same moment.
            m_lift.animateTo(0, Motion::spring(0.38, 0.6));
            m_check.animateTo(1, Motion::spring(0.3, 0.55));
        });
    }
    // The delay counts from the start of the run, so the tick has about 1.16 s between its start
    // and the fade.
    fadeOutLater(1.3, run);
}

void CopyIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    const QPointF center(width() / 2.0, height() / 2.0);
    const double side = points(13);
    const QColor ink = glyphColor();
    const double lift = 3 * m_lift.value();
    // Negative y is up: the front page sits at (1, -1) pt at rest and at (4, -4) pt when fully
    // lifted.
    const QPointF front(points(1 + lift), -points(1 + lift));

    paintSymbol(painter, QStringLiteral("doc"), box(center + QPointF(-points(2), points(2)), side), ink);
    // The fill in the card colour covers the back page's lines where the two overlap, so it must
    // come between the two outlines.
    paintSymbol(painter, QStringLiteral("doc.fill"), box(center + front, side), cardFill().resolve(this));
    paintSymbol(painter, QStringLiteral("doc"), box(center + front, side), ink);
    paintBadge(painter, center + QPointF(side / 2, side / 2));
}

// ---- Paste -----------------------------------------------------------------------------------

PasteIcon::PasteIcon(std::int64_t pastes, QWidget* parent)
    : CounterIcon(pastes, parent), m_drop(0, [this] { update(); }), m_page(0, [this] { update(); }),
      m_squash(1, [this] { update(); })
{
}

void PasteIcon::play(int run)
{
    if (reduceMotion()) {
        m_check.set(1);
        m_flash.set(1);
    } else {
        // Puts the page back at the top and fully visible, even when an earlier run is still
        // fading it out.
        m_drop.set(0);
        m_page.set(1);
        later(0, [this] { m_drop.animateTo(1, Motion::curve(standardEaseIn, 0.16)); });
        // Lands just after the 0.16 s fall has ended, so the page is in place when it starts to
        // fade.
        later(0.18, [this, run] {
            // Without this test, a landing left over from an older run would fade the page a newer
            // run has just put back at the top.
            if (!isLatest(run))
                return;
            const Motion settle = Motion::curve(standardEaseOut, 0.1);
            m_page.animateTo(0, settle);
            m_flash.animateTo(1, settle);
            m_squash.animateTo(0.86, Motion::spring(0.12, 0.6));
            // Has no run test: the clipboard is released from its squash even when a newer run
            // began within these 0.08 s.
            later(0.08, [this] {
                m_squash.animateTo(1, Motion::spring(0.34, 0.5));
                m_check.animateTo(1, Motion::spring(0.3, 0.55));
            });
        });
    }
    fadeOutLater(1.4, run);
}

void PasteIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    const QPointF center(width() / 2.0, height() / 2.0);
    // The clipboard follows the surrounding font, as a symbol in a toolbar label does.
    const double side = std::max(points(14), QFontInfo(font()).pixelSize() * 1.2);
    const QRectF board = box(center, side);
    const QColor ink = glyphColor();

    painter.save();
    // Scaling about the bottom edge keeps the clipboard standing: at 0.86 its top sinks by 14 % of
    // the height while the base stays put.
    const QPointF base(board.center().x(), board.bottom());
    painter.translate(base);
    painter.scale(1, m_squash.value());
    painter.translate(-base);
    paintSymbol(painter, QStringLiteral("doc.on.clipboard"), board, ink);
    painter.restore();

    const double page = std::clamp(m_page.value(), 0.0, 1.0);
    if (page > 0) {
        painter.save();
        painter.setOpacity(painter.opacity() * page);
        // The page starts 11 pt above its place, is 5.5 pt above it at a drop of 0.5, and arrives
        // at 1.
        const QPointF at = center + QPointF(points(2), points(11 * m_drop.value() - 11));
        paintSymbol(painter, QStringLiteral("doc.fill"), box(at, points(7)), ink);
        painter.restore();
    }
    // Taken from the board, not from a fixed size, so the badge follows a clipboard enlarged by
    // the font; the squash does not move it.
    paintBadge(painter, board.bottomRight());
}

} // namespace controls
