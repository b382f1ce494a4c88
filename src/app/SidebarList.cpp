#include "app/SidebarList.h"

#include "app/SidebarRow.h"
#include "controls/KeyList.h"
#include "library/LibraryKeys.h"

#include <QAccessibleActionInterface>
#include <QContextMenuEvent>
#include <QKeyEvent>

#include <algorithm>

namespace app {

SidebarList::SidebarList(QWidget* parent) : ChoiceGroup(&controls::accent(), parent)
{
    setFocusPolicy(Qt::TabFocus);
    setProperty(library::kChoosesScopeProperty, true);
}

void SidebarList::add(SidebarRow* row)
{
    addRow(row);
    if (!row->isHeader())
        m_choices.push_back(row);
}

SidebarRow* SidebarList::current() const
{
    const auto found = std::ranges::find_if(m_choices, [](const SidebarRow* row) { return row->isSelected(); });
    return found == m_choices.end() ? nullptr : *found;
}

void SidebarList::keyPressEvent(QKeyEvent* event)
{
    if (controls::isMenuKey(*event)) {
        requestMenu();
        return;
    }
    SidebarRow* const target = controls::movesInList(*event) ? controls::keyListTarget(m_choices, current(), event->key())
                                                             : nullptr;
    if (!target) {
        ChoiceGroup::keyPressEvent(event);
        return;
    }
    // Taken also at an end, where nothing moves: the scroll area around must not scroll instead.
    if (target != current())
        choose(target);
    event->accept();
}

void SidebarList::contextMenuEvent(QContextMenuEvent* event)
{
    // The desktop's own Menu key arrives as a keyboard context-menu request; a right click is
    // the row's own.
    if (event->reason() != QContextMenuEvent::Keyboard) {
        event->ignore();
        return;
    }
    requestMenu();
}

void SidebarList::choose(SidebarRow* row)
{
    // As a click does: the row's own action, without the press look.
    row->doAccessibleAction(QAccessibleActionInterface::pressAction());
    revealCurrent();
}

void SidebarList::requestMenu()
{
    if (SidebarRow* row = current())
        Q_EMIT menuRequested(row);
}

void SidebarList::revealCurrent()
{
    if (const SidebarRow* row = current())
        controls::revealInScrollAreas(*this, row->geometry());
}

QVariant SidebarList::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query != Qt::ImCursorRectangle)
        return ChoiceGroup::inputMethodQuery(query);
    const SidebarRow* row = current();
    return row ? row->geometry() : rect();
}

QPainterPath SidebarList::focusRingOutline() const
{
    return controls::keyListRing(highlightRect(), rect());
}

} // namespace app
