/*
 * Keeps a line edit and the store's search text equal in both directions, and takes the keyboard
 * focus when the store's focus counter changes. Typing leaves through textChanged and store
 * changes arrive through follow(). Both paths compare before they write, which ends the loop
 * between them.
 */
#include "browser/SearchTool.h"

#include "controls/PlainText.h"
#include "library/LibrarySlice.h"
#include "platform/MainQueue.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>

namespace browser {

SearchTool::SearchTool(library::LibraryStore& store, QWidget* parent)
    : QLineEdit(parent), m_store(store), m_focus(store.searchState().value().focus)
{
    setFixedSize(130, 24);
    setPlaceholderText(QStringLiteral("Search"));
    setClearButtonEnabled(true);
    // The clear button takes no focus; its key is Escape, which its tip names.
    if (auto* clearAction = findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction")))
        clearAction->setToolTip(
            tr("Clear Search (%1)").arg(QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText)));
    // Filled before textChanged is connected, so the starting text is not written back to the
    // store.
    setText(store.searchText());
    setToolTip(controls::plainToolTip(toolTipText()));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text != m_store.searchText())
            m_store.setSearchText(text);
    });
    connect(&store.searchState(), &library::LibrarySliceSignals::valueChanged, this, &SearchTool::follow);
}

QString SearchTool::toolTipText()
{
    const QString shortcut = QKeySequence(QKeySequence::Find).toString(QKeySequence::NativeText);
    return QStringLiteral("Search names and photo info: camera, lens, 35mm, f/1.8, iso 400, 1/250, 2024, March… (") +
           shortcut + u')';
}

void SearchTool::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !text().isEmpty()) {
        clear();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SearchTool::follow()
{
    const library::SearchState& state = m_store.searchState().value();
    // setText() moves the cursor to the end, so writing back equal text would disturb typing in
    // the middle.
    if (text() != state.text)
        setText(state.text);
    if (state.focus == m_focus)
        return;
    // Recorded before the focus is queued, so a later text change with the same counter does not
    // ask for it again.
    m_focus = state.focus;
    platform::mainQueue().async([self = QPointer<SearchTool>(this)] {
        if (self && self->window())
            self->setFocus(Qt::ShortcutFocusReason);
    });
}

} // namespace browser
