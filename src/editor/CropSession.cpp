// Entering and leaving crop mode, and storing a crop rectangle into the edit.
#include "editor/EditorModel.h"

#include "core/CropGeometry.h"
#include "editor/CanvasRenderer.h"
#include "editor/CropShapes.h"
#include "editor/CropTool.h"
#include "editor/GroupReset.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace editor {

namespace {

constexpr double kAspectTolerance = 0.01;

// Rows outside the crop group pass the test unseen; a crop value must be exactly 0 to count, which
// cropFraction's snapping makes possible for near-zero edges.
bool cropGroupIsZero(const core::Adjustments& edit)
{
    return std::ranges::all_of(core::AdjustmentSpec::all(), [&](const core::AdjustmentSpec& row) {
        return row.group != core::AdjustmentSpec::Group::crop || edit.*row.keyPath == 0;
    });
}

// The first aspect (free skipped) within the tolerance of the crop's long-to-short ratio, or
// the current one when it already matches; free when none does.
CropState::Aspect detectedAspect(CropState::Aspect current, const core::Rect& crop, double width, double height)
{
    // Dividing the long side by the short one lets a portrait crop match the same aspect as a
    // landscape one: 800 by 1000 gives 1.25, which is 4 : 5. The floor of 1 prevents a division by
    // zero.
    const double r = std::max(crop.width, crop.height) / std::max(std::min(crop.width, crop.height), 1.0);
    const auto matches = [&](CropState::Aspect aspect) {
        const auto ratio = CropState::ratio(aspect, width, height);
        return ratio && std::abs(*ratio - r) < kAspectTolerance;
    };
    // The current aspect goes first because two aspects can share a ratio. In a 3000 by 2000 photo
    // both original and 3 : 2 are 1.5, and menu order alone would turn a chosen 3 : 2 into
    // original.
    if (matches(current))
        return current;
    for (const CropState::Aspect aspect : CropState::allAspects()) {
        if (aspect != CropState::Aspect::free && matches(aspect))
            return aspect;
    }
    return CropState::Aspect::free;
}

} // namespace

CropTool& EditorModel::cropTool()
{
    if (!m_cropTool)
        m_cropTool = std::make_unique<CropTool>(*this);
    return *m_cropTool;
}

void EditorModel::beginCropping()
{
    const auto& size = m_status.imageSize();
    // Returning while a session is running keeps a second call from overwriting the snapshot that
    // cancelling restores.
    if (!m_photo || m_status.cropping() || !(size[0] > 0))
        return;
    // Masking ends before the snapshot is taken, so the snapshot holds the edit as masking left
    // it.
    if (m_status.masking())
        endMasking();
    const core::Adjustments& edit = m_adjust.value();
    // These four fields are what endCropping needs to cancel: the edit and redo stack as they
    // stand now, and an empty record of the steps this session adds or pushes out.
    m_cropSnapshot = edit;
    m_cropSessionSteps = 0;
    m_cropDroppedSteps.clear();
    m_cropRedo = redoStack(m_photo->url);

    const core::Rect crop = core::cropRect(edit, size[0], size[1]);
    const bool wholeImage = crop.width == size[0] && crop.height == size[1];
    // A crop that covers the whole image counts as not shaped by hand. It also keeps the aspect
    // carried over from before, since detection runs only for a crop that is not automatic.
    m_crop.setAutomatic(cropGroupIsZero(edit) || wholeImage);
    m_crop.setPortrait(crop.width < crop.height);
    if (!m_crop.automatic())
        m_crop.setAspect(detectedAspect(m_crop.aspect(), crop, size[0], size[1]));

    m_status.setShowOriginal(false);
    m_status.setEyedropper(false);
    m_status.setCropping(true);
    m_renderer->setCropEditing(true);
}

void EditorModel::setCrop(const core::Rect& rect, double straighten)
{
    const auto& size = m_status.imageSize();
    if (!(size[0] > 0) || !(size[1] > 0))
        return;
    // The edit is changed as a copy and written back only if it differs, so a drag held against a
    // limit sets nothing. No undo step is recorded here; CropTool::mouseDown records one before
    // its drag.
    core::Adjustments edit = m_adjust.value();
    edit.straighten = std::clamp(straighten, -45.0, 45.0);
    setCropRect(edit, rect, size[0], size[1]);
    if (edit != m_adjust.value())
        m_adjust.setValue(std::move(edit));
}

void EditorModel::resetCrop()
{
    core::Adjustments edit = m_adjust.value();
    editor::resetGroup(edit, core::AdjustmentSpec::Group::crop);
    // With automatic on again, the next straighten builds the largest crop around the image centre
    // instead of fitting the old rectangle.
    m_crop.setAspect(CropState::Aspect::original);
    m_crop.setAutomatic(true);
    if (edit != m_adjust.value())
        m_adjust.setValue(std::move(edit));
}

void EditorModel::endCropping(bool keep)
{
    if (!m_status.cropping())
        return;
    // The session fields are moved out first, so they are cleared on every path below, including
    // the early return when the photo is gone.
    const std::optional<core::Adjustments> snapshot = std::exchange(m_cropSnapshot, std::nullopt);
    std::vector<core::Adjustments> redoAtStart = std::exchange(m_cropRedo, {});
    const std::size_t sessionSteps = std::exchange(m_cropSessionSteps, 0);
    std::vector<core::Adjustments> droppedSteps = std::exchange(m_cropDroppedSteps, {});
    m_status.setCropping(false);
    m_crop.setDragging(false);
    m_renderer->setCropEditing(false);
    if (!snapshot || !m_photo)
        return;
    auto& undoSteps = m_undoStacks[m_photo->url];
    if (keep) {
        // Keeping a changed crop pushes the edit from before the session and empties the redo
        // stack, whose steps no longer follow from the present edit. An unchanged edit leaves both
        // stacks alone.
        if (*snapshot != m_adjust.value()) {
            undoSteps.push_back(*snapshot);
            m_redoStacks[m_photo->url].clear();
        }
        return;
    }
    ++m_historyMoves;
    // The session's presses recorded steps of their own; left in place, the next Undo would
    // bring back a crop the user just cancelled. At the cap each of them also pushed out an old
    // step, which comes back.
    undoSteps.resize(undoSteps.size() - std::min(sessionSteps, undoSteps.size()));
    // The dropped steps were the oldest, so they return at the front. If 3 session steps pushed 3
    // old ones out of a stack of 50, the resize leaves 47 and this insert makes it 50 again.
    undoSteps.insert(undoSteps.begin(), std::make_move_iterator(droppedSteps.begin()),
                     std::make_move_iterator(droppedSteps.end()));
    m_redoStacks[m_photo->url] = std::move(redoAtStart);
    // Starting from the present edit and copying back only the crop group keeps changes made to
    // other adjustments during the session.
    core::Adjustments restored = m_adjust.value();
    for (const core::AdjustmentSpec& row : core::AdjustmentSpec::all()) {
        if (row.group == core::AdjustmentSpec::Group::crop)
            restored.*row.keyPath = (*snapshot).*row.keyPath;
    }
    m_adjust.setValue(std::move(restored));
}

} // namespace editor
