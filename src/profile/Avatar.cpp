/*
 * Draws a round icon avatar and offers it as a plain widget and as a button. Both widgets paint
 * through paintAvatar, which layers shadow, disc, rim and symbol from the rectangle it is given,
 * so a scaled rectangle scales the whole picture. Avatar calls it once at rest and twice while one
 * icon replaces another. Sizes are kept in points and go through controls::points just before they
 * are used for layout or drawing.
 */
#include "profile/Avatar.h"

#include "controls/CardBackground.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/Symbols.h"
#include "profile/IconCatalogue.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace profile {

namespace {

constexpr double kAvatarShadowOpacity = 0.18;
// Blur radius and downward shift as shares of the disc's size. avatarShadowMargin adds them up, so
// a change here also resizes the widgets.
constexpr double kShadowRadius = 0.06;
constexpr double kShadowDrop = 0.03;
/// The symbol's box: a glyph of the 0.44 × size font takes about this share of the disc.
constexpr double kGlyphShare = 0.46;

QLinearGradient verticalGradient(const QRectF& rect, const QColor& top, const QColor& bottom)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

QRectF centredSquare(const QRectF& rect, double side)
{
    return QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
}

} // namespace

// Like the other colours, built on the first call and kept until the program ends, so the returned
// reference stays valid.
const controls::DynamicColor& AvatarColors::discTop()
{
    static const auto color = controls::DynamicColor::grey(1.0, 0.33);
    return color;
}

const controls::DynamicColor& AvatarColors::discBottom()
{
    static const auto color = controls::DynamicColor::grey(0.87, 0.13);
    return color;
}

const controls::DynamicColor& AvatarColors::rimTop()
{
    static const controls::DynamicColor color(QColor::fromRgbF(0, 0, 0, 0.06), QColor::fromRgbF(1, 1, 1, 0.22));
    return color;
}

const controls::DynamicColor& AvatarColors::rimBottom()
{
    static const controls::DynamicColor color(QColor::fromRgbF(0, 0, 0, 0.16), QColor::fromRgbF(1, 1, 1, 0.02));
    return color;
}

const controls::DynamicColor& AvatarColors::glyph()
{
    static const controls::DynamicColor color(QColor::fromRgbF(0.24, 0.22, 0.20), QColor::fromRgbF(1.0, 0.93, 0.80));
    return color;
}

// The two limits meet at 37.5 points: a size of 30 gets 0.75 rather than 0.6, a size of 100 gets
// 2.
double avatarRimWidth(double size) { return std::max(0.02 * size, 0.75); }

// For a size of 40 this is 0.09 × 40 + 1 = 4.6, rounded up to 5 points.
double avatarShadowMargin(double size) { return std::ceil((kShadowRadius + kShadowDrop) * size + 1); }

void fillAvatarDisc(QPainter& painter, const QRectF& rect, controls::Appearance appearance)
{
    // Pen and brush stay changed afterwards; paintAvatar restores them, and other callers must do
    // so themselves if they draw on.
    painter.setPen(Qt::NoPen);
    painter.setBrush(verticalGradient(rect, AvatarColors::discTop().resolve(appearance),
                                      AvatarColors::discBottom().resolve(appearance)));
    painter.drawEllipse(rect);
}

