#pragma once

#include "core/LocalMask.h"
#include "editor/EditorStatus.h"

#include <string>
#include <vector>

namespace editor {
class EditorModel;
}

namespace panels {

/// How the mask panel starts masks and adds shapes. Both act on the editor model, record one
/// undo step and leave the new shape selected; a brush shape also puts the brush back to
/// painting at flow 50 (stored), since strokes of a fresh brush should show at once. Main
/// thread only.

/// Width over height of the open photo, the height taken as at least 1 (0 before the size is
/// known).
double imageAspect(const editor::EditorStatus::Size& size);

/// "Mask k" for the smallest k from 1 that no mask of `masks` is named exactly (case counts).
std::string nextMaskName(const std::vector<core::LocalMask>& masks);

/// Appends a new mask with one shape of `kind` (mode add), named by `nextMaskName`, enabled,
/// amount 100, sliders 0; selects it and its shape.
void newMask(editor::EditorModel& editor, core::MaskComponent::Kind kind);

/// Appends a shape of `kind` combined by `mode` to the selected mask and selects the shape; the
/// mask selection and the overlay stay. Nothing is appended without a selected mask.
void addShape(editor::EditorModel& editor, core::MaskComponent::Kind kind, core::MaskComponent::Mode mode);

} // namespace panels
