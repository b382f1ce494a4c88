/*
 * Shows one line of text that elides when space runs out. The font is set on the widget once, so
 * the size hints and the painting measure with the same metrics, while the colour is looked up at
 * each paint.
 */
#include "profile/page/PageText.h"

#include "controls/Palette.h"
#include "controls/Points.h"

#include <QPainter>

#include <algorithm>

namespace profile {

PageText::PageText(const QString& text, double sizePoints, QFont::Weight weight, TextTone tone, QWidget* parent)
    : QWidget(parent), m_text(text), m_tone(tone)
{
    setFont(pageFont(sizePoints, weight));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PageText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The hinted width follows the text, so the layout must be told as well as the paint.
    updateGeometry();
    update();
}

QSize PageText::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text), metrics.height()};
}

// A zero minimum width lets a layout squeeze the text, which is then elided.
QSize PageText::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

void PageText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_tone == TextTone::primary ? primaryText(this) : secondaryText(this));
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace profile
