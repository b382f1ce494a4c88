#include "profile/IconKeyGrid.h"

#include "library/LibraryKeys.h"
#include "profile/AvatarPicker.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace profile {

namespace {

/// Arrows with Ctrl, Alt or Meta belong to the window's commands.
bool isPlain(const QKeyEvent& key)
{
    return (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
}

bool isMoveKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down
           || key == Qt::Key_Home || key == Qt::Key_End;
}

} // namespace

IconKeyGrid::IconKeyGrid(const QList<AvatarPicker*>& pickers, QObject* parent) : QObject(parent)
{
    IconCell* chosen = nullptr;
    for (const AvatarPicker* picker : pickers) {
        const QList<IconCell*>& cells = picker->cells();
        for (qsizetype start = 0; start < cells.size(); start += picker->columns())
            m_rows.emplace_back(cells.begin() + start, cells.begin() + std::min(start + picker->columns(), cells.size()));
        for (IconCell* cell : cells) {
            cell->installEventFilter(this);
            // The arrows are the grid's, not the popover's walk from row to row.
            cell->setProperty(library::kKeepsArrowKeysProperty, true);
            if (!chosen && cell->isChosen())
                chosen = cell;
        }
    }
    if (!m_rows.empty())
        makeCurrent(chosen ? chosen : m_rows.front().front());
}

bool IconKeyGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Only focus and key events reach a cell that is still whole: others come while a cell is
    // being destroyed, when it is no longer an `IconCell`.
    if (event->type() == QEvent::FocusIn) {
        auto* cell = static_cast<IconCell*>(watched);
        makeCurrent(cell);
        showEndOfScroll(*cell);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* cell = static_cast<IconCell*>(watched);
    auto& key = *static_cast<QKeyEvent*>(event);
    if (!isPlain(key) || !isMoveKey(key.key()))
        return false;
    // Taken also at an end, where nothing moves: the scroll area around must not scroll instead.
    if (IconCell* to = target(*cell, key.key()); to && to != cell)
        to->setFocus(Qt::OtherFocusReason);
    return true;
}

IconKeyGrid::Place IconKeyGrid::placeOf(const IconCell& cell) const
{
    for (int row = 0; row < int(m_rows.size()); ++row) {
        const auto found = std::ranges::find(m_rows[row], &cell);
        if (found != m_rows[row].end())
            return {row, int(found - m_rows[row].begin())};
    }
    return {0, 0};
}

IconCell* IconKeyGrid::target(const IconCell& from, int key) const
{
    const Place at = placeOf(from);
    const int lastRow = int(m_rows.size()) - 1;
    const auto cellAt = [this](int row, int column) {
        const auto& cells = m_rows[row];
        return cells[std::min(column, int(cells.size()) - 1)];
    };
    switch (key) {
    case Qt::Key_Home: return m_rows.front().front();
    case Qt::Key_End: return m_rows.back().back();
    case Qt::Key_Up: return cellAt(std::max(at.row - 1, 0), at.column);
    case Qt::Key_Down: return cellAt(std::min(at.row + 1, lastRow), at.column);
    case Qt::Key_Left:
        if (at.column > 0)
            return m_rows[at.row][at.column - 1];
        return at.row > 0 ? m_rows[at.row - 1].back() : m_rows[at.row][at.column];
    case Qt::Key_Right:
        if (at.column + 1 < int(m_rows[at.row].size()))
            return m_rows[at.row][at.column + 1];
        return at.row < lastRow ? m_rows[at.row + 1].front() : m_rows[at.row][at.column];
    default: return nullptr;
    }
}

void IconKeyGrid::showEndOfScroll(IconCell& cell) const
{
    const int row = placeOf(cell).row;
    const bool top = row == 0;
    if (!top && row != int(m_rows.size()) - 1)
        return;
    // Revealing the cell alone would leave the heading above the first row, or the margin
    // below the last, scrolled away: the grid's ends are the ends of what scrolls it.
    for (QWidget* around = cell.parentWidget(); around; around = around->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(around)) {
            QScrollBar& bar = *area->verticalScrollBar();
            bar.setValue(top ? bar.minimum() : bar.maximum());
        }
    }
}

void IconKeyGrid::makeCurrent(IconCell* cell)
{
    if (cell == m_current)
        return;
    // Only the current cell is a Tab stop; the others take the keys by a click or an arrow.
    if (m_current)
        m_current->setFocusPolicy(Qt::ClickFocus);
    m_current = cell;
    cell->setFocusPolicy(Qt::StrongFocus);
}

} // namespace profile
