/*
 * Paints three value-over-label cells side by side and reports the size they need. setCells()
 * stores the texts and asks for a new layout and a repaint; nothing is cached beyond the texts, so
 * fonts and rectangles are worked out afresh on each call. cellHeight() depends on the fonts alone
 * and serves the size hints and cellRect() alike, so the widget's height does not change with its
 * texts. Only the width hint does, which is why new cells must reach the parent layout.
 */
#include "profile/page/SettingCells.h"

#include "controls/Palette.h"
#include "controls/Points.h"
#include "profile/page/PageText.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace profile {
namespace {

constexpr double kCellSpacing = 10;
constexpr double kCellPaddingX = 12;
constexpr double kCellPaddingY = 9;
constexpr double kValueToLabel = 2;
constexpr double kCellCornerRadius = 10;
constexpr double kCellFillOpacity = 0.05;

constexpr int kSmallestValuePixels = 9;

/// `font` made smaller until `text` fits `width`, down to a floor. A value cut short could
/// misread ("1/80…" for 1/8000 s), so a narrow cell shrinks its figures first.
QFont fittedFont(const QFont& font, const QString& text, int width)
{
    QFont fitted = font;
    // Drops one pixel at a time and stops at the floor even if the text is still too wide;
    // paintEvent() elides what remains. The font must carry a pixel size: Qt reports -1 for a font
    // sized in points, and the loop would end at once.
    while (QFontMetrics(fitted).horizontalAdvance(text) > width && fitted.pixelSize() > kSmallestValuePixels)
        fitted.setPixelSize(fitted.pixelSize() - 1);
    return fitted;
}

} // namespace

SettingCells::SettingCells(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingCells::setCells(const std::array<Cell, 3>& cells)
{
    // Equal cells cost neither a layout pass nor a repaint.
    if (cells == m_cells)
        return;
    m_cells = cells;
    // sizeHint() follows the widest text, so the parent layout has to ask for it again.
    updateGeometry();
    update();
}

// Figures read best in equal widths; Qt 6.4 cannot ask for tabular digits, and the desktop's
// sans fonts (DejaVu, Noto, Cantarell) draw their digits equally wide already.
QFont SettingCells::valueFont() const { return pageFont(17, QFont::DemiBold); }
QFont SettingCells::labelFont() const { return pageFont(11); }

int SettingCells::cellHeight() const
{
    return int(std::ceil(2 * controls::points(kCellPaddingY) + QFontMetrics(valueFont()).height() +
                         controls::points(kValueToLabel) + QFontMetrics(labelFont()).height()));
}

QRectF SettingCells::cellRect(int index) const
{
    const double spacing = controls::points(kCellSpacing);
    // Two gaps come off before the width is split in three. With gaps of 10, a widget 320 wide has
    // cells of 100 at 0, 110 and 220. The clamp keeps the width from going negative when the
    // widget is narrower than its gaps.
    const double width = std::max(0.0, (this->width() - 2 * spacing) / 3);
    return {index * (width + spacing), 0, width, double(cellHeight())};
}

QSize SettingCells::sizeHint() const
{
    const QFontMetrics values(valueFont());
    const QFontMetrics labels(labelFont());
    int widest = 0;
    for (const Cell& cell : m_cells)
        widest = std::max({widest, values.horizontalAdvance(cell.value), labels.horizontalAdvance(cell.label)});
    // The cells are equal, so the widest text of all three, value or label, sets the width of
    // each. A widest text of 60 with paddings of 12 makes a cell of 84, and with gaps of 10 a hint
    // of 3 × 84 + 20 = 272.
    const double cell = widest + 2 * controls::points(kCellPaddingX);
    return {int(std::ceil(3 * cell + 2 * controls::points(kCellSpacing))), cellHeight()};
}

QSize SettingCells::minimumSizeHint() const
{
    // Paddings and gaps only, with no room reserved for text, since the texts can shrink or be
    // elided.
    return {int(std::ceil(3 * 2 * controls::points(kCellPaddingX) + 2 * controls::points(kCellSpacing))), cellHeight()};
}

void SettingCells::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = primaryText(this);
    const QColor fill = controls::withOpacity(controls::labelColor().resolve(this), kCellFillOpacity);
    const QFont values = valueFont();
    const QFont labels = labelFont();
    const QFontMetrics valueMetrics(values);
    const QFontMetrics labelMetrics(labels);

    for (int index = 0; index < 3; ++index) {
        const QRectF cell = cellRect(index);
        QPainterPath shape;
        shape.addRoundedRect(cell, controls::points(kCellCornerRadius), controls::points(kCellCornerRadius));
        painter.fillPath(shape, fill);

        const QRectF content = cell.adjusted(controls::points(kCellPaddingX), controls::points(kCellPaddingY),
                                             -controls::points(kCellPaddingX), -controls::points(kCellPaddingY));
        const int available = std::max(0, int(content.width()));
        // As tall as the full-size value font even when the value is drawn smaller, so the labels
        // of all three cells stay on one line.
        const QRectF valueRect(content.topLeft(), QSizeF(content.width(), valueMetrics.height()));
        const QString& value = m_cells[std::size_t(index)].value;
        const QFont fitted = fittedFont(values, value, available);
        painter.setFont(fitted);
        painter.setPen(primary);
        // Elided with the metrics of the fitted font, not the full-size one, or a value that
        // already fits after shrinking would be cut.
        painter.drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetrics(fitted).elidedText(value, Qt::ElideRight, available));

        const QRectF labelRect(content.left(), valueRect.bottom() + controls::points(kValueToLabel), content.width(),
                               labelMetrics.height());
        painter.setFont(labels);
        painter.setPen(secondaryText(this));
        painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         labelMetrics.elidedText(m_cells[std::size_t(index)].label, Qt::ElideRight, available));
    }
}

} // namespace profile
