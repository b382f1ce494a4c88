// The mask list's own edits: switching a mask off or inverting it, deleting and duplicating
// masks, removing shapes. Each is one undo step and keeps the selection pointing at something.
#include "editor/EditorModel.h"

#include "editor/CanvasRenderer.h"

#include <algorithm>

namespace editor {

namespace {

// Gives a position rather than an iterator, because the callers apply it to a separate copy of the
// mask list.
std::optional<std::size_t> indexOfMask(const std::vector<core::LocalMask>& masks, const core::Uuid& id)
{
    const auto found = std::ranges::find(masks, id, &core::LocalMask::id);
    if (found == masks.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - masks.begin());
}

/// A copy that shares nothing with `mask` but its settings: new ids throughout, " Copy" added.
core::LocalMask copyOf(const core::LocalMask& mask)
{
    // Lookups by id stop at the first match, and the copy is inserted behind the original. With a
    // shared id, edits meant for the copy would land on the original.
    core::LocalMask copy = mask;
    copy.id = core::Uuid::random();
    copy.name += " Copy";
    for (core::MaskComponent& shape : copy.components)
        shape.id = core::Uuid::random();
    return copy;
}

} // namespace

// Flips the stored flag, so a second call restores it. Returns false when nothing was stored, for
// instance when no mask is given and none is selected.
bool EditorModel::toggleMaskEnabled(std::optional<core::Uuid> mask, bool recordUndo)
{
    return modifySelectedMask(mask, recordUndo, [](core::LocalMask& changed) { changed.enabled = !changed.enabled; });
}

bool EditorModel::toggleMaskInvert(std::optional<core::Uuid> mask, bool recordUndo)
{
    return modifySelectedMask(mask, recordUndo, [](core::LocalMask& changed) { changed.invert = !changed.invert; });
}

void EditorModel::deleteMask(const core::Uuid& mask)
{
    const auto index = indexOfMask(m_adjust.value().masks, mask);
    if (!index)
        return;
    // Read before the store: the change handling may already repair the selection.
    const bool wasSelected = m_masks.selected() == mask;
    m_renderer->crossFade();
    recordUndo();
    core::Adjustments edit = m_adjust.value();
    edit.masks.erase(edit.masks.begin() + static_cast<std::ptrdiff_t>(*index));
    // Passed as a copy, not moved, because the selection code below still reads `edit`.
    m_adjust.setValue(edit);
    if (!wasSelected)
        return;
    if (edit.masks.empty()) {
        selectMask(std::nullopt, std::nullopt);
        return;
    }
    // Selects the mask that slid into the gap, or the new last one. Of three masks, deleting index
    // 1 selects the former third, now at 1; deleting index 2 gives min(2, 1) = 1.
    const std::size_t neighbour = std::min(*index, edit.masks.size() - 1);
    selectMask(edit.masks[neighbour].id, std::nullopt);
}

void EditorModel::duplicateMask(const core::Uuid& mask)
{
    const auto index = indexOfMask(m_adjust.value().masks, mask);
    if (!index)
        return;
    core::LocalMask copy = copyOf(m_adjust.value().masks[*index]);
    // Kept aside because `copy` is moved into the list before the selection needs its id.
    const core::Uuid copyId = copy.id;
    recordUndo();
    core::Adjustments edit = m_adjust.value();
    edit.masks.insert(edit.masks.begin() + static_cast<std::ptrdiff_t>(*index + 1), std::move(copy));
    m_adjust.setValue(std::move(edit));
    selectMask(copyId, std::nullopt);
}

void EditorModel::removeSelectedComponent(const core::Uuid& shape)
{
    const auto selected = m_masks.selected();
    if (!selected)
        return;
    const auto index = indexOfMask(m_adjust.value().masks, *selected);
    if (!index)
        return;
    // A mask is not left without shapes: when it has fewer than two, the whole mask goes.
    // deleteMask then records the undo step and picks the next selection, so this method must
    // return at once.
    if (m_adjust.value().masks[*index].components.size() < 2) {
        deleteMask(*selected);
        return;
    }
    m_renderer->crossFade();
    modifySelectedMask(*selected, true, [&](core::LocalMask& mask) {
        std::erase_if(mask.components, [&](const core::MaskComponent& each) { return each.id == shape; });
    });
    // Only a selected shape that was removed needs a successor, the last one left: removing C from
    // A, B, C selects B. The mask is looked up again because the edit has been replaced since
    // `index` was taken.
    if (m_masks.component() == shape) {
        const auto& masks = m_adjust.value().masks;
        const auto now = indexOfMask(masks, *selected);
        const bool hasShape = now && !masks[*now].components.empty();
        m_masks.setComponent(hasShape ? std::optional(masks[*now].components.back().id) : std::nullopt);
    }
    notifyMaskDisplayChange();
}

} // namespace editor
