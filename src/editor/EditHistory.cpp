// Per-photo undo and redo, the whole-edit changes that record their own step, hold-to-compare.
#include "editor/EditorModel.h"

#include "editor/CanvasRenderer.h"
#include "editor/GroupReset.h"

#include <algorithm>

namespace editor {

void EditorModel::recordUndo()
{
    if (!m_photo)
        return;
    auto& steps = m_undoStacks[m_photo->url];
    const core::Adjustments& current = m_adjust.value();
    const bool cropping = m_status.cropping();
    // When the top step already equals the current edit nothing is appended, so two presses
    // without a change between them leave one step.
    if (steps.empty() || steps.back() != current) {
        steps.push_back(current);
        if (cropping)
            ++m_cropSessionSteps;
    }
    // A call appends at most one step, so dropping one is enough: the 301st pushes out the oldest.
    // During a crop session that step is kept aside, since cancelling has to put it back.
    if (steps.size() > kUndoLimit) {
        if (cropping)
            m_cropDroppedSteps.push_back(std::move(steps.front()));
        steps.erase(steps.begin());
    }
    // A new change makes the undone steps unreachable, even when nothing was appended.
    m_redoStacks[m_photo->url].clear();
}

void EditorModel::undo()
{
    // Crop mode is handled first, so no step is popped here and the session's bookkeeping is left
    // to endCropping.
    if (m_status.cropping()) {
        endCropping(false);
        return;
    }
    if (!m_photo)
        return;
    auto& steps = m_undoStacks[m_photo->url];
    if (steps.empty())
        return;
    core::Adjustments previous = std::move(steps.back());
    steps.pop_back();
    ++m_historyMoves;
    // The current edit must be kept before setValue replaces it: with steps A, B and edit C, undo
    // leaves A, puts C on the redo list and shows B.
    m_redoStacks[m_photo->url].push_back(m_adjust.value());
    m_adjust.setValue(std::move(previous));
}

void EditorModel::redo()
{
    if (!m_photo)
        return;
    auto& steps = m_redoStacks[m_photo->url];
    if (steps.empty())
        return;
    core::Adjustments next = std::move(steps.back());
    steps.pop_back();
    ++m_historyMoves;
    // Pushed directly, because recordUndo would clear the redo list that is being walked.
    m_undoStacks[m_photo->url].push_back(m_adjust.value());
    if (m_status.cropping())
        ++m_cropSessionSteps; // cancelling the session takes it back off with the redo list
    m_adjust.setValue(std::move(next));
}

void EditorModel::replaceAdjustments(const core::Adjustments& edit)
{
    recordUndo();
    m_adjust.setValue(edit.sanitized());
}

void EditorModel::resetGroup(core::AdjustmentSpec::Group group)
{
    recordUndo();
    core::Adjustments edit = m_adjust.value();
    // The qualifier picks the free function; unqualified, the name would find this member.
    editor::resetGroup(edit, group);
    m_adjust.setValue(std::move(edit));
}

void EditorModel::peekWithout(std::optional<core::AdjustmentSpec::Group> group)
{
    // Only this copy is altered and only the renderer receives it, so the stored edit and its
    // history stay unchanged.
    core::Adjustments shown = m_adjust.value();
    if (group)
        editor::resetGroup(shown, *group);
    m_renderer->setAdjustments(shown);
}

void EditorModel::endMasking()
{
    if (!m_status.masking())
        return;
    m_status.setMasking(false);
    updateMaskOverlay();
}

void EditorModel::beginMasking()
{
    if (!m_photo || m_status.masking() || !(m_status.imageSize()[0] > 0))
        return;
    if (m_status.cropping())
        endCropping(true);
    m_status.setEyedropper(false);
    m_status.setShowOriginal(false);
    // Taken after crop mode has ended, so the list belongs to the edit that masking starts from.
    const auto& masks = m_adjust.value().masks;
    const auto selected = m_masks.selected();
    const bool stillThere = selected && std::ranges::any_of(masks, [&](const core::LocalMask& mask) {
        return mask.id == *selected;
    });
    if (!stillThere)
        selectMask(masks.empty() ? std::nullopt : std::optional<core::Uuid>(masks.back().id), std::nullopt);
    m_status.setMasking(true);
    updateMaskOverlay();
}

} // namespace editor
