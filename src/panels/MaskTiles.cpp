#include "panels/MaskTiles.h"

#include "controls/Effects.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace panels {
namespace {

using controls::points;
using Kind = core::MaskComponent::Kind;
using Mode = core::MaskComponent::Mode;

constexpr double kTitlePoints = 10.5;
constexpr double kDotPoints = 7;

QFont titleFont(const QWidget& widget)
{
    QFont font = widget.font();
    font.setPixelSize(static_cast<int>(points(kTitlePoints) + 0.5));
    font.setWeight(QFont::Medium);
    return font;
}

QColor primary(const QWidget* widget)
{
    return controls::labelColor().resolve(widget);
}

int pt(double value)
{
    return static_cast<int>(points(value));
}

} // namespace

KindLook kindLook(Kind kind)
{
    switch (kind) {
    case Kind::brush:
        return {QStringLiteral("paintbrush.pointed"), QObject::tr("Brush"), QObject::tr("Brush")};
    case Kind::linear:
        return {QStringLiteral("rectangle.tophalf.inset.filled"), QObject::tr("Linear"), QObject::tr("Linear Gradient")};
    case Kind::radial:
        return {QStringLiteral("oval"), QObject::tr("Radial"), QObject::tr("Radial Gradient")};
    }
    return {};
}

const std::vector<Kind>& tileKinds()
{
    static const std::vector<Kind> kinds{Kind::brush, Kind::linear, Kind::radial};
    return kinds;
}

QString newMaskHelp(Kind kind)
{
    return QObject::tr("New %1 mask").arg(kindLook(kind).longTitle.toLower());
}

QString addShapeHelp(Kind kind, Mode mode)
{
    const QString longTitle = kindLook(kind).longTitle.toLower();
    return mode == Mode::add ? QObject::tr("Add a %1 shape").arg(longTitle)
                             : QObject::tr("Subtract a %1 shape").arg(longTitle);
}

QString modeTileHelp(Mode mode)
{
    return mode == Mode::add ? QObject::tr("Add a shape to this mask") : QObject::tr("Subtract a shape from this mask");
}

QString overlayHelp(bool allMasks, bool on)
{
    if (allMasks)
        return on ? QObject::tr("Hide the orange overlay (O)") : QObject::tr("Show where all the masks apply, in orange (O)");
    return on ? QObject::tr("Hide this mask's orange overlay (O)")
              : QObject::tr("Show where this mask applies, in orange (O)");
}

// ---- MaskTile ------------------------------------------------------------------------------

MaskTile::MaskTile(QWidget* parent) : TouchButton({}, {}, parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MaskTile::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void MaskTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -1); // room for the hover growth
    const controls::ControlTouch::Pose pose = touchPose();
    painter.translate(shape.center() + QPointF(0, points(pose.offsetPoints)));
    painter.scale(pose.scale, pose.scale);
    painter.translate(-shape.center());
    paintTileLabel(painter, shape);
}

// ---- SymbolTile ----------------------------------------------------------------------------

SymbolTile::SymbolTile(const QString& title, const QString& symbol, QWidget* parent) : MaskTile(parent)
{
    setText(title);
    setSymbol(symbol);
    setAccessibleName(title);
    setFixedHeight(pt(kCompactHeightPoints));
}

void SymbolTile::setLarge(bool large)
{
    if (large == m_large)
        return;
    m_large = large;
    setFixedHeight(pt(large ? kLargeHeightPoints : kCompactHeightPoints));
    updateGeometry();
    update();
}

QSize SymbolTile::sizeHint() const
{
    return {pt(80), pt(m_large ? kLargeHeightPoints : kCompactHeightPoints)};
}

QSize SymbolTile::minimumSizeHint() const
{
    return {pt(40), pt(m_large ? kLargeHeightPoints : kCompactHeightPoints)};
}

