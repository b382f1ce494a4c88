#include "controls/NeutralToggles.h"

#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace controls {
namespace {

constexpr double kLabelGapPoints = 6;
constexpr double kTrackWidthPoints = 26;
constexpr double kTrackHeightPoints = 15;
constexpr double kKnobPoints = 11;
constexpr double kBoxPoints = 15;
constexpr double kBoxRadiusPoints = 4;
/// The empty box's border: the label colour at this opacity.
constexpr double kEmptyBorderOpacity = 0.32;

QColor mix(const QColor& from, const QColor& to, double t)
{
    const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(lerp(from.redF(), to.redF())), float(lerp(from.greenF(), to.greenF())),
                            float(lerp(from.blueF(), to.blueF())), float(lerp(from.alphaF(), to.alphaF())));
}

QFont toggleFont(const QWidget& widget)
{
    QFont font = widget.font();
    font.setPixelSize(int(points(13)));
    return font;
}

} // namespace

NeutralSwitch::NeutralSwitch(const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_position(0, [this] { update(); }), m_hoverOpacity(0.12, [this] { update(); })
{
    setText(label);
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
}

QSize NeutralSwitch::sizeHint() const
{
    const QFontMetricsF metrics(toggleFont(*this));
    const double labelWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text()) + points(kLabelGapPoints);
    return QSizeF(labelWidth + points(kTrackWidthPoints) + 2, std::max(metrics.height(), points(kTrackHeightPoints)) + 2)
        .toSize();
}

double NeutralSwitch::knobCenterPoints() const
{
    return 7.5 + 11 * m_position.value();
}

void NeutralSwitch::follow(bool animated)
{
    const bool spring = animated && !reduceMotion();
    m_position.animateTo(isChecked() ? 1 : 0, spring ? Motion::spring(0.3, 0.72) : Motion::immediate());
}

void NeutralSwitch::checkStateSet()
{
    follow(false);
}

void NeutralSwitch::nextCheckState()
{
    setChecked(!isChecked());
    follow(true);
}

void NeutralSwitch::enterEvent(QEnterEvent* event)
{
    m_hoverOpacity.animateTo(0.16, Motion::curve(standardEaseOut, 0.12));
    QAbstractButton::enterEvent(event);
}

void NeutralSwitch::leaveEvent(QEvent* event)
{
    m_hoverOpacity.animateTo(0.12, Motion::curve(standardEaseOut, 0.12));
    QAbstractButton::leaveEvent(event);
}

void NeutralSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QColor label = labelColor().resolve(this);
    const QRectF track = trackRect();
    painter.setFont(toggleFont(*this));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(0, 0, track.left() - points(kLabelGapPoints), height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
    painter.setPen(Qt::NoPen);
    const double on = std::clamp(m_position.value(), 0.0, 1.0);
    painter.setBrush(mix(withOpacity(label, m_hoverOpacity.value()), accent().resolve(this), on));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const QPointF knobCenter(track.left() + points(knobCenterPoints()), track.center().y());
    const double r = points(kKnobPoints) / 2;
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.18 / 2));
    painter.drawEllipse(knobCenter + QPointF(0, points(0.5)), r + points(0.5), r + points(0.5));
    painter.setBrush(cardFill().resolve(this));
    painter.drawEllipse(knobCenter, r, r);
}

QRectF NeutralSwitch::trackRect() const
{
    return {width() - 1 - points(kTrackWidthPoints), (height() - points(kTrackHeightPoints)) / 2,
            points(kTrackWidthPoints), points(kTrackHeightPoints)};
}

QPainterPath NeutralSwitch::focusRingOutline() const
{
    // Inside the track's edge, wholly on its fill: a ring across the edge of the accent track
    // could not stand out from both the accent and a dark window.
    const double inset = points(1);
    const QRectF track = trackRect().adjusted(inset, inset, -inset, -inset);
    return roundedOutline(track, track.height() / 2);
}

QColor NeutralSwitch::focusRingFill() const
{
    if (m_position.value() >= 0.5)
        return accent().resolve(this);
    // The off track: the label colour faintly over the window.
    return mix(palette().color(QPalette::Window), labelColor().resolve(this), m_hoverOpacity.value());
}

