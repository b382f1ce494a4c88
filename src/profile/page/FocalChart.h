#pragma once

#include "controls/AnimatedValue.h"
#include "profile/page/FocalBands.h"

#include <QWidget>

#include <array>
#include <memory>
#include <vector>

namespace profile {

/// The column chart of `FocalBands`: one column per band, sharing the width 10 pt apart, each
/// a count over a rounded bar over the band's name, standing on the chart's bottom edge. Bar
/// heights move with the motion given. Main thread only.
class FocalChart : public QWidget {
public:
    static constexpr double kHeight = 104;

    explicit FocalChart(std::vector<FocalColumn> columns, QWidget* parent = nullptr);

    void setColumns(std::vector<FocalColumn> columns, const controls::Motion& motion);
    const std::vector<FocalColumn>& columns() const { return m_columns; }
    /// The bar of column `index` as drawn now; empty past the last column.
    QRectF barRect(std::size_t index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double labelHeight() const;
    double columnWidth() const;

    std::vector<FocalColumn> m_columns;
    std::vector<std::unique_ptr<controls::AnimatedValue>> m_heights;
};

} // namespace profile
