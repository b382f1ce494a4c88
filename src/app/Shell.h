#pragma once

#include "app/CrashReports.h"
#include "app/FolderArguments.h"
#include "core/AppInfo.h"
#include "library/FileManagerReveal.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <vector>

namespace browser {
class QuickPreview;
}
namespace canvas {
class Canvas;
}
namespace core {
class SettingsStore;
}
namespace exporting {
class Exporter;
}
namespace library {
class LibraryStore;
}

namespace app {

class EditorMenuCommands;
struct ShellActions;
class FeedbackMailer;
class MainWindow;
class QuitController;
class SafeExit;
class SettingsWindow;
class Updates;
class UsageSignalSender;

/// What the build and the system decide the shell offers: the information list's values (the
/// addresses of the Help menu and the welcome's note step) and the folder where the system keeps
/// crash reports ("Show Crash Reports" only when it exists).
struct ShellSetup {
    core::AppInfo info = core::AppInfo::shared();
    std::filesystem::path crashReportStore = kSystemCrashReports;
    /// How photos and folders are shown in the file manager, wherever the window offers it.
    library::RevealServices reveal = library::RevealServices::standard();
};

/// The application as started: the one library store and exporter of the process, the usage
/// signal sender, the quit controller, the main window and, on request, the settings window.
/// `launch()` shows the main window and runs the launch hook (a background update check when
/// automatic, then the "Vellomarine.launched" signal, which sends nothing without an endpoint).
///
/// Main thread only; made by `main()` after the QApplication, destroyed before it.
class Shell final : public QObject {
    Q_OBJECT
public:
    /// `settings` is the process's settings store (the sandbox's in the test sandbox); the
    /// library, the window, the editor and the exporter all keep their settings there.
    explicit Shell(core::SettingsStore& settings, ShellSetup setup = {}, QObject* parent = nullptr);
    ~Shell() override;

    void launch();
    /// This start's arguments, or another start's handed over: the main window comes to the
    /// front and, when folders were named, shows them as a user who opened a folder or photo from
    /// the file manager expects: what covers the grid (the editor, its edit saved; the quick
    /// preview; the profile page) closes, the folders join the library, the last one is shown and
    /// the photos named in it are selected.
    void takeHandOver(const app::OpenedPaths& opened);

    library::LibraryStore& library() { return *m_library; }
    exporting::Exporter& exporter() { return *m_exporter; }
    QuitController& quit() { return *m_quit; }
    /// The save on termination signals and at the end of the desktop session.
    SafeExit& safeExit() { return *m_safeExit; }
    MainWindow& window() { return *m_window; }
    UsageSignalSender& usage() { return *m_usage; }
    void showSettings();
    SettingsWindow* settingsWindow();
    browser::QuickPreview& quickPreview() { return *m_preview; }

private:
    void showAbout();
    void addFolder();
    void installEditor();
    void installQuickPreview();
    ShellActions makeActions(const ShellSetup& setup);

    core::SettingsStore& m_settings;
    const core::AppInfo m_info;
    std::unique_ptr<library::LibraryStore> m_library;
    std::shared_ptr<canvas::Canvas> m_canvas;
    std::unique_ptr<EditorMenuCommands> m_editorCommands;
    std::shared_ptr<UsageSignalSender> m_usage;
    std::unique_ptr<exporting::Exporter> m_exporter;
    std::unique_ptr<FeedbackMailer> m_mailer;
    QuitController* m_quit = nullptr;
    SafeExit* m_safeExit = nullptr;
    std::unique_ptr<MainWindow> m_window;
    QPointer<SettingsWindow> m_settingsWindow;
    std::unique_ptr<browser::QuickPreview> m_preview;
};

} // namespace app
