/*
 * Builds the menus into the given bar and keeps them in step with the library. The constructor
 * first creates the items, which are filed under their titles, and then applies the store's
 * command state, because that pass looks the items up and uses most of them without a null check.
 * A click goes to a shell action, the store or the editor's commands. The click handlers leave
 * enabled states alone: these follow when the command state, the updater's readiness or, for Undo
 * and Redo, the keyboard focus changes.
 */
#include "app/MenuCommands.h"

#include "app/Updates.h"
#include "library/LibrarySlice.h"
#include "library/LibraryStates.h"
#include "library/LibraryStore.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace app {

namespace {

// The position in the list is the enum value: a click on "File Name" passes 3, which is cast to
// SortKey, and apply() checks the item at the key's value. Keep titles and enumerators in the same
// order; the same holds for the appearance titles.
const QStringList kSortKeyTitles = {QStringLiteral("Date Taken"), QStringLiteral("Date Modified"),
                                    QStringLiteral("Date Created"), QStringLiteral("File Name"),
                                    QStringLiteral("File Size")};
const QStringList kAppearanceTitles = {QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")};

// With no focused widget the casts yield null, so the answer is false. Subclasses of the three
// text widgets count as text too.
bool focusIsText()
{
    QWidget* focus = QApplication::focusWidget();
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus);
}

// Lets an item stay in its menu when the shell left its action empty; calling an empty
// std::function would throw.
void run(const std::function<void()>& action)
{
    if (action)
        action();
}

} // namespace

// The first title is the ascending one; apply() relies on that order. All keys but name and size
// take the date wording.
std::pair<QString, QString> sortDirectionTitles(core::SortKey key)
{
    switch (key) {
    case core::SortKey::name:
        return {QStringLiteral("A to Z"), QStringLiteral("Z to A")};
    case core::SortKey::size:
        return {QStringLiteral("Smallest First"), QStringLiteral("Largest First")};
    default:
        return {QStringLiteral("Oldest First"), QStringLiteral("Newest First")};
    }
}

MenuCommands::MenuCommands(library::LibraryStore& library, Updates& updates, ShellActions actions, QMenuBar& bar,
                           QObject* parent)
    : QObject(parent)
    , m_library(library)
    , m_updates(updates)
    , m_actions(std::move(actions))
{
    buildFile(bar);
    buildEdit(bar);
    buildView(bar);
    buildAdjustments(bar);
    buildHelp(bar);
    auto& slice = m_library.commandState();
    connect(&slice, &library::LibrarySliceSignals::valueChanged, this, [this, &slice] { apply(slice.value()); });
    // Whether a check can run is not part of the command state, so it needs a trigger of its own.
    connect(&m_updates, &Updates::canCheckChanged, this, [this] { apply(m_library.commandState().value()); });
    // What Undo and Redo act on follows the focus: a text field's typing or the photos.
    connect(qApp, &QApplication::focusChanged, this, [this] { applyHistory(m_library.commandState().value()); });
    // The signals report changes only; this sets the state the menus start with.
    apply(slice.value());
}

// The callable must not be empty, as it is called unchecked; optional shell actions are tested
// beforehand or wrapped in run(). Titles must be unique across the menus, since a second insert
// under the same title would replace the first in the lookup.
QAction* MenuCommands::add(QMenu& menu, const QString& title, const QKeySequence& shortcut, std::function<void()> run)
{
    QAction* action = menu.addAction(title);
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    m_byTitle.insert(title, action);
    return action;
}

QAction* MenuCommands::action(const QString& title) const { return m_byTitle.value(title); }

// True only with an editor object present, so requestExport() can dereference it. It says nothing
// of m_editor, which is set separately and has to be checked as well.
bool MenuCommands::editorShown() const { return m_library.isEditing() && m_library.editor() != nullptr; }

// The slot is found by name at run time, so it must be a slot or invokable method of the focused
// widget. On a widget without it the call fails and nothing else happens.
void MenuCommands::sendToFocus(const char* slot)
{
    if (QWidget* focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, slot);
}

