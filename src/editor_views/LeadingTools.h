#pragma once

#include "editor_views/EditorActions.h"

#include <QWidget>

namespace controls {
class ToolbarQuietButton;
}
namespace editor {
class EditorModel;
}
namespace library {
class LibraryStore;
}

namespace editor_views {

class ShowOriginalButton;

/// The leading group of the editor's header: back to the library, hold to compare and the photo
/// information button (disabled while no photo is open). The header fade hides all of it while
/// the photo is zoomed in.
///
/// Main thread only; the editor model and the library outlive it.
class LeadingTools final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kToolSize = 26;

    LeadingTools(editor::EditorModel& editor, library::LibraryStore& library, EditorActions actions,
                 QWidget* parent = nullptr);

    controls::ToolbarQuietButton& backButton() { return *m_back; }
    ShowOriginalButton& holdButton() { return *m_hold; }
    controls::ToolbarQuietButton& infoButton() { return *m_info; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onPhotoChanged();
    /// The back button names the keys that go back from where the editor stands.
    void onModeChanged();

    editor::EditorModel& m_editor;
    controls::ToolbarQuietButton* m_back = nullptr;
    ShowOriginalButton* m_hold = nullptr;
    controls::ToolbarQuietButton* m_info = nullptr;
    bool m_infoClickClosedPopover = false; ///< the info button's press just closed the popover
};

} // namespace editor_views
