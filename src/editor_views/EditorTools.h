#pragma once

#include "editor_views/EditorActions.h"
#include "editor_views/OpacityFade.h"

#include <QWidget>

#include <filesystem>
#include <memory>

namespace controls {
class CopyToolbarButton;
class ExportToolbarButton;
class FillingHeart;
class FlatButton;
class PasteToolbarButton;
class ToolbarQuietButton;
}
namespace editor {
class EditorModel;
}
namespace library {
class LibraryStore;
}

namespace editor_views {

class ToolIconButton;

/// The editor's tools row, the one part of the header that stays while the photo is zoomed:
/// crop, masks, favourite, copy and paste adjustments, export and, while masking, "Done". It is
/// exactly 272 × 30 pt and clips what does not fit.
///
/// "Done" fades in and out with mask mode (0.32 s, or 0.12 s with reduce-motion).
///
/// The crop and mask toggles follow the status and are disabled until the photo's size is
/// known; copy and paste follow the library's command state; favourite and export are always
/// enabled.
///
/// Main thread only; the editor model and the library outlive it.
class EditorTools final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kWidth = 272;
    static constexpr double kHeight = 30;
    static constexpr double kSpacing = 10;

    EditorTools(editor::EditorModel& editor, library::LibraryStore& library, EditorActions actions,
                QWidget* parent = nullptr);

    ToolIconButton& cropButton() { return *m_crop; }
    ToolIconButton& maskButton() { return *m_mask; }
    controls::ToolbarQuietButton& favoriteButton() { return *m_favorite; }
    controls::CopyToolbarButton& copyButton() { return *m_copy; }
    controls::PasteToolbarButton& pasteButton() { return *m_paste; }
    controls::ExportToolbarButton& exportButton() { return *m_export; }
    controls::FlatButton& doneButton() { return *m_done; }

private:
    void buildLayout();
    void connectModels();
    void onStatusChanged();
    void onCommandsChanged();
    void onFavoriteChanged();
    void toggleFavorite();
    void finishMasking();

    editor::EditorModel& m_editor;
    library::LibraryStore& m_library;
    EditorActions m_actions;
    ToolIconButton* m_crop = nullptr;
    ToolIconButton* m_mask = nullptr;
    controls::ToolbarQuietButton* m_favorite = nullptr;
    controls::FillingHeart* m_heart = nullptr;
    controls::CopyToolbarButton* m_copy = nullptr;
    controls::PasteToolbarButton* m_paste = nullptr;
    controls::ExportToolbarButton* m_export = nullptr;
    controls::FlatButton* m_done = nullptr;
    std::unique_ptr<OpacityFade> m_doneFade;
    /// The photo the heart shows.
    std::filesystem::path m_heartPhoto;
};

} // namespace editor_views