void MenuCommands::buildFile(QMenuBar& bar)
{
    QMenu& menu = *bar.addMenu(tr("&File"));
    add(menu, tr("Add Folder…"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { run(m_actions.addFolder); });
    add(menu, tr("Export…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), [this] { requestExport(); });
    menu.addSeparator();
    add(menu, tr("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { run(m_actions.quit); });
}

void MenuCommands::buildEdit(QMenuBar& bar)
{
    QMenu& menu = *bar.addMenu(tr("&Edit"));
    // Typing has its own history; the editor keeps one per photo; the grid has the way back
    // from its last Revert to Original or Paste Adjustments.
    auto history = [this](const char* slot, bool undo) {
        // Text focus is tested first, so typing in a field is undone even while the editor is
        // shown.
        if (focusIsText())
            sendToFocus(slot);
        else if (editorShown()) {
            // An editor without commands ends here; falling through would change the grid's
            // history behind it.
            if (m_editor)
                undo ? m_editor->undo() : m_editor->redo();
        } else
            undo ? m_library.undoEditBatch() : m_library.redoEditBatch();
    };
    add(menu, tr("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), [history] { history("undo", true); });
    add(menu, tr("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [history] { history("redo", false); });
    menu.addSeparator();
    add(menu, tr("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), [this] { sendToFocus("cut"); });
    add(menu, tr("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] { sendToFocus("copy"); });
    add(menu, tr("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] { sendToFocus("paste"); });
    add(menu, tr("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A), [this] {
        if (focusIsText())
            sendToFocus("selectAll");
        else if (!editorShown())
            m_library.selectAll();
    });
    add(menu, tr("Deselect All"), QKeySequence(Qt::CTRL | Qt::Key_D), [this] { deselectAll(); });
    menu.addSeparator();
    add(menu, tr("Search Photos"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        if (!editorShown())
            m_library.focusSearch();
    });
    menu.addSeparator();
    add(menu, tr("Preferences…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { run(m_actions.showSettings); });
}

// Fills the group pointer handed in by reference. The actions stay out of the title lookup and are
// reached through their group by index. A QActionGroup is exclusive by default, so checking one
// choice unchecks the previous one.
void MenuCommands::addChoices(QMenu& menu, QActionGroup*& group, const QStringList& titles,
                              std::function<void(int)> choose)
{
    group = new QActionGroup(this);
    for (int i = 0; i < titles.size(); ++i) {
        QAction* choice = menu.addAction(titles[i]);
        choice->setCheckable(true);
        group->addAction(choice);
        connect(choice, &QAction::triggered, this, [choose, i] { choose(i); });
    }
}

void MenuCommands::buildView(QMenuBar& bar)
{
    QMenu& menu = *bar.addMenu(tr("&View"));
    addChoices(*menu.addMenu(tr("Appearance")), m_appearance, kAppearanceTitles,
               [this](int i) { m_library.setAppearance(static_cast<library::AppearanceMode>(i)); });
    // Qt flips the check mark itself on a click; the handler flips the store's value, and apply()
    // then sets the mark from the state.
    QAction* bar_ = add(menu, tr("Show Photo Bar"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
                        [this] { m_library.setShowsFilmstrip(!m_library.showsFilmstrip()); });
    bar_->setCheckable(true);
    // Changing the key keeps the direction, and changing the direction below keeps the key, as the
    // store takes both as one value.
    addChoices(*menu.addMenu(tr("Sort By")), m_sortKey, kSortKeyTitles, [this](int i) {
        m_library.setSortOrder({static_cast<core::SortKey>(i), m_library.sortOrder().ascending});
    });
    // The titles depend on the sort key, so they start empty and apply() fills them in. Index 0 is
    // ascending, here and there.
    addChoices(*menu.addMenu(tr("Sort Order")), m_sortDirection, {QString(), QString()}, [this](int i) {
        m_library.setSortOrder({m_library.sortOrder().key, i == 0});
    });
    menu.addSeparator();
}

void MenuCommands::buildAdjustments(QMenuBar& bar)
{
    QMenu& menu = *bar.addMenu(tr("&Adjustments"));
    add(menu, tr("Copy Adjustments"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { copyAdjustments(); });
    add(menu, tr("Paste Adjustments"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
        [this] { m_library.pasteToTargets(); });
    menu.addSeparator();
    add(menu, tr("Get Info"), QKeySequence(Qt::CTRL | Qt::Key_I), [this] { getInfo(); });
    add(menu, tr("Show/Hide Clipping"), QKeySequence(Qt::Key_J), [this] {
        if (editorShown() && m_editor)
            m_editor->toggleClipping();
    });
    add(menu, tr("Colour Assessment"), QKeySequence(Qt::CTRL | Qt::Key_B), [this] {
        if (editorShown() && m_editor)
            m_editor->toggleAssessment();
    });
    // Only the paths are handed over, collected at the moment of the click.
    add(menu, tr("Revert to Original"), QKeySequence(), [this] {
        std::vector<library::Path> targets;
        for (const auto& photo : m_library.targetPhotos())
            targets.push_back(photo.url);
        m_library.revertToOriginal(targets);
    });
    menu.addSeparator();
    add(menu, tr("Move to Trash…"), QKeySequence(Qt::Key_Delete),
        [this] { m_library.confirmTrash(m_library.targetPhotos()); });
}

void MenuCommands::buildHelp(QMenuBar& bar)
{
    QMenu& menu = *bar.addMenu(tr("&Help"));
    // These four are passed to add() directly, hence the test for an empty function; an absent one
    // leaves no item.
    if (m_actions.openWebsite)
        add(menu, tr("Vellomarine Website"), QKeySequence(), m_actions.openWebsite);
    if (m_actions.sendFeedback)
        add(menu, tr("Send Feedback or an Idea…"), QKeySequence(), m_actions.sendFeedback);
    if (m_actions.reportProblem)
        add(menu, tr("Report a Problem…"), QKeySequence(), m_actions.reportProblem);
    if (m_actions.showCrashReports)
        add(menu, tr("Show Crash Reports"), QKeySequence(), m_actions.showCrashReports);
    if (!menu.isEmpty())
        menu.addSeparator();
    add(menu, tr("Your Profile…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), [this] { run(m_actions.showProfile); });
    if (m_updates.hasUpdater())
        add(menu, tr("Check for Updates…"), QKeySequence(), [this] { m_updates.checkForUpdates(); });
    add(menu, tr("About Vellomarine"), QKeySequence(), [this] { run(m_actions.showAbout); });
}

// Must run after all menus are built. It can set check marks freely: setChecked() does not emit
// triggered(), which the handlers listen to, so nothing is written back to the store.
void MenuCommands::apply(const library::CommandState& state)
{
    action(tr("Search Photos"))->setEnabled(!state.hasEditor);
    action(tr("Copy Adjustments"))->setEnabled(state.canCopy);
    action(tr("Paste Adjustments"))->setEnabled(state.canPaste);
    action(tr("Get Info"))->setEnabled(state.hasEditor || state.hasSelection);
    action(tr("Show/Hide Clipping"))->setEnabled(state.hasEditor);
    action(tr("Colour Assessment"))->setEnabled(state.hasEditor);
    action(tr("Revert to Original"))->setEnabled(state.hasEditor || state.hasSelection);
    action(tr("Move to Trash…"))->setEnabled(state.canTrash);
    applyHistory(state);
    // The one lookup that may be null: the item exists only if there was an updater when the menu
    // was built.
    if (QAction* check = action(tr("Check for Updates…")))
        check->setEnabled(m_updates.canCheck());
    action(tr("Show Photo Bar"))->setChecked(state.showsFilmstrip);
    m_appearance->actions().at(static_cast<int>(state.appearance))->setChecked(true);
    m_sortKey->actions().at(static_cast<int>(state.sortOrder.key))->setChecked(true);
    const auto [ascending, descending] = sortDirectionTitles(state.sortOrder.key);
    m_sortDirection->actions().at(0)->setText(ascending);
    m_sortDirection->actions().at(1)->setText(descending);
    m_sortDirection->actions().at(state.sortOrder.ascending ? 0 : 1)->setChecked(true);
}

// Separate from apply() because a focus change alone alters the result. The lookup uses the plain
// title, which stays the key even while the visible text carries a command name. Without a history
// of its own or a command, the item is disabled and shows the plain title.
void MenuCommands::applyHistory(const library::CommandState& state)
{
    const bool ownHistory = focusIsText() || state.hasEditor;
    const auto show = [&](const QString& title, const std::optional<QString>& command) {
        QAction* item = action(title);
        item->setEnabled(ownHistory || command.has_value());
        item->setText(!ownHistory && command ? title + QLatin1Char(' ') + *command : title);
    };
    show(tr("Undo"), state.undoCommand);
    show(tr("Redo"), state.redoCommand);
}

void MenuCommands::deselectAll()
{
    m_library.select({});
    m_library.setAnchor(std::nullopt);
}

void MenuCommands::requestExport()
{
    // Saved before the targets are gathered and the request is set, so that the edit on screen is
    // stored by then.
    if (editorShown())
        m_library.editor()->saveEdit();
    auto targets = m_library.targetPhotos();
    if (!targets.empty())
        m_library.setExportRequest(std::move(targets));
}

// With the editor shown the grid's selection is not consulted, even if no editor commands are set.
void MenuCommands::getInfo()
{
    if (editorShown()) {
        if (m_editor)
            m_editor->showPhotoInfo();
        return;
    }
    const auto targets = m_library.targetPhotos();
    if (targets.empty())
        return;
    // The anchor when it is selected, else the first selected photo in visible order.
    const auto& anchor = m_library.anchor();
    // With targets A, B, C and anchor B, B is shown; with an anchor outside the targets, or none,
    // the loop finds nothing and A is shown.
    for (const auto& photo : targets) {
        if (anchor && photo.url == *anchor) {
            m_library.requestInfo(photo);
            return;
        }
    }
    m_library.requestInfo(targets.front());
}

void MenuCommands::copyAdjustments() { m_library.copyAdjustmentsCommand(); }

} // namespace app
