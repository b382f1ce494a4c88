#include "editor_views/WhiteBalanceLoupe.h"

#include "controls/CardBackground.h"
#include "controls/EaseCurve.h"
#include "controls/FrameScheduler.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "platform/Clock.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <limits>

namespace editor_views {

namespace {

using controls::points;

// The disc's shadow: black at 35 %, 8 pt soft, 2 pt below.
constexpr double kShadowOpacity = 0.35;
constexpr double kShadowBlur = 8;
constexpr double kShadowDrop = 2;
// The frame round the middle pixel: a white line on its edge, a dark one just outside.
const QColor kTargetDark = QColor::fromRgbF(0, 0, 0, 0.7);
const QColor kTargetLight = QColor::fromRgbF(1, 1, 1, 0.95);
// The rim: a 3 pt light band inside the disc's edge grown by 1 pt, a dark hairline round it.
constexpr double kRimGrowth = 1;
constexpr double kRimWidth = 3;
const QColor kRimLight = QColor::fromRgbF(0.96, 0.96, 0.96, 1);
constexpr double kHairlineWidth = 0.5;
const QColor kHairline = QColor::fromRgbF(0, 0, 0, 0.3);
// The press's turning point, as a fraction of its run.
constexpr double kPressTurn = 0.35;

using platform::now;

/// A circle's outline drawn wholly inside the circle of `radius` round `centre`, `width` wide
/// (a layer border's placement).
void strokeInside(QPainter& painter, QPointF centre, double radius, double width, const QColor& color)
{
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    const double middle = radius - width / 2;
    painter.drawEllipse(centre, middle, middle);
}

} // namespace

WhiteBalanceLoupe::WhiteBalanceLoupe(QWidget* parent)
    : canvas::LoupeDisplay(parent)
    , m_opacity(0.0, [this] { onBodyChanged(); })
    , m_scale(1.0, [this] { onBodyChanged(); })
    , m_pressId(controls::FrameScheduler::makeId())
{
    setObjectName(QStringLiteral("whiteBalanceLoupe"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(qRound(points(kSide)), qRound(points(kSide)));
    hide();
}

WhiteBalanceLoupe::~WhiteBalanceLoupe() { controls::FrameScheduler::shared().remove(m_pressId); }

QPointF WhiteBalanceLoupe::centreFor(QPointF pointer, const QRectF& bounds)
{
    const double d = points(kOffset);
    const double r = points(kDiameter / 2);
    const double x = pointer.x() + d + r > bounds.right() ? pointer.x() - d : pointer.x() + d;
    const double y = pointer.y() + d + r > bounds.bottom() ? pointer.y() - d : pointer.y() + d;
    return {x, y};
}

void WhiteBalanceLoupe::setTopInset(double band)
{
    m_topInset = band;
}

void WhiteBalanceLoupe::move(QPointF pointer)
{
    // QRectF's bottom() is its largest y: the top edge in the y-up coordinates used here.
    constexpr double kUnbounded = std::numeric_limits<double>::max() / 4;
    const QWidget* parent = parentWidget();
    // The band over the parent's top hides whatever passes under it: the top edge is its lower one.
    const QRectF bounds = parent ? QRectF(0, 0, parent->width(), std::max(0.0, parent->height() - points(m_topInset)))
                                 : QRectF(-kUnbounded, -kUnbounded, 2 * kUnbounded, 2 * kUnbounded);
    const QPointF centre = centreFor(pointer, bounds);
    const double originX = std::round(centre.x() - width() / 2.0);
    const double originY = std::round(centre.y() - height() / 2.0);
    // The origin is the bottom-left corner with y up; Qt places the top-left with y down.
    const double top = parent ? parent->height() - originY - height() : -originY - height();
    QWidget::move(static_cast<int>(originX), static_cast<int>(top));
}

void WhiteBalanceLoupe::setSample(const QImage& sample)
{
    m_sample = sample;
    update();
}

void WhiteBalanceLoupe::setShown(bool shown, bool animated)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    const double duration =
        !animated || controls::reduceMotion() ? 0.0 : (shown ? kShowSeconds : kHideSeconds);
    const double target = shown ? 1.0 : 0.0;
    if (duration <= 0) {
        // Everything stops where the new state is, the press included.
        m_pressStart.reset();
        controls::FrameScheduler::shared().remove(m_pressId);
        m_scale.set(1.0);
        m_opacity.set(target);
        onBodyChanged();
        return;
    }
    const double opacity = m_opacity.value();
    const double scale = bodyScale();
    const controls::EaseCurve curve = shown ? controls::easeOutTiming : controls::standardEaseIn;
    m_scale.set(shown && opacity == 0 ? kHiddenScale : scale);
    m_scale.animateTo(shown ? 1.0 : kHiddenScale, controls::Motion::curve(curve, duration));
    m_opacity.animateTo(target, controls::Motion::curve(curve, duration));
    onBodyChanged();
}

void WhiteBalanceLoupe::press()
{
    // A press is feedback of the click itself, so it plays with reduce motion too.
    m_pressStart = now();
    controls::FrameScheduler::shared().request(m_pressId, [this] { return stepPress(); });
    update();
}

bool WhiteBalanceLoupe::stepPress()
{
    if (m_pressStart && platform::hasElapsed(*m_pressStart, kPressSeconds, now()))
        m_pressStart.reset();
    update();
    return m_pressStart.has_value();
}

double WhiteBalanceLoupe::bodyScale() const
{
    // A running press holds the scale; the show or hide change resumes underneath when it ends.
    if (!m_pressStart)
        return m_scale.value();
    const double fraction = platform::progressOf(*m_pressStart, kPressSeconds, now());
    if (fraction < kPressTurn)
        return 1.0 + (kPressScale - 1.0) * controls::standardEaseOut.progress(fraction / kPressTurn);
    return kPressScale +
           (1.0 - kPressScale) * controls::easeOutTiming.progress((fraction - kPressTurn) / (1.0 - kPressTurn));
}

void WhiteBalanceLoupe::onBodyChanged()
{
    // Hidden once faded out, so a loupe that is away costs the canvas no painting.
    setVisible(m_shown || m_opacity.value() > 0);
    update();
}

QCursor WhiteBalanceLoupe::eyedropperCursor() const { return editor_views::eyedropperCursor(); }

void WhiteBalanceLoupe::paintEvent(QPaintEvent*)
{
    const double opacity = m_opacity.value();
    if (opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    const QPointF middle(width() / 2.0, height() / 2.0);
    const double scale = bodyScale();
    painter.translate(middle);
    painter.scale(scale, scale);
    painter.translate(-middle);
    const QRectF disc(points(kInset), points(kInset), points(kDiameter), points(kDiameter));
    controls::paintSoftShadow(painter, disc.translated(0, points(kShadowDrop)), disc.width() / 2, points(kShadowBlur),
                              kShadowOpacity);
    paintSample(painter, disc);
    paintTarget(painter, disc);
    paintRing(painter, disc);
}

void WhiteBalanceLoupe::paintSample(QPainter& painter, const QRectF& disc) const
{
    QPainterPath round;
    round.addEllipse(disc);
    painter.save();
    painter.setClipPath(round);
    painter.fillRect(disc, controls::canvasBackground().resolve(this));
    if (!m_sample.isNull()) {
        // Each sample pixel becomes a sharp block: no smoothing between them.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(disc, m_sample);
    }
    painter.restore();
}

void WhiteBalanceLoupe::paintTarget(QPainter& painter, const QRectF& disc) const
{
    const double block = points(kPointsPerPixel);
    const double line = points(1);
    const QRectF middle(disc.left() + block * (kSamplePixels / 2), disc.top() + block * (kSamplePixels / 2), block,
                        block);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    // Each line lies inside its frame's edge: pens centred half a line in.
    painter.setPen(QPen(kTargetDark, line));
    painter.drawRect(middle.adjusted(-line / 2, -line / 2, line / 2, line / 2));
    painter.setPen(QPen(kTargetLight, line));
    painter.drawRect(middle.adjusted(line / 2, line / 2, -line / 2, -line / 2));
    painter.restore();
}

void WhiteBalanceLoupe::paintRing(QPainter& painter, const QRectF& disc) const
{
    const QPointF centre = disc.center();
    const double rim = disc.width() / 2 + points(kRimGrowth);
    strokeInside(painter, centre, rim, points(kRimWidth), kRimLight);
    strokeInside(painter, centre, rim + points(kHairlineWidth), points(kHairlineWidth), kHairline);
}

const QCursor& eyedropperCursor()
{
    static const QCursor cursor = [] {
        constexpr int kSide = 19;
        constexpr double kRingInset = 4.5;
        QPixmap pixmap(kSide, kSide);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        const QRectF ring = QRectF(0, 0, kSide, kSide).adjusted(kRingInset, kRingInset, -kRingInset, -kRingInset);
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.55), 3.5));
        painter.drawEllipse(ring);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.95), 1.5));
        painter.drawEllipse(ring);
        painter.end();
        // The hot spot is the middle pixel, whose centre is the ring's centre (9.5, 9.5).
        return QCursor(pixmap, kSide / 2, kSide / 2);
    }();
    return cursor;
}

} // namespace editor_views
