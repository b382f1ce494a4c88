#pragma once

#include "editor_views/EditorActions.h"
#include "library/FileManagerReveal.h"

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QSplitter;
class QStackedWidget;

namespace browser {
class GridScreen;
}
namespace canvas {
class Canvas;
}
namespace controls {
class NoticePill;
}
namespace core {
class SettingsStore;
}
namespace editor {
class EditorStatus;
}
namespace exporting {
class Exporter;
}
namespace export_views {
class ExportOverlay;
class ExportStatus;
}
namespace editor_views {
class EditorScreen;
}
namespace library {
class LibraryStore;
}

namespace app {

class PlaceFade;
class Sidebar;
class SidebarSlide;

/// The main window's content: the sidebar beside the detail column, whose two places hold the
/// library grid and the editor screen, the notice pill at the bottom, and the window's title and
/// subtitle. The grid's "Add Folder…" runs the same action as the sidebar's. The editor screen
/// is built on the library's editor model the first time the editor is entered (the model is
/// made at the first opening) and kept from then on.
///
/// The notice pill and the export's pill lie on the window, over the view's bottom edge, in a
/// layer above every overlay of the window, those opening after them included.
///
/// It owns the hand-over between library and editor: entering the editor collapses the sidebar
/// one main-queue turn later and cross-fades to the editor on the turn after; leaving fades the
/// editor out over the grid at once and restores the sidebar on the next turn as "sidebarHidden"
/// asks, sliding it in when it was shown. "sidebarHidden" is written whenever the columns change
/// while the library is shown, never while editing.
///
/// Main thread only. Owned by the main window; reads the store only through its slices.
class RootView final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kSidebarHiddenKey = "sidebarHidden";

    RootView(library::LibraryStore& library, core::SettingsStore& settings, QWidget* parent = nullptr);
    ~RootView() override;

    bool columnsHidden() const { return m_columnsHidden; }
    /// Shows or hides the sidebar column without a slide (and persists it in the library).
    void setColumnsHidden(bool hidden);
    SidebarSlide& slide() { return *m_slide; }
    Sidebar& sidebar() { return *m_sidebar; }
    browser::GridScreen& grid() { return *m_grid; }
    controls::NoticePill& noticePill() { return *m_notice; }
    bool isEditing() const { return m_editing; }

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    /// The status of the editor's open photo (its pixel size), once an editor exists.
    void setEditorStatus(editor::EditorStatus* status);
    /// What the sidebar's and the empty grid's Add Folder buttons run.
    void setAddFolder(std::function<void()> addFolder) { m_addFolder = std::move(addFolder); }
    /// How the sidebar's "Show in File Manager" reaches the file manager; for tests.
    void setRevealServices(library::RevealServices services) { m_reveal = std::move(services); }
    /// Shows the export sheet over the window while the store holds an export request, and the
    /// export's progress and result under the notice pill. `exporter` must outlive the view.
    void showExports(exporting::Exporter& exporter);
    export_views::ExportOverlay* exportOverlay() const;
    export_views::ExportStatus* exportStatus() const { return m_exportStatus; }
    /// The canvas the editor model draws on, which the editor screen shows.
    void setEditorCanvas(std::shared_ptr<canvas::Canvas> canvas) { m_canvas = std::move(canvas); }
    /// What the editor's header runs of the application's commands.
    void setEditorActions(editor_views::EditorActions actions) { m_editorActions = std::move(actions); }
    /// Window widgets that fade with the editor's header while the photo is zoomed in.
    void setEditorHeaderExtras(std::vector<QPointer<QWidget>> widgets) { m_headerExtras = std::move(widgets); }
    /// The editor screen; null until the editor was first entered.
    editor_views::EditorScreen* editorScreen() const { return m_editorScreen; }
    /// The cross-fade between grid and editor.
    const PlaceFade& placeFade() const { return *m_fade; }
    /// Where the window's keys belong while no overlay holds them: the editor's canvas while the
    /// editor is shown, else the grid.
    QWidget* keyHome() const;

Q_SIGNALS:
    void titleChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void buildLayout();
    void revealFolder(const std::filesystem::path& folder) const;
    void placeNotice();
    void onRootStateChanged();
    void enterEditor();
    void buildEditorScreen();
    void leaveEditor();
    void refreshTitle();

    library::LibraryStore& m_library;
    core::SettingsStore& m_settings;
    QSplitter* m_split = nullptr;
    Sidebar* m_sidebar = nullptr;
    QStackedWidget* m_places = nullptr;
    browser::GridScreen* m_grid = nullptr;
    SidebarSlide* m_slide = nullptr;
    PlaceFade* m_fade = nullptr; ///< over the detail column while grid and editor cross-fade
    controls::NoticePill* m_notice = nullptr;
    QPointer<export_views::ExportOverlay> m_exportOverlay; ///< a child of the window, not of the view
    export_views::ExportStatus* m_exportStatus = nullptr;
    QPointer<editor::EditorStatus> m_status;
    std::shared_ptr<canvas::Canvas> m_canvas;
    editor_views::EditorActions m_editorActions;
    editor_views::EditorScreen* m_editorScreen = nullptr;
    std::vector<QPointer<QWidget>> m_headerExtras;
    std::function<void()> m_addFolder;
    library::RevealServices m_reveal = library::RevealServices::standard();
    bool m_columnsHidden = false;
    bool m_editing = false;
    bool m_leaving = false;
    std::uint64_t m_handOver = 0; ///< bumps on each hand-over so stale settle steps do nothing
    QString m_title;
    QString m_subtitle;
};

} // namespace app
