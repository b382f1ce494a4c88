/*
 * Paints a glyph and a title side by side in one colour. The glyph size, taken from the font, also
 * sets the gap, and the size hints and the painting share both.
 */
#include "profile/page/SymbolLabel.h"

#include "controls/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace profile {

SymbolLabel::SymbolLabel(QString title, QString symbol, QFont font, controls::DynamicColor color, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_symbol(std::move(symbol))
    , m_font(std::move(font))
    , m_color(color)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The title is painted by hand, so assistive tools learn it from this name.
    setAccessibleName(m_title);
}

double SymbolLabel::glyphSize() const
{
    // The font needs a size set in pixels: for one set in points Qt returns -1 here.
    return m_font.pixelSize();
}

double SymbolLabel::gap() const
{
    // A 13 pixel font gives 5.85, so a gap of 6.
    return std::round(glyphSize() * 0.45);
}

QSize SymbolLabel::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    const double width = glyphSize() + gap() + metrics.horizontalAdvance(m_title);
    return {int(std::ceil(width)), int(std::ceil(std::max(metrics.height(), glyphSize())))};
}

QSize SymbolLabel::minimumSizeHint() const
{
    // Leaves no room for the title, so a layout may squeeze the label until the text is elided.
    return {int(glyphSize() + gap()), sizeHint().height()};
}

void SymbolLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_color.resolve(this);
    const QFontMetricsF metrics(m_font);
    const double glyph = glyphSize();
    // The glyph sits on the text's x-height centre, as a symbol set in the text would.
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    const double glyphCentre = baseline - metrics.xHeight() / 2;
    controls::paintSymbol(painter, m_symbol, QRectF(0, glyphCentre - glyph / 2, glyph, glyph), color);

    const double textLeft = glyph + gap();
    // The limit of 0 covers a widget narrower than the glyph and its gap.
    const QString title = metrics.elidedText(m_title, Qt::ElideRight, std::max(0.0, width() - textLeft));
    painter.setFont(m_font);
    painter.setPen(color);
    painter.drawText(QPointF(textLeft, baseline), title);
}

} // namespace profile
