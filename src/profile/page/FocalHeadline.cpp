/*
 * Paints a large length text followed by a smaller caption on the same baseline. setLength holds
 * all the state: it shows or hides the widget, updates the accessible name and asks for a new
 * layout and a repaint. sizeHint and paintEvent use the same fonts and gap, so at the hinted width
 * the caption fits whole.
 */
#include "profile/page/FocalHeadline.h"

#include "controls/Points.h"
#include "profile/page/PageLook.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace profile {
namespace {

constexpr double kHeadlineSpacing = 6;

QString caption()
{
    return QStringLiteral("your favourite focal length");
}

QFont lengthFont()
{
    return pageFont(24, QFont::DemiBold);
}

QFont captionFont()
{
    return pageFont(12);
}

} // namespace

FocalHeadline::FocalHeadline(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FocalHeadline::setLength(std::optional<QString> length)
{
    m_length = std::move(length);
    setVisible(m_length.has_value());
    // The text is painted by hand, so assistive tools get it only through this name, such as "50
    // mm your favourite focal length".
    setAccessibleName(m_length ? *m_length + QLatin1Char(' ') + caption() : QString());
    updateGeometry();
    update();
}

QSize FocalHeadline::sizeHint() const
{
    const QFontMetricsF length(lengthFont());
    // With no length the number's width counts as zero, while the height still comes from the
    // font.
    const double width = length.horizontalAdvance(m_length.value_or(QString())) + controls::points(kHeadlineSpacing) +
                         QFontMetricsF(captionFont()).horizontalAdvance(caption());
    return {int(std::ceil(width)), int(std::ceil(length.height()))};
}

QSize FocalHeadline::minimumSizeHint() const
{
    return {int(controls::points(60)), sizeHint().height()};
}

void FocalHeadline::paintEvent(QPaintEvent*)
{
    if (!m_length)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF length(lengthFont());
    const double baseline = length.ascent();
    painter.setFont(lengthFont());
    painter.setPen(primaryText(this));
    painter.drawText(QPointF(0, baseline), *m_length);

    const double left = length.horizontalAdvance(*m_length) + controls::points(kHeadlineSpacing);
    // Only the caption gives way in a narrow widget. Once the length alone fills the width, the
    // difference turns negative and is held at zero.
    const QString shown = QFontMetricsF(captionFont()).elidedText(caption(), Qt::ElideRight, std::max(0.0, width() - left));
    painter.setFont(captionFont());
    painter.setPen(secondaryText(this));
    painter.drawText(QPointF(left, baseline), shown);
}

} // namespace profile
