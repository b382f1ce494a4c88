#include "app/SidebarList.h"

#include "app/SidebarRow.h"
#include "controls/Points.h"
#include "library/LibraryKeys.h"

#include <QAccessibleActionInterface>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QScrollArea>

#include <algorithm>

namespace app {

namespace {

constexpr double kHighlightCornerPoints = 6;

bool isMenuKey(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Menu
           || (event.key() == Qt::Key_F10 && (event.modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier);
}

/// Arrows with Ctrl, Alt or Meta belong to the window's commands; Shift has nothing to extend
/// in a list of one choice.
bool movesHighlight(const QKeyEvent& event)
{
    return (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
}

} // namespace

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

SidebarRow* SidebarList::targetOf(int key) const
{
    if (m_choices.empty())
        return nullptr;
    SidebarRow* const from = current();
    const auto at = std::ranges::find(m_choices, from);
    switch (key) {
    case Qt::Key_Home:
        return m_choices.front();
    case Qt::Key_End:
        return m_choices.back();
    case Qt::Key_Down:
        return !from ? m_choices.front() : at + 1 == m_choices.end() ? from : *(at + 1);
    case Qt::Key_Up:
        return !from ? m_choices.back() : at == m_choices.begin() ? from : *(at - 1);
    default:
        return nullptr;
    }
}

void SidebarList::keyPressEvent(QKeyEvent* event)
{
    if (isMenuKey(*event)) {
        requestMenu();
        return;
    }
    SidebarRow* const target = movesHighlight(*event) ? targetOf(event->key()) : nullptr;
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
    for (QWidget* around = parentWidget(); around; around = around->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(around);
        if (area && area->widget() && area->widget()->isAncestorOf(this)) {
            area->ensureWidgetVisible(this, 0, qRound(controls::points(8)));
            return;
        }
    }
}

QVariant SidebarList::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query != Qt::ImCursorRectangle)
        return ChoiceGroup::inputMethodQuery(query);
    const SidebarRow* row = current();
    return row ? row->geometry() : rect();
}

QColor SidebarList::focusRingFill() const
{
    return highlightRect().isEmpty() ? QColor() : controls::accent().resolve(this);
}

QPainterPath SidebarList::focusRingOutline() const
{
    // The whole pen inside the highlight, half a pen clear of its edge: the line boxes of the
    // rows above and below (a header's descenders among them) end right at that edge.
    const double inset = controls::points(1.5);
    const QRectF highlight = highlightRect();
    const QRectF around = highlight.isEmpty() ? QRectF(rect()) : highlight;
    return controls::roundedOutline(around.adjusted(inset, inset, -inset, -inset),
                                    controls::points(kHighlightCornerPoints) - inset);
}

} // namespace app
