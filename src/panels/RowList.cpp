#include "panels/RowList.h"

#include "controls/KeyList.h"
#include "panels/ListRow.h"

#include <QAccessibleActionInterface>
#include <QContextMenuEvent>
#include <QKeyEvent>

#include <algorithm>

namespace panels {

RowList::RowList(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

void RowList::setRows(std::vector<ListRow*> rows)
{
    m_rows = std::move(rows);
    if (const auto chosen = std::ranges::find_if(m_rows, &ListRow::isSelected); chosen != m_rows.end())
        m_last = *chosen;
    offerButtons();
    update();
}

ListRow* RowList::current() const
{
    if (const auto chosen = std::ranges::find_if(m_rows, &ListRow::isSelected); chosen != m_rows.end())
        return *chosen;
    if (m_last && std::ranges::find(m_rows, m_last.data()) != m_rows.end())
        return m_last;
    return nullptr;
}

void RowList::offerButtons()
{
    const ListRow* on = current();
    for (ListRow* row : m_rows)
        row->setButtonsTakeKeys(row == on);
}

void RowList::keyPressEvent(QKeyEvent* event)
{
    if (controls::isMenuKey(*event)) {
        openMenu();
        return;
    }
    ListRow* const target = controls::movesInList(*event) ? controls::keyListTarget(m_rows, current(), event->key())
                                                          : nullptr;
    if (!target) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Taken also at an end, where nothing moves: the scroll area around must not scroll instead.
    moveTo(target);
    event->accept();
}

void RowList::contextMenuEvent(QContextMenuEvent* event)
{
    // The desktop's own Menu key arrives as a keyboard context-menu request; a right click is
    // the row's own.
    if (event->reason() != QContextMenuEvent::Keyboard) {
        event->ignore();
        return;
    }
    openMenu();
}

void RowList::moveTo(ListRow* row)
{
    m_last = row;
    // A click on a chosen row unchooses it; an arrow never does.
    if (!row->isSelected())
        row->click();
    // The click may have made the rows anew; the list hears of it through `setRows`.
    offerButtons();
    update();
    if (const QRectF rect = currentRect(); !rect.isEmpty())
        controls::revealInScrollAreas(*this, rect.toAlignedRect());
}

void RowList::openMenu()
{
    if (ListRow* row = current())
        controls::popUpFromKeys(*row->prepareContextMenu(), *row);
}

QRectF RowList::currentRect() const
{
    const ListRow* row = current();
    if (!row)
        return {};
    return QRectF(row->mapTo(this, QPoint(0, 0)), row->size());
}

QPainterPath RowList::focusRingOutline() const
{
    return controls::keyListRing(currentRect(), rect());
}

QVariant RowList::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query != Qt::ImCursorRectangle)
        return QWidget::inputMethodQuery(query);
    const QRectF row = currentRect();
    return row.isEmpty() ? rect() : row.toAlignedRect();
}

QStringList RowList::accessibleActionNames() const
{
    // Space and Return act on the current row; with none they do nothing, and so leave no key
    // to the window's commands behind the list.
    if (m_rows.empty())
        return {};
    return {QAccessibleActionInterface::pressAction()};
}

void RowList::doAccessibleAction(const QString& name)
{
    if (name != QAccessibleActionInterface::pressAction())
        return;
    ListRow* row = current();
    if (!row)
        return;
    m_last = row;
    row->click();
    offerButtons();
    update();
}

} // namespace panels
