/*
 * Lays out and paints one ranked row: an optional star, a name and right-aligned figures on a
 * label line, with a child bar beneath. The label line is painted by hand, while the bar is a
 * widget of its own that resizeEvent() places. lineHeight() is the measure they share: the row's
 * height, the star, both texts and the bar's top derive from it. setRow() swaps the data in place
 * and leaves the height as the constructor fixed it.
 */
#include "profile/page/RankedRowView.h"

#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/Symbols.h"
#include "profile/page/Bar.h"
#include "profile/page/PageLook.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace profile {
namespace {

constexpr double kStarPoints = 9;
constexpr double kLineSpacing = 6;
constexpr double kMinimumGap = 6;
constexpr double kBarGap = 4;

QFont nameFont(bool leader)
{
    return pageFont(12.5, leader ? QFont::DemiBold : QFont::Normal);
}

QFont figuresFont()
{
    return pageFont(11);
}

} // namespace

RankedRowView::RankedRowView(const RankedRow& row, QString crown, QWidget* parent)
    : QWidget(parent)
    , m_row(row)
    , m_crown(std::move(crown))
    , m_bar(new Bar(row.fraction, row.highlight, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    setAccessibleName(m_row.name);
}

void RankedRowView::setRow(const RankedRow& row, const controls::Motion& motion)
{
    m_row = row;
    m_bar->setFraction(row.fraction, motion);
    m_bar->setHighlight(row.highlight);
    setAccessibleName(m_row.name);
    update();
}

// Measured with the leader's font whatever the row's own highlight, so a row that gains or loses
// the highlight in setRow() keeps its height and its bar stays put.
double RankedRowView::lineHeight() const
{
    return std::ceil(std::max(QFontMetricsF(nameFont(true)).height(), QFontMetricsF(figuresFont()).height()));
}

QRectF RankedRowView::starRect() const
{
    if (!m_row.crowned)
        return {};
    const double star = controls::points(kStarPoints);
    return {0, (lineHeight() - star) / 2, star, star};
}

QSize RankedRowView::sizeHint() const
{
    const double height = lineHeight() + controls::points(kBarGap) + controls::points(Bar::kHeight);
    return {int(controls::points(240)), int(std::ceil(height))};
}

// Only the width may fall below the hint: the name is elided to fit, but the height is fixed.
QSize RankedRowView::minimumSizeHint() const
{
    return {int(controls::points(60)), sizeHint().height()};
}

void RankedRowView::resizeEvent(QResizeEvent*)
{
    m_bar->setGeometry(0, int(lineHeight() + controls::points(kBarGap)), width(), int(controls::points(Bar::kHeight)));
}

bool RankedRowView::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    // Only the star explains itself; names and figures say what they are.
    if (starRect().adjusted(-3, -3, 3, 3).contains(help->pos()))
        QToolTip::showText(help->globalPos(), m_crown, this);
    else
        QToolTip::hideText();
    return true;
}

// The figures are measured first because their width decides what is left for the name. In a row
// 240 wide, figures of 50, a gap of 6 and a name starting at 15 leave 169 for the name.
void RankedRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double line = lineHeight();
    double left = 0;
    if (m_row.crowned) {
        const QRectF star = starRect();
        controls::paintSymbol(painter, QStringLiteral("star.fill"), star, controls::accent().resolve(this));
        left = star.right() + controls::points(kLineSpacing);
    }

    const QFont figures = figuresFont();
    const QFontMetricsF figureMetrics(figures);
    const double figuresWidth = std::ceil(figureMetrics.horizontalAdvance(m_row.figures));
    painter.setFont(figures);
    painter.setPen(secondaryText(this));
    // drawText() takes the baseline here, hence the ascent added to the top of the centred text.
    painter.drawText(QPointF(width() - figuresWidth, (line - figureMetrics.height()) / 2 + figureMetrics.ascent()),
                     m_row.figures);

    const QFont name = nameFont(m_row.highlight);
    const QFontMetricsF nameMetrics(name);
    // Clamped at zero, as a very narrow row would otherwise hand the elision a negative width.
    const double nameRoom = std::max(0.0, width() - figuresWidth - controls::points(kMinimumGap) - left);
    painter.setFont(name);
    painter.setPen(primaryText(this));
    painter.drawText(QPointF(left, (line - nameMetrics.height()) / 2 + nameMetrics.ascent()),
                     nameMetrics.elidedText(m_row.name, Qt::ElideRight, nameRoom));
}

} // namespace profile
