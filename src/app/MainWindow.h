#pragma once

#include <QMainWindow>

#include <functional>

class QLabel;
class QToolBar;

namespace core {
class SettingsStore;
}
namespace library {
class LibraryStore;
}

namespace app {

class MenuCommands;
class QuitController;
class RootView;
class Updates;
struct ShellActions;

/// The one main window ("main", never smaller than 960 × 620): the root view, the menu bar, the
/// toolbar with the sidebar toggle, the subtitle, the grid's tools (thumbnail size, sort, filter),
/// copy, paste, export and the search field, and the title. Linux windows have no subtitle line,
/// so the subtitle (the grid's photo count) leads the toolbar. The grid's tools and the search
/// field ("grid-tools", "search") are hidden while the editor is shown.
/// Closing it is a quit request like any other.
///
/// Its first appearance (once per process) runs the script guard, then plays the launch intro
/// (not in the test sandbox); after it the welcome, when the profile was never asked for, and
/// the drive check 0.45 s after the welcome ends, or the drive check at once. Main thread only.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(library::LibraryStore& library, core::SettingsStore& settings, Updates& updates,
               QuitController& quit, ShellActions actions, QWidget* parent = nullptr);
    ~MainWindow() override;

    RootView& root() { return *m_root; }
    MenuCommands& commands() { return *m_commands; }
    QToolBar& toolbar() { return *m_toolbar; }
    bool hasAppeared() const { return m_appeared; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildToolbar();
    void showTitle();
    void firstAppearance();

    library::LibraryStore& m_library;
    QuitController& m_quit;
    RootView* m_root = nullptr;
    MenuCommands* m_commands = nullptr;
    QToolBar* m_toolbar = nullptr;
    QLabel* m_subtitle = nullptr;
    bool m_appeared = false;
};

/// The tooltip of a command: its title and the shortcut in the system's own notation,
/// "Copy Adjustments (Ctrl+Shift+C)".
QString tooltipWithShortcut(const QString& title, const QKeySequence& shortcut);

} // namespace app