void paintAvatar(QPainter& painter, const QRectF& rect, const QString& icon, controls::Appearance appearance)
{
    // Turns the width back into points, because the rim's minimum width is given in points.
    const double size = rect.width() / controls::points(1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    controls::paintSoftShadow(painter, rect.translated(0, controls::points(kShadowDrop * size)), rect.width() / 2,
                              controls::points(kShadowRadius * size), kAvatarShadowOpacity);
    fillAvatarDisc(painter, rect, appearance);

    const double rim = controls::points(avatarRimWidth(size));
    QPen pen(QBrush(verticalGradient(rect, AvatarColors::rimTop().resolve(appearance),
                                     AvatarColors::rimBottom().resolve(appearance))),
             rim, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A stroke lies half on each side of its path, so the path moves in by half the rim to keep
    // the outer edge on the disc's edge.
    painter.drawEllipse(rect.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2));

    const QString shown = shownIcon(icon, [](const QString& name) { return controls::hasSymbol(name); });
    controls::paintSymbol(painter, shown, centredSquare(rect, rect.width() * kGlyphShare),
                          AvatarColors::glyph().resolve(appearance));
    painter.restore();
}

// m_swap is the share of the new icon on show: 1 means at rest, so the first paint shows the icon
// without a transition.
Avatar::Avatar(const QString& icon, double sizePoints, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_size(sizePoints), m_swap(1, [this] { update(); })
{
    const int side = qRound(controls::points(m_size + 2 * avatarShadowMargin(m_size)));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

void Avatar::setIcon(const QString& icon, bool animated)
{
    if (icon == m_icon)
        return;
    // Must come before m_icon is overwritten. A change during a running swap makes the icon then
    // coming in the leaving one.
    m_leaving = m_icon;
    m_icon = icon;
    if (animated && !controls::reduceMotion()) {
        m_swap.set(0);
        m_swap.animateTo(1, controls::Motion::spring(0.4, 0.6));
    } else {
        m_swap.set(1);
    }
    // Needed besides the callback of m_swap: its value may already be 1 although the icon has
    // changed.
    update();
}

QRectF Avatar::discRect() const { return centredSquare(QRectF(rect()), controls::points(m_size)); }

void Avatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const auto appearance = controls::appearanceOf(this);
    const double swap = m_swap.value();
    if (swap >= 1) {
        paintAvatar(painter, discRect(), m_icon, appearance);
        return;
    }
    // Both fade and scale about the centre: the old one down to 80 %, the new one up from it. The
    // spring may overshoot; the scale follows it, the opacity stops at full.
    const auto paintScaled = [&](const QString& icon, double presence) {
        // At a swap of 0.25 the old icon has presence 0.75, so scale 0.95 and opacity 0.75; the
        // new one has scale 0.85 and opacity 0.25.
        const double scale = 0.8 + 0.2 * presence;
        const QRectF disc = discRect();
        const QRectF scaled(disc.center().x() - disc.width() * scale / 2, disc.center().y() - disc.height() * scale / 2,
                            disc.width() * scale, disc.height() * scale);
        painter.setOpacity(std::clamp(presence, 0.0, 1.0));
        paintAvatar(painter, scaled, icon, appearance);
    };
    paintScaled(m_leaving, 1 - swap);
    paintScaled(m_icon, swap);
}

AvatarButton::AvatarButton(const QString& icon, double sizePoints, QWidget* parent)
    : controls::TouchButton({}, {}, parent), m_icon(icon), m_size(sizePoints)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
}

void AvatarButton::setIcon(const QString& icon)
{
    m_icon = icon;
    update();
}

// The same sum as in the Avatar constructor, so both take equal room for one size.
QSize AvatarButton::sizeHint() const
{
    const int side = qRound(controls::points(m_size + 2 * avatarShadowMargin(m_size)));
    return {side, side};
}

QMarginsF AvatarButton::labelPadding() const
{
    // The label is empty: the padding alone makes the shape the disc's square.
    const double side = controls::points(m_size);
    const double labelHeight = labelContentSize().height();
    // For a side of 60 and a label height of 20 this gives 20 above and below, 60 in all. A label
    // taller than the disc gets no padding, never a negative one.
    const double vertical = std::max(0.0, (side - labelHeight) / 2);
    return {side / 2, vertical, side / 2, vertical};
}

void AvatarButton::paintBackground(QPainter& painter, const QRectF& shape)
{
    // Takes a centred square of the disc's size rather than the shape itself, so the disc stays
    // round when the shape is not square.
    paintAvatar(painter, centredSquare(shape, controls::points(m_size)), m_icon, controls::appearanceOf(this));
}

QPainterPath AvatarButton::ringAround(const QRectF& shape) const
{
    // A circle just clear of the disc's rim, inside the room kept for its shadow.
    const double gap = controls::points(3);
    QPainterPath ring;
    ring.addEllipse(centredSquare(shape, controls::points(m_size)).adjusted(-gap, -gap, gap, gap));
    return ring;
}

} // namespace profile
