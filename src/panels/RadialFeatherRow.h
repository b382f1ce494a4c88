#pragma once

#include "editor/EditGesture.h"
#include "panels/SliderRow.h"

namespace editor {
class EditorModel;
}

namespace panels {

/// The Feather row under a selected radial shape: the shape's soft edge, 0…100, neutral 50,
/// changed through the editor model (so it is stored in the edit, clamped on the way). A drag is
/// one undo step, taken before its first change; a press that changes nothing records none, and
/// one the history moved under sets nothing more.
/// Follows the edit and the shape selection. Main thread only; the editor model outlives it.
class RadialFeatherRow : public SliderRow {
    Q_OBJECT
public:
    static constexpr double kNeutral = 50;

    explicit RadialFeatherRow(editor::EditorModel& editor, QWidget* parent = nullptr);

private:
    void refresh();

    editor::EditorModel& m_editor;
    editor::EditGesture m_drag;
    bool m_undoPending = false;
};

} // namespace panels
