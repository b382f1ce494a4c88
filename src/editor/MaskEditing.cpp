// The editor's mask edits: the overlay the canvas tints, the selection, and the one road every
// change to a mask takes (copy, change, clean, compare, then record and store).
#include "editor/EditorModel.h"

#include "editor/CanvasRenderer.h"
#include "editor/MaskTool.h"

#include <algorithm>

namespace editor {

namespace {

// Runs `change` on the shape with that id. When the mask has no such shape it does nothing, and
// the caller's copy of the mask comes back as it was.
void updateComponent(core::LocalMask& mask, const core::Uuid& shape,
                     const std::function<void(core::MaskComponent&)>& change)
{
    const auto found = std::ranges::find(mask.components, shape, &core::MaskComponent::id);
    if (found != mask.components.end())
        change(*found);
}

} // namespace

// Made at first use and then kept, so a press and the drags after it reach the same tool and its
// remembered state.
MaskTool& EditorModel::maskTool()
{
    if (!m_maskTool)
        m_maskTool = std::make_unique<MaskTool>(*this);
    return *m_maskTool;
}

void EditorModel::selectMask(std::optional<core::Uuid> mask, std::optional<core::Uuid> shape)
{
    // A mask picked without a shape gets its last one: with shapes A, B and C, C is selected. An
    // unknown or empty mask leaves the shape unset.
    if (mask && !shape) {
        const auto& masks = m_adjust.value().masks;
        const auto found = std::ranges::find(masks, *mask, &core::LocalMask::id);
        if (found != masks.end() && !found->components.empty())
            shape = found->components.back().id;
    }
    // The selection and the pause are set before updateMaskOverlay, which reads both. Selecting
    // therefore also brings back a paused overlay.
    m_masks.setSelected(std::move(mask));
    m_masks.setOverlayPaused(false);
    m_masks.setComponent(std::move(shape));
    updateMaskOverlay();
}

// While a mask is selected, only its own entry in the hidden set decides; overlayAll counts when
// nothing is selected.
bool EditorModel::overlayWanted() const
{
    if (m_masks.selected())
        return !m_masks.overlayHidden().contains(*m_masks.selected());
    return m_masks.overlayAll();
}

void EditorModel::updateMaskOverlay()
{
    std::optional<MaskOverlay> overlay;
    if (m_status.masking() && overlayWanted() && !m_masks.overlayPaused())
        overlay = m_masks.selected() ? MaskOverlay::mask(*m_masks.selected()) : MaskOverlay::all();
    m_renderer->setMaskOverlay(overlay, m_status.masking());
    // Called every time: the views redraw handles and pins even when the tint stayed.
    notifyMaskDisplayChange();
}

void EditorModel::setOverlayPaused(bool paused)
{
    if (m_masks.overlayPaused() == paused)
        return;
    m_masks.setOverlayPaused(paused);
    updateMaskOverlay();
}

void EditorModel::toggleMaskOverlay()
{
    // Read before the pause is lifted. A paused overlay counts as not shown, so toggling it brings
    // the tint back instead of marking the mask as hidden.
    const bool shown = !m_masks.overlayPaused() && overlayWanted();
    m_masks.setOverlayPaused(false);
    if (m_masks.selected()) {
        auto hidden = m_masks.overlayHidden();
        if (shown)
            hidden.insert(*m_masks.selected());
        else
            hidden.erase(*m_masks.selected());
        m_masks.setOverlayHidden(std::move(hidden));
    } else {
        m_masks.setOverlayAll(!shown);
    }
    updateMaskOverlay();
}

// Looks both ids up in the current edit and returns a copy, which callers can keep while the edit
// is replaced. Either id may be stale after an edit change; the answer is then empty.
std::optional<core::MaskComponent> EditorModel::selectedComponent() const
{
    if (!m_masks.selected() || !m_masks.component())
        return std::nullopt;
    const auto& masks = m_adjust.value().masks;
    const auto mask = std::ranges::find(masks, *m_masks.selected(), &core::LocalMask::id);
    if (mask == masks.end())
        return std::nullopt;
    const auto shape = std::ranges::find(mask->components, *m_masks.component(), &core::MaskComponent::id);
    if (shape == mask->components.end())
        return std::nullopt;
    return *shape;
}

// Works on `mask`, or on the selected mask when none is given. Returns true only when a changed
// mask was stored; MaskTool relies on this to learn whether its undo step has been used.
bool EditorModel::modifySelectedMask(std::optional<core::Uuid> mask, bool recordUndo,
                                     const std::function<void(core::LocalMask&)>& change)
{
    const auto target = mask ? mask : m_masks.selected();
    if (!target)
        return false;
    const auto& masks = m_adjust.value().masks;
    const auto found = std::ranges::find(masks, *target, &core::LocalMask::id);
    if (found == masks.end())
        return false;
    // The position is also valid in the copy of the edit made below, where the iterator would not
    // be.
    const auto index = static_cast<std::size_t>(found - masks.begin());
    core::LocalMask changed = *found;
    change(changed);
    // Cleaning comes before the comparison, so a value that sanitizing brings back to the stored
    // one leaves no undo step behind.
    changed = changed.sanitized();
    if (changed == *found)
        return false;
    if (recordUndo)
        this->recordUndo();
    core::Adjustments edit = m_adjust.value();
    edit.masks[index] = std::move(changed);
    m_adjust.setValue(std::move(edit));
    return true;
}

bool EditorModel::modifySelectedComponent(bool recordUndo, const std::function<void(core::MaskComponent&)>& change)
{
    const auto shape = m_masks.component();
    if (!shape)
        return false;
    return modifySelectedMask(std::nullopt, recordUndo,
                              [&](core::LocalMask& mask) { updateComponent(mask, *shape, change); });
}

void EditorModel::setMaskValue(std::optional<core::Uuid> mask, bool recordUndo, const core::LocalMask::Spec& row,
                               double value)
{
    modifySelectedMask(mask, recordUndo, [&](core::LocalMask& changed) { changed.*row.keyPath = value; });
}

void EditorModel::renameMask(std::optional<core::Uuid> mask, bool recordUndo, const std::string& name)
{
    modifySelectedMask(mask, recordUndo, [&](core::LocalMask& changed) { changed.name = name; });
}

void EditorModel::resetMaskAdjustments(std::optional<core::Uuid> mask)
{
    // The amount is set after the loop, so it ends at 100 whatever the table rows contain. Rows
    // and amount share one undo step.
    modifySelectedMask(mask, true, [](core::LocalMask& changed) {
        for (const auto& row : core::LocalMask::specs())
            changed.*row.keyPath = 0;
        changed.amount = 100;
    });
}

// Records no undo step of its own, so a run of calls can belong to a step the caller has already
// recorded.
void EditorModel::setMaskAmount(std::optional<core::Uuid> mask, double amount)
{
    modifySelectedMask(mask, false, [amount](core::LocalMask& changed) { changed.amount = amount; });
}

} // namespace editor
