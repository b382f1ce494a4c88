#pragma once

#include <QStringList>
#include <QWidget>

#include <array>

namespace profile {

/// A row of three equal cells, each a value in large figures over its small label, on a faint
/// rounded fill; the cells share the row's width 10 pt apart. A value too long for its cell
/// shrinks, then is elided. Main thread only.
class SettingCells : public QWidget {
public:
    struct Cell {
        QString value;
        QString label;
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    explicit SettingCells(QWidget* parent = nullptr);

    void setCells(const std::array<Cell, 3>& cells);
    const std::array<Cell, 3>& cells() const { return m_cells; }
    /// Where cell `index` (0 … 2) sits in the widget.
    QRectF cellRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont valueFont() const;
    QFont labelFont() const;
    int cellHeight() const;

    std::array<Cell, 3> m_cells;
};

} // namespace profile
