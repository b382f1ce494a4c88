/*
 * Starts masks and adds shapes on the editor model. newMask changes a copy of the adjustments and
 * writes it back, while addShape passes its change to the editor and stops if nothing was added.
 * Both copy the new ids before the object is moved away, because the selection needs them
 * afterwards.
 */
#include "panels/NewMasks.h"

#include "editor/EditorModel.h"

#include <algorithm>
#include <unordered_set>

namespace panels {
namespace {

using Kind = core::MaskComponent::Kind;

void readyBrush(editor::MaskState& state)
{
    state.setErasing(false);
    state.setBrushFlow(50);
}

} // namespace

double imageAspect(const editor::EditorStatus::Size& size)
{
    // A 6000 × 4000 photo gives 1.5; with 0 × 0 the divisor becomes 1, so the result is 0 and not
    // NaN.
    return size[0] / std::max(size[1], 1.0);
}

std::string nextMaskName(const std::vector<core::LocalMask>& masks)
{
    std::unordered_set<std::string> taken;
    for (const core::LocalMask& mask : masks)
        taken.insert(mask.name);
    // k = count + 1 is free at the latest: the names are fewer than that.
    for (std::size_t k = 1;; ++k) {
        // With "Mask 1" and "Mask 3" taken this returns "Mask 2", so gaps are filled first.
        std::string name = "Mask " + std::to_string(k);
        if (!taken.contains(name))
            return name;
    }
}

void newMask(editor::EditorModel& editor, Kind kind)
{
    core::Adjustments edit = editor.adjust().value();
    core::LocalMask mask;
    mask.name = nextMaskName(edit.masks);
    mask.appendComponent(core::MaskComponent::make(kind, core::MaskComponent::Mode::add,
                                                   imageAspect(editor.status().imageSize())));
    const core::Uuid maskId = mask.id;
    const core::Uuid shapeId = mask.components.front().id;

    // Recorded while the model still holds the edit without the new mask; it has to stay ahead of
    // setValue.
    editor.recordUndo();
    edit.masks.push_back(std::move(mask));
    editor.adjust().setValue(std::move(edit));
    editor.selectMask(maskId, shapeId);
    if (kind == Kind::brush)
        readyBrush(editor.masks());
}

void addShape(editor::EditorModel& editor, Kind kind, core::MaskComponent::Mode mode)
{
    core::MaskComponent shape = core::MaskComponent::make(kind, mode, imageAspect(editor.status().imageSize()));
    const core::Uuid shapeId = shape.id;
    // The lambda moves the shape out, so nothing may read `shape` after this call.
    const bool added = editor.modifySelectedMask(
        std::nullopt, true, [&shape](core::LocalMask& mask) { mask.appendComponent(std::move(shape)); });
    if (!added)
        return;
    editor.masks().setComponent(shapeId);
    if (kind == Kind::brush)
        readyBrush(editor.masks());
    editor.notifyMaskDisplayChange();
}

} // namespace panels
