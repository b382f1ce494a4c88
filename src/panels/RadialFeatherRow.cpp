/*
 * Ties the feather slider to the selected shape. Values from the slider are written through the
 * editor model, whose signals for the edit, the mask and the shape lead back to refresh, the one
 * place that sets what the row displays.
 */
#include "panels/RadialFeatherRow.h"

#include "editor/EditorModel.h"
#include "panels/Kelvin.h"
#include "panels/MaskSliderTable.h"

namespace panels {

// The base is built before m_editor and m_drag, so these callbacks may run only once construction
// is over.
RadialFeatherRow::RadialFeatherRow(editor::EditorModel& editor, QWidget* parent)
    : SliderRow(radialFeatherSlider(),
                {.set =
                     [this](double value) {
                         if (!m_drag.holds())
                             return;
                         const bool stored = m_editor.modifySelectedComponent(
                             m_undoPending, [value](core::MaskComponent& shape) { shape.feather = value; });
                         // The flag falls only after a change was stored; if nothing was, the next
                         // value still asks for the undo step.
                         if (stored)
                             m_undoPending = false;
                     },
                 .begin =
                     [this] {
                         m_drag.begin();
                         m_undoPending = true;
                     },
                 .end = [this] { m_undoPending = false; }},
                parent),
      m_editor(editor), m_drag(editor)
{
    connect(&editor.adjust(), &editor::AdjustmentsModel::valueChanged, this, &RadialFeatherRow::refresh);
    connect(&editor.masks(), &editor::MaskState::selectedChanged, this, &RadialFeatherRow::refresh);
    connect(&editor.masks(), &editor::MaskState::componentChanged, this, &RadialFeatherRow::refresh);
    refresh();
}

void RadialFeatherRow::refresh()
{
    const std::optional<core::MaskComponent> shape = m_editor.selectedComponent();
    // With no shape selected the row shows the neutral 50.
    const double feather = shape ? shape->feather : kNeutral;
    setDisplay({.value = feather, .label = wholeNumberText(feather), .neutral = kNeutral});
}

} // namespace panels
