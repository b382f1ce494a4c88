#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <vector>

namespace profile {

class AvatarPicker;
class IconCell;

/// Makes the cells of one or more pickers one grid for the keys, as a platform icon view is: Tab
/// reaches the grid once, on its current cell (the chosen icon's at first, else the first cell),
/// and the arrows move the current cell and the keys with it: Left and Right to the previous and
/// next cell in reading order, Up and Down to the same column of the row above or below (the
/// rows of every picker in turn, the nearest cell of a shorter row), Home and End to the first
/// and last cell; the ends do not wrap. A cell of the first or last row taking the keys scrolls
/// what scrolls the grid to that end. Space and Return on a cell choose it as a click does
/// (the application's key rule for buttons). A cell that takes the keys otherwise (a click)
/// becomes the current one.
///
/// Main thread only; owned by the widget holding the pickers, which must outlive none of them.
class IconKeyGrid final : public QObject {
public:
    IconKeyGrid(const QList<AvatarPicker*>& pickers, QObject* parent);

    /// The cell Tab reaches; null for a grid without cells.
    IconCell* current() const { return m_current; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Place {
        int row;
        int column;
    };

    /// The cell `key` moves to from `from`; null for a key that moves nothing.
    IconCell* target(const IconCell& from, int key) const;
    Place placeOf(const IconCell& cell) const;
    void makeCurrent(IconCell* cell);
    void showEndOfScroll(IconCell& cell) const;

    std::vector<std::vector<IconCell*>> m_rows;
    QPointer<IconCell> m_current;
};

} // namespace profile
