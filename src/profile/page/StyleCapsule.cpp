/*
 * Draws a tag as a pill. The size is measured from the title in the widget's own font, and
 * painting fills that whole rectangle, lays the border over the fill and centres the title on top.
 */
#include "profile/page/StyleCapsule.h"

#include "controls/Palette.h"
#include "controls/PlainText.h"
#include "controls/Points.h"
#include "profile/page/PageText.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace profile {
namespace {

constexpr double kTitlePoints = 11.5;
constexpr double kPaddingX = 10;
constexpr double kPaddingY = 5;
constexpr double kFillOpacity = 0.14;
constexpr double kBorderOpacity = 0.45;
constexpr double kBorderWidth = 0.75;

} // namespace

StyleCapsule::StyleCapsule(const StyleTag& tag, QWidget* parent) : QWidget(parent), m_tag(tag)
{
    // Set on the widget itself so that `sizeHint` measures with the font that `paintEvent` draws
    // in: a painter starts with its widget's font.
    setFont(pageFont(kTitlePoints, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    controls::setPlainToolTip(*this, m_tag.reason);
}

QSize StyleCapsule::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Rounded up to whole pixels, since cutting off a fraction would take it from the padding.
    return {int(std::ceil(metrics.horizontalAdvance(m_tag.title) + 2 * controls::points(kPaddingX))),
            int(std::ceil(metrics.height() + 2 * controls::points(kPaddingY)))};
}

void StyleCapsule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = controls::accent().resolve(this);
    const QRectF bounds = rect();
    // Half the height as radius makes both ends half circles.
    const double radius = bounds.height() / 2;

    QPainterPath capsule;
    capsule.addRoundedRect(bounds, radius, radius);
    painter.fillPath(capsule, controls::withOpacity(accent, kFillOpacity));

    // The border's outer edge meets the capsule's edge: its path runs half a line width inside.
    const double inset = controls::points(kBorderWidth) / 2;
    const QRectF borderRect = bounds.adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(controls::withOpacity(accent, kBorderOpacity), controls::points(kBorderWidth)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(borderRect, borderRect.height() / 2, borderRect.height() / 2);

    // Replaces the border's pen, or the title would come out in the faint border colour.
    painter.setPen(primaryText(this));
    painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, m_tag.title);
}

} // namespace profile
