#pragma once

#include <QString>
#include <QWidget>

namespace controls {
class FlatSegmented;
}
namespace editor {
class EditorModel;
}

namespace panels {

class SliderRow;

/// The brush's settings under a selected brush shape: Paint or Erase, then Size (shown as the
/// brush's diameter in photo pixels), Feather and Flow. They belong to the editor's mask state,
/// not to the edit: each change (every step of a drag) is stored in the settings at once,
/// records no undo step and applies to the strokes painted next. Size is kept within 1…100 and
/// flow at 1 or more; feather is stored as the row gives it. Follows the mask state and the
/// photo's size.
///
/// Main thread only; the editor model outlives it.
class BrushSettings : public QWidget {
    Q_OBJECT
public:
    explicit BrushSettings(editor::EditorModel& editor, QWidget* parent = nullptr);

    controls::FlatSegmented& paintOrErase() const { return *m_paintOrErase; }
    SliderRow& sizeRow() const { return *m_size; }
    SliderRow& featherRow() const { return *m_feather; }
    SliderRow& flowRow() const { return *m_flow; }

    /// The size row's label: the diameter in photo pixels of a brush of `size` on a photo whose
    /// longer side is `longerSide` pixels, rounded half away from zero ("636 px"). A size or side
    /// that is not a finite number gives "– px".
    static QString diameterText(double size, double longerSide);

private:
    void refresh();

    editor::EditorModel& m_editor;
    controls::FlatSegmented* m_paintOrErase;
    SliderRow* m_size;
    SliderRow* m_feather;
    SliderRow* m_flow;
};

} // namespace panels
