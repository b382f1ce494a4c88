#pragma once

#include "controls/AnimatedValue.h"
#include "core/LocalMask.h"
#include "panels/ListRow.h"

class QMenu;

namespace editor {
class EditorModel;
}

namespace panels {

class ModeBadge;
class RowIcon;

/// One line of the shape list under the selected mask: the mode badge (the kind's symbol on the
/// mask's first shape), the kind's name with an "inverted" tag, and a remove button while the row
/// is hovered or selected ("Delete mask" when removing would leave the mask without shapes).
///
/// A click selects the shape, keeping its mask selected. The badge of any shape but the first
/// cycles its mode add → subtract → intersect → add. The context menu sets the mode directly
/// (not on the first shape, whose mode does nothing), inverts the shape ("Invert Shape" /
/// "Don't Invert Shape") or removes it. Each change selects the shape first and is one undo
/// step through the editor model; choosing the mode the shape has changes nothing. The badge,
/// invert and remove cross-fade the canvas first.
///
/// The panel lists shape rows only under the selected mask and hands each row a fresh copy of
/// its shape after every change. Main thread only; the editor model outlives the row. Its own
/// actions may remove the row, so the panel deletes rows later (`deleteLater`).
class ShapeRow : public ListRow {
    Q_OBJECT
public:
    static constexpr double kSelectionOpacity = 0.08;

    /// A row at rest showing `shape`, not selected. `selection` may be null: the row then paints
    /// its own selection fill.
    ShapeRow(editor::EditorModel& editor, const core::MaskComponent& shape, bool first, RowHighlight* selection,
             QWidget* parent = nullptr);

    /// Shows `shape` (the same shape, as the edit now holds it); `first` says it is its mask's
    /// first shape, `selected` that it is the selected shape. Changes animate.
    void setShape(const core::MaskComponent& shape, bool first, bool selected);
    const core::MaskComponent& shape() const { return m_shape; }
    bool isFirst() const { return m_first; }

    ModeBadge& badge() const { return *m_badge; }
    RowIcon& removeButton() const { return *m_remove; }

    /// The context menu for the shape as it is now; the caller owns it.
    QMenu* makeContextMenu(QWidget* parent) override;

    // What the row's controls do.
    void cycleMode();
    void setMode(core::MaskComponent::Mode mode);
    void toggleInvert();
    void remove();

protected:
    void onClicked() override;
    /// The badge and the remove button.
    std::vector<QAbstractButton*> buttons() const override;
    void onHoverChanged() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void selectThisShape();
    void refresh(bool animated);
    std::size_t selectedMaskShapeCount() const;

    editor::EditorModel& m_editor;
    core::MaskComponent m_shape;
    bool m_first;
    ModeBadge* m_badge;
    RowIcon* m_remove;
    controls::AnimatedValue m_tag; ///< 1 while the "inverted" tag shows
};

} // namespace panels
