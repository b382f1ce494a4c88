/*
 * Supplies the mask panel's tile labels, its help texts and the overlay pill. The label functions
 * turn a kind, a mode or an on/off flag into a TileLabel and leave the fields they don't use at
 * their defaults. OverlayPill keeps one flag, which changes its colours but not its size. Its
 * sizeHint and paintEvent use the same font, padding, dot and gap, so a change to one must be made
 * in the other or the text no longer fits.
 */
#include "panels/MaskTiles.h"

#include "controls/Effects.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "panels/PanelFont.h"
#include "panels/ShapeLooks.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace panels {
namespace {

using controls::points;
using Kind = core::MaskComponent::Kind;
using Mode = core::MaskComponent::Mode;

constexpr double kPillDotPoints = 7;
constexpr double kPillGapPoints = 4;
constexpr double kPillPaddingPoints = 8;
constexpr double kPillHeightPoints = 20;

/// The off dot: the secondary label colour at half strength, in either appearance.
const controls::DynamicColor& offDot()
{
    // Both appearances are worked out once, on the first call; the painting code then picks one
    // with resolve.
    static const controls::DynamicColor color{
        controls::withOpacity(controls::secondaryLabelColor().resolve(controls::Appearance::light), 0.5),
        controls::withOpacity(controls::secondaryLabelColor().resolve(controls::Appearance::dark), 0.5)};
    return color;
}

} // namespace

const std::vector<Kind>& tileKinds()
{
    static const std::vector<Kind> kinds{Kind::brush, Kind::linear, Kind::radial};
    return kinds;
}

TileLabel kindTileLabel(Kind kind, bool large)
{
    TileLabel label;
    label.layout = large ? TileLabel::Layout::large : TileLabel::Layout::compact;
    label.symbol = kindSymbol(kind);
    label.title = kindTileTitle(kind);
    return label;
}

TileLabel modeTileLabel(Mode mode)
{
    TileLabel label;
    // Only add is tested for, so every other mode takes the minus symbol, while the title still
    // follows the mode itself.
    label.symbol = mode == Mode::add ? QStringLiteral("plus") : QStringLiteral("minus");
    label.title = modeTitle(mode);
    return label;
}

TileLabel overlayTileLabel(bool on)
{
    TileLabel label;
    label.title = QObject::tr("Overlay");
    label.dot = on ? controls::maskTint() : offDot();
    return label;
}

QString newMaskHelp(Kind kind)
{
    // The kind's name is put in lower case because it stands in the middle of the sentence.
    return QObject::tr("New %1 mask").arg(kindName(kind).toLower());
}

QString addShapeHelp(Kind kind, Mode mode)
{
    const QString name = kindName(kind).toLower();
    // Each mode has a whole sentence of its own to translate, so a translator can move %1 to
    // wherever the language needs it.
    return mode == Mode::add ? QObject::tr("Add a %1 shape").arg(name) : QObject::tr("Subtract a %1 shape").arg(name);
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

// ---- OverlayPill ---------------------------------------------------------------------------

OverlayPill::OverlayPill(QWidget* parent) : TouchButton({}, {}, parent)
{
    setAccessibleName(tr("Overlay"));
    // Taken once, from the font at construction. The on state plays no part in the size, so
    // toggling needs a repaint but no new layout.
    setFixedSize(sizeHint());
}

void OverlayPill::setOn(bool on)
{
    // Setting the state it already has costs nothing, so callers can pass the current state on
    // every refresh.
    if (on == m_on)
        return;
    m_on = on;
    update();
}

QSize OverlayPill::sizeHint() const
{
    const QFontMetricsF metrics(panelFont(*this, 10.5, QFont::Medium));
    // From left to right: padding 8, dot 7, gap 4, the text, padding 8, which makes 27 points plus
    // the text's advance. The sum is rounded up below so that the text doesn't eat into the right
    // padding.
    const double width = 2 * points(kPillPaddingPoints) + points(kPillDotPoints) + points(kPillGapPoints)
                         + metrics.horizontalAdvance(tr("Overlay"));
    // A point of room on every side for the hover growth.
    return {static_cast<int>(std::ceil(width)) + 2, static_cast<int>(points(kPillHeightPoints)) + 2};
}

void OverlayPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Takes off the pixel that sizeHint added on each side, so the scaled capsule can grow into it
    // before the widget's edge clips it.
    const QRectF capsule = QRectF(rect()).adjusted(1, 1, -1, -1);
    const controls::ControlTouch::Pose pose = touchPose();
    // The last call applies first: the centre moves to the origin, the scale works there, and the
    // centre moves back with the pose's vertical offset. Scaling without this would push the pill
    // away from the top left corner.
    painter.translate(capsule.center() + QPointF(0, points(pose.offsetPoints)));
    painter.scale(pose.scale, pose.scale);
    painter.translate(-capsule.center());

    const QColor primary = controls::labelColor().resolve(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(controls::withOpacity(primary, m_on ? 0.12 : 0.06));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);

    const double dot = points(kPillDotPoints);
    const double left = capsule.left() + points(kPillPaddingPoints);
    // The pen is still off here, so the dot gets no outline; it is turned on only for the text.
    painter.setBrush((m_on ? controls::maskTint() : offDot()).resolve(this));
    painter.drawEllipse(QRectF(left, capsule.center().y() - dot / 2, dot, dot));
    painter.setFont(panelFont(*this, 10.5, QFont::Medium));
    painter.setPen(m_on ? primary : controls::secondaryLabelColor().resolve(this));
    const double textLeft = left + dot + points(kPillGapPoints);
    painter.drawText(QRectF(textLeft, capsule.top(), capsule.right() - textLeft, capsule.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, tr("Overlay"));
}

} // namespace panels
