#pragma once

#include "controls/AnimatedValue.h"
#include "core/LocalMask.h"
#include "editor/EditGesture.h"
#include "panels/ListRow.h"

#include <functional>
#include <optional>

class QLineEdit;
class QMenu;

namespace controls {
class InvertIcon;
}
namespace editor {
class EditorModel;
}

namespace panels {

class RowIcon;

/// One line of the mask list: the mask glyph (filled when selected), the name (secondary when
/// the mask is switched off) with an "inverted" tag, and three icons: delete (while hovered or
/// selected), invert (also while inverted) and show/hide (also while switched off).
///
/// A click selects the mask, or deselects it when it is selected. The context menu offers
/// "Rename", "Duplicate", "Invert" or "Don't Invert", and "Delete". Renaming happens in place:
/// the panel is asked to start it (`rename(true)`) and shows it through `setMask`; each typed
/// character is stored at once, the first change of the name recording the one undo step of the
/// rename (and the first change after an undo or redo another one); Return or leaving the field
/// ends it (`rename(false)`), Escape also puts the old name
/// back. Names are shown as plain text.
///
/// Every change goes through the editor model; visibility, invert and delete cross-fade the
/// canvas first. The row keeps no edit state: the panel hands it a fresh copy of its mask after
/// every change. Main thread only; the editor model outlives the row. Its own actions may remove
/// the row from the list, so the panel deletes rows later (`deleteLater`), never from within
/// the model's signals.
class MaskRow : public ListRow {
    Q_OBJECT
public:
    static constexpr double kSelectionOpacity = 0.09;

    /// A row at rest showing `mask`, neither selected nor renaming. `selection` may be null: the
    /// row then paints its own selection fill.
    MaskRow(editor::EditorModel& editor, const core::LocalMask& mask, RowHighlight* selection,
            std::function<void(bool)> rename, QWidget* parent = nullptr);

    /// Shows `mask` (the same mask, as the edit now holds it); `selected` and `renaming` say
    /// whether it is the selected mask and the one being renamed. Changes animate.
    void setMask(const core::LocalMask& mask, bool selected, bool renaming);
    const core::LocalMask& mask() const { return m_mask; }
    bool isRenaming() const { return m_renaming; }

    RowIcon& deleteButton() const { return *m_delete; }
    RowIcon& invertButton() const { return *m_invert; }
    RowIcon& visibilityButton() const { return *m_visibility; }
    /// The name field; null unless renaming.
    QLineEdit* nameField() const { return m_nameField; }
    /// The rectangle the name (and its tag) may use.
    QRectF nameRect() const;

    /// The context menu for the mask as it is now; the caller owns it.
    QMenu* makeContextMenu(QWidget* parent) override;

    // What the row's controls do.
    void startRenaming();
    void toggleVisibility();
    void toggleInvert();
    void deleteMask();
    void duplicateMask();

protected:
    void onClicked() override;
    void onHoverChanged() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshIcons(bool animated);
    void showNameField(bool shown);
    void onNameEdited(const QString& text);
    void endRenaming(bool keep);
    void paintName(QPainter& painter);

    editor::EditorModel& m_editor;
    std::function<void(bool)> m_rename;
    core::LocalMask m_mask;
    bool m_renaming = false;
    /// The name when renaming began, and whether the rename has yet to record its undo step.
    std::string m_nameBefore;
    bool m_renameUndoPending = false;
    editor::EditGesture m_renameSteps; ///< since the rename's step was due
    RowIcon* m_delete;
    controls::InvertIcon* m_invertGlyph;
    RowIcon* m_invert;
    RowIcon* m_visibility;
    QLineEdit* m_nameField = nullptr;
    controls::AnimatedValue m_tag; ///< 1 while the "inverted" tag shows
};

} // namespace panels
