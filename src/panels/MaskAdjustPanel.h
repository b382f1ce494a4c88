#pragma once

#include "core/AdjustmentTable.h"
#include "core/LocalMask.h"
#include "core/Uuid.h"
#include "editor/EditGesture.h"
#include "panels/Panel.h"

#include <optional>
#include <string>
#include <vector>

namespace editor {
class EditorModel;
}

namespace panels {

class SliderRow;

/// The "Adjust" panel of the selected mask: an Amount row (neutral 100) and one row per mask
/// slider, in table order. Every change goes through the editor model: a drag records one undo
/// step at its start (and sets nothing more once the history moved under it) and pauses the orange overlay until it ends, so the user sees the photo
/// while dragging. Reset brings the sliders to 0 and the amount to 100 as one undo step; the
/// compare eye shows the photo with this mask switched off without touching the edit.
///
/// The owner passes the selected mask after every change of the edit or the selection; the
/// rows act on the mask passed last. Main thread only; the editor model outlives the panel.
class MaskAdjustPanel : public Panel {
    Q_OBJECT
public:
    explicit MaskAdjustPanel(editor::EditorModel& editor, QWidget* parent = nullptr);

    void setMask(const core::LocalMask& mask);
    const std::optional<core::Uuid>& mask() const { return m_mask; }
    /// The Amount row first, then the mask sliders.
    const std::vector<SliderRow*>& rows() const { return m_rows; }
    /// The row of slider `id` ("mask.amount", "mask.exposure", …), or null.
    SliderRow* row(const std::string& id) const;

private:
    SliderRow* buildAmountRow();
    SliderRow* buildLocalRow(const core::LocalMask::Spec& spec);
    void beginDrag();
    void endDrag();

    editor::EditorModel& m_editor;
    editor::EditGesture m_drag; ///< the slider press in progress
    std::optional<core::Uuid> m_mask;
    std::vector<SliderRow*> m_rows;
};

/// "100%", "99%" for 99.9: the amount cut towards zero to a whole percent.
QString maskAmountText(double amount);

/// Whether the mask's sliders or amount differ from neutral (the panel then offers reset).
bool isMaskAdjusted(const core::LocalMask& mask);

/// Hold-to-compare of a mask: while `held`, the canvas draws the current edit with mask `mask`
/// switched off; on release, the current edit again. The edit, its undo history and the saved
/// file never see it.
void peekWithoutMask(editor::EditorModel& editor, const core::Uuid& mask, bool held);

} // namespace panels
