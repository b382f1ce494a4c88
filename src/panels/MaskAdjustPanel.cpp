/*
 * Builds the slider rows of the selected mask and turns their drags into editor calls. A drag runs
 * begin, set, end: beginDrag opens the gesture, records the undo step and pauses the overlay, set
 * writes only while the gesture holds, and endDrag lifts the pause. The rows get their displayed
 * values from setMask, which reads the mask the owner passes in. Comparing takes another path and
 * gives the renderer an altered copy of the edit.
 */
#include "panels/MaskAdjustPanel.h"

#include "editor/CanvasRenderer.h"
#include "editor/EditorModel.h"
#include "panels/Kelvin.h"
#include "panels/MaskSliderTable.h"
#include "panels/SliderRow.h"

#include <algorithm>
#include <cmath>

namespace panels {

MaskAdjustPanel::MaskAdjustPanel(editor::EditorModel& editor, QWidget* parent)
    : Panel(
          tr("Adjust"), [&editor] { editor.resetMaskAdjustments(std::nullopt); },
          [this](bool held) {
              // Until the first setMask there is no mask to switch off.
              if (m_mask)
                  peekWithoutMask(m_editor, *m_mask, held);
          },
          parent),
      m_editor(editor), m_drag(editor)
{
    m_rows.push_back(buildAmountRow());
    for (const core::LocalMask::Spec& spec : core::LocalMask::specs())
        m_rows.push_back(buildLocalRow(spec));
    for (SliderRow* slider : m_rows)
        addItem(slider);
}

SliderRow* MaskAdjustPanel::row(const std::string& id) const
{
    const auto found = std::ranges::find(m_rows, id, [](const SliderRow* slider) { return slider->spec().id; });
    return found == m_rows.end() ? nullptr : *found;
}

SliderRow* MaskAdjustPanel::buildAmountRow()
{
    SliderRow::Actions actions;
    actions.begin = [this] { beginDrag(); };
    actions.set = [this](double value) {
        if (m_drag.holds())
            m_editor.setMaskAmount(m_mask, value);
    };
    actions.end = [this] { endDrag(); };
    return new SliderRow(maskAmountSlider(), std::move(actions), this);
}

SliderRow* MaskAdjustPanel::buildLocalRow(const core::LocalMask::Spec& spec)
{
    SliderRow::Actions actions;
    actions.begin = [this] { beginDrag(); };
    // The action keeps a reference to the spec, so the table entry must outlive the row.
    actions.set = [this, &spec](double value) {
        if (m_drag.holds())
            m_editor.setMaskValue(m_mask, false, spec, value);
    };
    actions.end = [this] { endDrag(); };
    return new SliderRow(spec.ui, std::move(actions), this);
}

void MaskAdjustPanel::beginDrag()
{
    m_drag.begin();
    m_editor.recordUndo();
    m_editor.setOverlayPaused(true);
}

void MaskAdjustPanel::endDrag()
{
    m_editor.setOverlayPaused(false);
}

void MaskAdjustPanel::setMask(const core::LocalMask& mask)
{
    m_mask = mask.id;
    setModified(isMaskAdjusted(mask));
    const auto& specs = core::LocalMask::specs();
    for (SliderRow* slider : m_rows) {
        SliderRow::Display display;
        if (slider->spec().id == maskAmountSlider().id) {
            display.value = mask.amount;
            display.label = maskAmountText(mask.amount);
            display.neutral = 100;
        } else {
            // Rows other than Amount were built from this same table, so the search finds an entry
            // and the result is used unchecked.
            const auto spec = std::ranges::find(specs, slider->spec().id, [](const auto& s) { return s.ui.id; });
            display.value = mask.*spec->keyPath;
            // Without an as-shot Kelvin, a temperature value is shown as a signed shift, such as
            // "+12".
            display.label = valueText(spec->ui.format, display.value, std::nullopt);
        }
        slider->setDisplay(std::move(display));
    }
}

QString maskAmountText(double amount)
{
    // Cutting rather than rounding keeps "100%" from showing for an amount just below 100, which
    // still counts as adjusted.
    return QString::number(std::trunc(amount) + 0.0, 'f', 0) + QLatin1Char('%'); // + 0.0: no "-0"
}

bool isMaskAdjusted(const core::LocalMask& mask)
{
    return mask.hasNonZeroLocalSlider() || mask.amount != 100;
}

void peekWithoutMask(editor::EditorModel& editor, const core::Uuid& mask, bool held)
{
    // This is a copy, so switching the mask off below leaves the editor's own value alone.
    core::Adjustments shown = editor.adjust().value();
    if (held) {
        // If the mask has been removed meanwhile, the edit is drawn as it is.
        const auto found = std::ranges::find(shown.masks, mask, &core::LocalMask::id);
        if (found != shown.masks.end())
            found->enabled = false;
    }
    editor.renderer().setAdjustments(shown);
}

} // namespace panels