NeutralCheckbox::NeutralCheckbox(const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_fill(0, [this] { update(); }), m_checkScale(0.3, [this] { update(); })
{
    setText(label);
    setCheckable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    follow(false);
}

QSize NeutralCheckbox::minimumSizeHint() const
{
    const QSize whole = sizeHint();
    const double start = text().isEmpty() ? 0 : points(kLabelGapPoints) + QFontMetricsF(toggleFont(*this)).averageCharWidth() * 4;
    return {std::min(whole.width(), int(std::ceil(points(kBoxPoints) + start + 2))), whole.height()};
}

QString NeutralCheckbox::shownLabel() const
{
    const double room = width() - 1 - points(kBoxPoints) - points(kLabelGapPoints);
    return QFontMetricsF(toggleFont(*this)).elidedText(text(), Qt::ElideRight, std::max(0.0, room));
}

void NeutralCheckbox::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // Lens and camera names run long; the whole name stays one hover away.
    const bool cut = shownLabel() != text();
    if (cut)
        setToolTip(text());
    else if (toolTip() == text())
        setToolTip(QString());
}

QSize NeutralCheckbox::sizeHint() const
{
    const QFontMetricsF metrics(toggleFont(*this));
    const double labelWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text()) + points(kLabelGapPoints);
    return QSizeF(points(kBoxPoints) + labelWidth + 2, std::max(metrics.height(), points(kBoxPoints)) + 2).toSize();
}

void NeutralCheckbox::follow(bool animated)
{
    const bool on = isChecked();
    const bool reduce = reduceMotion();
    // The box cross-fades whatever reduce-motion says; only the check mark's spring stops.
    m_fill.animateTo(on ? 1 : 0, animated ? Motion::curve(easeOut.curve, easeOut.durationSeconds) : Motion::immediate());
    const double scale = on || reduce ? 1.0 : 0.3;
    m_checkScale.animateTo(scale, animated && !reduce ? Motion::spring(0.3, 0.64) : Motion::immediate());
}

void NeutralCheckbox::checkStateSet()
{
    follow(false);
}

void NeutralCheckbox::nextCheckState()
{
    setChecked(!isChecked());
    follow(true);
}

void NeutralCheckbox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QColor label = labelColor().resolve(this);
    const QRectF box = boxRect();
    const double radius = points(kBoxRadiusPoints);
    const double on = std::clamp(m_fill.value(), 0.0, 1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(label, 0.04));
    painter.drawRoundedRect(box, radius, radius);
    if (on < 1) {
        const double inset = points(0.75);
        painter.setPen(QPen(withOpacity(label, kEmptyBorderOpacity * (1 - on)), points(1.5)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(withOpacity(accent().resolve(this), on));
    painter.drawRoundedRect(box, radius, radius);
    if (isChecked() || on > 0) {
        const double side = points(9) * m_checkScale.value();
        const QRectF mark(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        painter.save();
        painter.setOpacity(painter.opacity() * on);
        paintSymbol(painter, QStringLiteral("checkmark"), mark, onAccent().resolve(this));
        painter.restore();
    }
    painter.setFont(toggleFont(*this));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(box.right() + points(kLabelGapPoints), 0, width(), height()),
                     Qt::AlignVCenter | Qt::AlignLeft, shownLabel());
}

QRectF NeutralCheckbox::boxRect() const
{
    return {1, (height() - points(kBoxPoints)) / 2, points(kBoxPoints), points(kBoxPoints)};
}

QPainterPath NeutralCheckbox::focusRingOutline() const
{
    // Inside the box's edge, wholly on its fill, clear of the check mark.
    const double inset = points(1);
    return roundedOutline(boxRect().adjusted(inset, inset, -inset, -inset), points(kBoxRadiusPoints) - inset);
}

QColor NeutralCheckbox::focusRingFill() const
{
    if (m_fill.value() >= 0.5)
        return accent().resolve(this);
    // The empty box's border, which the ring lies along.
    return mix(palette().color(QPalette::Window), labelColor().resolve(this), kEmptyBorderOpacity);
}

} // namespace controls