void SymbolTile::paintTileLabel(QPainter& painter, const QRectF& rect) const
{
    const QColor color = primary(this);
    const QFont font = titleFont(*this);
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(text());
    painter.setFont(font);
    painter.setPen(color);
    if (m_large) {
        // Symbol (16 pt in a 20 pt frame) above the title, 6 pt apart, centred as a whole.
        const double symbolFrame = points(20);
        const double total = symbolFrame + points(6) + metrics.height();
        const double top = rect.center().y() - total / 2;
        const double side = points(16);
        controls::paintSymbol(painter, symbol(),
                              QRectF(rect.center().x() - side / 2, top + (symbolFrame - side) / 2, side, side), color);
        painter.drawText(QRectF(rect.left(), top + symbolFrame + points(6), rect.width(), metrics.height()),
                         Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text());
        return;
    }
    // Symbol (11 pt in a 14 pt frame) beside the title, 5 pt apart, centred as a whole.
    const double symbolFrame = points(14);
    const double total = symbolFrame + points(5) + textWidth;
    const double left = rect.center().x() - total / 2;
    const double side = points(11);
    controls::paintSymbol(painter, symbol(),
                          QRectF(left + (symbolFrame - side) / 2, rect.center().y() - side / 2, side, side), color);
    painter.drawText(QRectF(left + symbolFrame + points(5), rect.top(), textWidth + 1, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

// ---- Overlay controls ----------------------------------------------------------------------

void paintOverlayLabel(QPainter& painter, const QRectF& rect, bool on, double gapPoints, const QColor& text,
                       const QWidget* widget)
{
    const QFont font = titleFont(*widget);
    const QFontMetricsF metrics(font);
    const QString title = QObject::tr("Overlay");
    const double dot = points(kDotPoints);
    const double total = dot + points(gapPoints) + metrics.horizontalAdvance(title);
    const double left = rect.center().x() - total / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? controls::maskTint().resolve(widget) : controls::withOpacity(controls::secondaryLabelColor().resolve(widget), 0.5));
    painter.drawEllipse(QRectF(left, rect.center().y() - dot / 2, dot, dot));
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(QRectF(left + dot + points(gapPoints), rect.top(), total, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
}

OverlayTile::OverlayTile(QWidget* parent) : MaskTile(parent)
{
    setAccessibleName(tr("Overlay"));
    setFixedHeight(pt(SymbolTile::kCompactHeightPoints));
}

QSize OverlayTile::sizeHint() const
{
    return {pt(80), pt(SymbolTile::kCompactHeightPoints)};
}

QSize OverlayTile::minimumSizeHint() const
{
    return {pt(40), pt(SymbolTile::kCompactHeightPoints)};
}

void OverlayTile::paintTileLabel(QPainter& painter, const QRectF& rect) const
{
    paintOverlayLabel(painter, rect, isSelected(), 5, primary(this), this);
}

OverlayPill::OverlayPill(QWidget* parent) : TouchButton({}, {}, parent)
{
    setAccessibleName(tr("Overlay"));
    setFixedSize(sizeHint());
}

void OverlayPill::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    update();
}

QSize OverlayPill::sizeHint() const
{
    const QFontMetricsF metrics(titleFont(*this));
    const double width = points(8) + points(kDotPoints) + points(4) + metrics.horizontalAdvance(tr("Overlay")) + points(8);
    return {static_cast<int>(std::ceil(width)) + 2, pt(20) + 2};
}

void OverlayPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(1, 1, -1, -1);
    const controls::ControlTouch::Pose pose = touchPose();
    painter.translate(capsule.center() + QPointF(0, points(pose.offsetPoints)));
    painter.scale(pose.scale, pose.scale);
    painter.translate(-capsule.center());
    const QColor label = primary(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(controls::withOpacity(label, m_on ? 0.12 : 0.06));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    paintOverlayLabel(painter, capsule, m_on, 4, m_on ? label : controls::secondaryLabelColor().resolve(this), this);
}

} // namespace panels
