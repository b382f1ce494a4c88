#pragma once

#include "editor_views/EditorActions.h"
#include "controls/AnimatedValue.h"
#include "editor_views/FavoriteButton.h"
#include "editor_views/OpacityFade.h"

#include <QWidget>

#include <filesystem>
#include <memory>

namespace controls {
class CopyToolbarButton;
class ExportToolbarButton;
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
/// "Done" enters and leaves with mask mode, fading while it slides in from beyond the row's
/// trailing edge and back out there (0.32 s, cut at the row's edge); with reduce-motion it only
/// fades, over 0.12 s.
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
    FavoriteButton& favoriteButton() { return *m_favorite; }
    controls::CopyToolbarButton& copyButton() { return *m_copy; }
    controls::PasteToolbarButton& pasteButton() { return *m_paste; }
    controls::ExportToolbarButton& exportButton() { return *m_export; }
    controls::FlatButton& doneButton() { return *m_done; }
    /// Where "Done" rests in the row (its slot in the layout).
    QRect doneRestingGeometry() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeDone();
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
    FavoriteButton* m_favorite = nullptr;
    controls::CopyToolbarButton* m_copy = nullptr;
    controls::PasteToolbarButton* m_paste = nullptr;
    controls::ExportToolbarButton* m_export = nullptr;
    controls::FlatButton* m_done = nullptr;
    /// Holds "Done"'s place in the layout; the button itself sits over it, moved by the slide.
    QWidget* m_doneSlot = nullptr;
    std::unique_ptr<OpacityFade> m_doneFade;
    /// 0 at rest in its slot, 1 just beyond the row's trailing edge.
    controls::AnimatedValue m_doneSlide{0};
    /// The photo the heart shows.
    std::filesystem::path m_heartPhoto;
};

} // namespace editor_views
