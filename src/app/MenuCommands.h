#pragma once

#include "core/SortOrder.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;

namespace library {
class LibraryStore;
struct CommandState;
}

namespace app {

class Updates;

/// What the Edit and Adjustments menus ask of the editor while it is shown. The editor screen
/// provides it; until then the shell has none and those items do nothing.
class EditorCommands {
public:
    virtual ~EditorCommands() = default;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual void toggleClipping() = 0;
    virtual void toggleAssessment() = 0;
    virtual void showPhotoInfo() = 0;
};

/// The shell's own actions that the menus reach; each may be empty (the item then does nothing).
struct ShellActions {
    std::function<void()> addFolder;
    std::function<void()> showSettings;
    std::function<void()> showProfile;
    std::function<void()> showAbout;
    std::function<void()> openWebsite;   ///< empty: no "Vellomarine Website" item
    std::function<void()> sendFeedback;  ///< empty: no "Send Feedback or an Idea…" item
    std::function<void()> reportProblem; ///< empty: no "Report a Problem…" item
    std::function<void()> showCrashReports; ///< empty: no "Show Crash Reports" item
    std::function<void()> quit;
};

/// Every menu command of the main window with its title, its shortcut and, for the items that
/// depend on the library, its enabled state from the store's command state, re-applied whenever
/// that slice changes. Linux places: Preferences… in Edit; About, the profile and updates in Help.
/// Disabled items stay visible. The pasteboard items go to the focused widget, never to photos.
///
/// Main thread only. Owned by the main window; holds the store, which outlives it.
class MenuCommands final : public QObject {
    Q_OBJECT
public:
    MenuCommands(library::LibraryStore& library, Updates& updates, ShellActions actions, QMenuBar& bar,
                 QObject* parent = nullptr);

    void setEditorCommands(EditorCommands* editor) { m_editor = editor; }
    /// The action titled `title` (the menus' own text, ellipsis included), or null.
    QAction* action(const QString& title) const;
    /// Re-reads enabled states, checks and the sort order titles.
    void apply(const library::CommandState& state);
    /// Undo and Redo: enabled for a text field's or the editor's own history, else only with a
    /// step of the grid's history, whose command they then name ("Undo Paste Adjustments").
    void applyHistory(const library::CommandState& state);

    // Commands the store has no single operation for.
    void deselectAll();
    void requestExport();
    void getInfo();
    void copyAdjustments();

private:
    QAction* add(QMenu& menu, const QString& title, const QKeySequence& shortcut, std::function<void()> run);
    void buildFile(QMenuBar& bar);
    void buildEdit(QMenuBar& bar);
    void buildView(QMenuBar& bar);
    void buildAdjustments(QMenuBar& bar);
    void buildHelp(QMenuBar& bar);
    void addChoices(QMenu& menu, QActionGroup*& group, const QStringList& titles, std::function<void(int)> choose);
    bool editorShown() const;
    void sendToFocus(const char* slot);

    library::LibraryStore& m_library;
    Updates& m_updates;
    ShellActions m_actions;
    EditorCommands* m_editor = nullptr;
    QHash<QString, QAction*> m_byTitle;
    QActionGroup* m_appearance = nullptr;
    QActionGroup* m_sortKey = nullptr;
    QActionGroup* m_sortDirection = nullptr;
};

/// "A to Z" / "Z to A", "Smallest First" / "Largest First", else "Oldest First" / "Newest First".
std::pair<QString, QString> sortDirectionTitles(core::SortKey key);

} // namespace app
