#include "profile/page/PageText.h"

#include "controls/Palette.h"
#include "controls/Points.h"

#include <QPainter>

#include <algorithm>

namespace profile {

QFont pageFont(const QFont& base, double sizePoints, QFont::Weight weight)
{
    QFont font = base;
    font.setPixelSize(std::max(1, qRound(controls::points(sizePoints))));
    font.setWeight(weight);
    return font;
}

QColor toneColor(TextTone tone, const QWidget* widget)
{
    const auto& color = tone == TextTone::primary ? controls::labelColor() : controls::secondaryLabelColor();
    return color.resolve(widget);
}

PageText::PageText(const QString& text, double sizePoints, QFont::Weight weight, TextTone tone, QWidget* parent)
    : QWidget(parent), m_text(text), m_tone(tone)
{
    setFont(pageFont(font(), sizePoints, weight));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PageText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

QSize PageText::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text), metrics.height()};
}

QSize PageText::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

void PageText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(toneColor(m_tone, this));
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace profile
