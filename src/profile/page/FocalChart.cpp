/*
 * Draws a row of bars whose heights can animate between data sets. setColumns stores the columns
 * and keeps one animated height for each, and every step of an animation asks for a repaint.
 * Painting then goes through barRect, which combines the current animated height with the column
 * width worked out from the widget's width. The height vector and the column vector share indexes,
 * so they must have equal length whenever the chart is measured or painted.
 */
#include "profile/page/FocalChart.h"

#include "controls/Palette.h"
#include "controls/Points.h"
#include "profile/page/PageLook.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace profile {
namespace {

constexpr double kColumnSpacing = 10;
constexpr double kStackSpacing = 6;
constexpr double kTallestBar = 70;
constexpr double kBarCornerRadius = 4;

QFont labelFont()
{
    return pageFont(10);
}

} // namespace

FocalChart::FocalChart(std::vector<FocalColumn> columns, QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setColumns(std::move(columns), controls::Motion::immediate());
    // The height comes from the label font and the point scale, not from the columns, so
    // setColumns has no need to touch it.
    setFixedHeight(sizeHint().height());
}

void FocalChart::setColumns(std::vector<FocalColumn> columns, const controls::Motion& motion)
{
    // A different column count rebuilds the animated values already at their targets, so the new
    // bars appear at full height without moving. With the same count the old values stay and
    // column i moves from its present height to the new one, even if its name changed.
    if (columns.size() != m_heights.size()) {
        m_heights.clear();
        for (const FocalColumn& column : columns)
            m_heights.push_back(std::make_unique<controls::AnimatedValue>(column.barHeight, [this] { update(); }));
    }
    for (std::size_t i = 0; i < columns.size(); ++i)
        m_heights[i]->animateTo(columns[i].barHeight, motion);
    m_columns = std::move(columns);
    update();
}

double FocalChart::labelHeight() const
{
    return std::ceil(QFontMetricsF(labelFont()).height());
}

double FocalChart::columnWidth() const
{
    if (m_columns.empty())
        return 0;
    // The subtraction is unsigned and would wrap for an empty chart, hence the early return. At
    // one pixel per point, five columns in 340 pixels leave 340 - 40 = 300, so each is 60 wide.
    const double gaps = controls::points(kColumnSpacing) * double(m_columns.size() - 1);
    return std::max(0.0, (width() - gaps) / double(m_columns.size()));
}

QRectF FocalChart::barRect(std::size_t index) const
{
    if (index >= m_columns.size())
        return {};
    const double columnWidthNow = columnWidth();
    const double left = double(index) * (columnWidthNow + controls::points(kColumnSpacing));
    const double barHeight = controls::points(m_heights[index]->value());
    // Bars grow upwards from a line above the name. With a height of 104 and labels 12 high, that
    // line is at 86, and a bar of 70 starts at 16.
    const double bottom = height() - labelHeight() - controls::points(kStackSpacing);
    return {left, bottom - barHeight, columnWidthNow, barHeight};
}

QSize FocalChart::sizeHint() const
{
    // 104 pt, or more where the labels' line height would push the tallest column's count out
    // of the top edge.
    const double content = 2 * labelHeight() + 2 * controls::points(kStackSpacing) + controls::points(kTallestBar);
    return {int(controls::points(300)), int(std::ceil(std::max(controls::points(kHeight), content)))};
}

QSize FocalChart::minimumSizeHint() const
{
    return {int(controls::points(100)), sizeHint().height()};
}

void FocalChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    const QColor secondary = secondaryText(this);
    const QColor accent = controls::accent().resolve(this);
    const QColor quiet = primaryText(this, 0.3);
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const FocalColumn& column = m_columns[i];
        const QRectF bar = barRect(i);
        QPainterPath shape;
        // The radius is capped at half the bar's height, so a bar 3 pixels high gets corners of
        // 1.5 rather than 4.
        shape.addRoundedRect(bar, std::min(controls::points(kBarCornerRadius), bar.height() / 2),
                             std::min(controls::points(kBarCornerRadius), bar.height() / 2));
        painter.fillPath(shape, column.accent ? accent : quiet);

        painter.setPen(secondary);
        const QString name = metrics.elidedText(column.name, Qt::ElideRight, bar.width());
        painter.drawText(QRectF(bar.left(), height() - labelHeight(), bar.width(), labelHeight()),
                         Qt::AlignHCenter | Qt::AlignVCenter, name);
        if (!column.countText.isEmpty()) {
            const QRectF countBox(bar.left(), bar.top() - controls::points(kStackSpacing) - labelHeight(), bar.width(),
                                  labelHeight());
            painter.drawText(countBox, Qt::AlignHCenter | Qt::AlignVCenter, column.countText);
        }
    }
}

} // namespace profile
