#include "profile/page/CountingText.h"

#include "profile/page/PageLook.h"
#include "profile/stats/ProfileFormats.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace profile {

QString countingText(double value)
{
    if (!std::isfinite(value))
        return formatCount(0);
    // Clamped before rounding: llround of a value outside the range has no defined result.
    constexpr double kLimit = 9.2e18;
    const double clamped = std::clamp(value, -kLimit, kLimit);
    return formatCount(static_cast<std::int64_t>(std::llround(clamped)));
}

CountingText::CountingText(double value, QFont font, QWidget* parent)
    : QWidget(parent)
    , m_font(std::move(font))
    , m_shownText(countingText(value))
    , m_value(value, [this] { onStep(); })
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_shownText);
}

void CountingText::setValue(double value, const controls::Motion& motion)
{
    // An immediate motion jumps, and reports the jump through `onStep` like any frame.
    m_value.animateTo(value, motion);
}

void CountingText::onStep()
{
    const QString text = countingText(m_value.value());
    if (text == m_shownText)
        return;
    m_shownText = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize CountingText::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    return {int(std::ceil(metrics.horizontalAdvance(m_shownText))), int(std::ceil(metrics.height()))};
}

void CountingText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A figure wider than the tile (a large count on the narrowest card) shrinks to fit rather
    // than losing its last digits.
    QFont font = m_font;
    const double natural = QFontMetricsF(m_font).horizontalAdvance(m_shownText);
    if (natural > width() && width() > 0)
        font.setPixelSize(std::max(1, int(std::floor(m_font.pixelSize() * width() / natural))));
    painter.setFont(font);
    painter.setPen(primaryText(this));
    // Baseline where the full-size figure's is, so a shrunk one still sits on the same line.
    painter.drawText(QPointF(0, QFontMetricsF(m_font).ascent()), m_shownText);
}

} // namespace profile
