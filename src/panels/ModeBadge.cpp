/*
 * Paints the badge at the start of a shape row and animates it when the shape's mode changes. New
 * state comes in through setShape, which starts the animations before it stores the new values;
 * their callbacks ask for repaints, and paintEvent then reads the blended colour and the pop
 * scale. The first flag overrides the rest: it clears the disc, empties the sign and swaps the
 * help text.
 */
#include "panels/ModeBadge.h"

#include "controls/EaseCurve.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/Symbols.h"
#include "panels/PanelFont.h"
#include "panels/ShapeLooks.h"

#include <QPainter>

namespace panels {
namespace {

using controls::points;

constexpr double kModeSeconds = 0.18;
constexpr double kPop = 1.25;
constexpr double kSymbolPoints = 11;

QColor mix(const QColor& from, const QColor& to, double t)
{
    // A straight blend of each channel, alpha included: from 0.2 to 0.8 at t 0.5 gives 0.5.
    const auto blend = [t](float a, float b) { return a + (b - a) * static_cast<float>(t); };
    return QColor::fromRgbF(blend(from.redF(), to.redF()), blend(from.greenF(), to.greenF()),
                            blend(from.blueF(), to.blueF()), blend(from.alphaF(), to.alphaF()));
}

} // namespace

// The mix starts at 1, so a new badge has its mode's colour at once instead of easing in.
ModeBadge::ModeBadge(const core::MaskComponent& shape, bool first, QWidget* parent)
    : QAbstractButton(parent), m_kind(shape.kind), m_mode(shape.mode), m_first(first),
      m_fromColour(modeColour(shape.mode)), m_colourMix(1, [this] { update(); }), m_pop([this] { update(); })
{
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
    refreshHelp();
}

QSize ModeBadge::sizeHint() const
{
    return QSizeF(points(kSidePoints), points(kSidePoints)).toSize();
}

void ModeBadge::setShape(const core::MaskComponent& shape, bool first, bool selected)
{
    const bool modeChanged = shape.mode != m_mode;
    if (modeChanged) {
        // This must come before the mix is reset and before m_mode changes, as discColour reads
        // both. It captures the colour on show, so a second change halfway through an easing
        // carries on from that blend without a jump.
        m_fromColour = discColour();
        m_colourMix.set(0);
        m_colourMix.animateTo(1, controls::Motion::curve(controls::standardEaseOut, kModeSeconds));
        m_pop.changed(kPop);
    }
    m_kind = shape.kind;
    m_mode = shape.mode;
    m_first = first;
    m_selected = selected;
    refreshHelp();
    update();
}

QString ModeBadge::sign() const
{
    return m_first ? QString() : modeSign(m_mode);
}

QColor ModeBadge::discColour() const
{
    if (m_first)
        return Qt::transparent;
    // At a mix of 0.25 the disc is three quarters the old colour and one quarter the mode's.
    return mix(m_fromColour, modeColour(m_mode), m_colourMix.value());
}

void ModeBadge::refreshHelp()
{
    const QString help = m_first
        ? kindName(m_kind)
        : tr("%1: click to switch between add, subtract and intersect").arg(modeTitle(m_mode));
    setToolTip(help);
    setAccessibleName(help);
}

void ModeBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(rect());
    const QPointF centre = disc.center();
    painter.translate(centre);
    painter.scale(m_pop.scale(), m_pop.scale());
    painter.translate(-centre);
    // A first shape returns before the disc and sign are drawn, but after the scale is set, so its
    // symbol pops too.
    if (m_first) {
        const QColor colour = (m_selected ? controls::labelColor() : controls::secondaryLabelColor()).resolve(this);
        const double side = points(kSymbolPoints);
        controls::paintSymbol(painter, kindSymbol(m_kind),
                              QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), colour);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(discColour());
    painter.drawEllipse(disc);
    painter.setPen(Qt::white);
    painter.setFont(panelFont(*this, 12, QFont::Bold));
    painter.drawText(disc.translated(0, -points(0.5)), Qt::AlignCenter, sign());
}

QColor ModeBadge::focusRingFill() const
{
    const QColor disc = discColour();
    // A first shape's disc has alpha 0 and gives an invalid colour, as does a blend still less
    // than half opaque.
    return disc.alphaF() >= 0.5 ? disc : QColor();
}

QPainterPath ModeBadge::focusRingOutline() const
{
    // Over the disc's rim: the disc fills the whole badge.
    const double inset = points(1);
    QPainterPath ring;
    ring.addEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    return ring;
}

} // namespace panels
