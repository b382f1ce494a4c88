#pragma once

#include <QPainterPath>
#include <QRectF>
#include <Qt>

#include <algorithm>
#include <vector>

class QKeyEvent;
class QMenu;
class QWidget;

namespace controls {

// What every list that is one keyboard stop shares, as a platform list is one stop: Tab reaches
// the list once, not each row, and its keys move between the rows. Main thread only.

/// Whether `event` asks for the menu of the row the keys are on: the Menu key, or Shift+F10.
bool isMenuKey(const QKeyEvent& event);

/// Whether `event` may move a list's current row: keys with Ctrl, Alt or Meta belong to the
/// window's commands; Shift has nothing to extend in a list of one choice.
bool movesInList(const QKeyEvent& event);

/// The row of `rows` that `key` (Up, Down, Home or End) takes the keys to from `from`: the
/// previous or next row (the ends do not wrap), the first or the last; with no row current, Down
/// and Home start at the top, Up and End at the bottom. Null for any other key or no rows.
template <typename Row>
Row* keyListTarget(const std::vector<Row*>& rows, Row* from, int key);

/// The ring of a list that holds the keys: round `row` (the current row, in the list's
/// coordinates), its whole pen inside the row and half a pen clear of its edge, so that it
/// touches neither the row's content nor the rows beside it; round the whole `list` while no row
/// is current.
QPainterPath keyListRing(const QRectF& row, const QRectF& list);

/// Opens `menu` as the keys open a row's menu: hanging below `row`, its first item current.
void popUpFromKeys(QMenu& menu, const QWidget& row);

/// Scrolls every scroll area around `widget` so that `rect` (in `widget`'s coordinates) shows,
/// with a margin of 8 pt.
void revealInScrollAreas(QWidget& widget, const QRect& rect);

template <typename Row>
Row* keyListTarget(const std::vector<Row*>& rows, Row* from, int key)
{
    if (rows.empty())
        return nullptr;
    const auto at = std::ranges::find(rows, from);
    const bool current = from && at != rows.end();
    switch (key) {
    case Qt::Key_Home:
        return rows.front();
    case Qt::Key_End:
        return rows.back();
    case Qt::Key_Down:
        return !current ? rows.front() : at + 1 == rows.end() ? from : *(at + 1);
    case Qt::Key_Up:
        return !current ? rows.back() : at == rows.begin() ? from : *(at - 1);
    default:
        return nullptr;
    }
}

} // namespace controls
