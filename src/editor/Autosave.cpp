// The change handler, the autosave and the neighbour preload, and the mask selection repair.
#include "editor/EditorModel.h"

#include "editor/CanvasRenderer.h"
#include "editor/EditorLibrary.h"
#include "editor/EditorSessions.h"
#include "platform/MainQueue.h"
#include "platform/WorkItem.h"

#include <QPointer>

#include <algorithm>
#include <set>

namespace editor {

void EditorModel::adjustmentsChanged(const core::Adjustments& edit)
{
    // Opens a preload started are cancelled here; the preload after this change restarts them.
    m_sessions.cancelBackgroundOpens();
    m_renderer->setAdjustments(edit);
    scheduleSave();
    schedulePreload();
    if (!m_status.masking())
        return;
    // The repair reads the recipe from the model, not from `edit`, so the new value must already
    // be assigned when this handler runs. It comes before the callback, which then finds a
    // selection that matches the recipe.
    validateMaskSelection();
    if (m_onMaskDisplayChange)
        m_onMaskDisplayChange();
}

void EditorModel::scheduleSave()
{
    if (m_saveItem)
        m_saveItem->cancel();
    // The queued item can outlive the model; the weak pointer is then null and the item does
    // nothing.
    QPointer<EditorModel> weak(this);
    // Postpone: every change restarts the delay, so only the last of a burst saves.
    m_saveItem = platform::WorkItem::make([weak] {
        if (weak)
            weak->saveEdit();
    });
    platform::mainQueue().after(kSaveDelay, m_saveItem);
}

void EditorModel::saveEdit()
{
    // The catch-up comes before `storeEdit` reads the recipe, so the value compared and committed
    // is the one that holds after it.
    if (m_photo) {
        if (const auto held = library())
            held->catchUpWithFile(*m_photo);
    }
    storeEdit();
}

void EditorModel::fileStirred()
{
    if (!m_photo)
        return;
    if (const auto held = library())
        held->catchUpWithFile(*m_photo);
}

void EditorModel::storeEdit()
{
    // A direct call stores now and drops the pending save, so the same edit is not saved a second
    // time when the delay ends.
    if (m_saveItem) {
        m_saveItem->cancel();
        m_saveItem.reset();
    }
    if (!m_photo)
        return;
    const auto held = library();
    const std::optional<core::Adjustments> stored = held ? held->storedEdit(m_photo->url) : std::nullopt;
    const core::Adjustments current = m_adjust.value();
    // With no library or no stored edit there is nothing to compare with, which counts as a
    // change, so the thumbnail is requested.
    if (!stored || *stored != current)
        m_renderer->requestEditedThumbnail(*m_photo, current);
    // Committed every time: the library retries what it could not write yet.
    if (held)
        held->commitEdit(m_photo->url, current);
}

void EditorModel::schedulePreload()
{
    // Cancelled before the checks below, so a preload planned earlier does not run on when no new
    // one may be scheduled.
    if (m_preloadItem)
        m_preloadItem->cancel();
    if (m_status.isLoading() || !m_photo)
        return;
    QPointer<EditorModel> weak(this);
    m_preloadItem = platform::WorkItem::make([weak] {
        if (weak)
            weak->preloadNeighbours();
    });
    platform::mainQueue().after(kPreloadDelay, m_preloadItem);
}

void EditorModel::preloadNeighbours()
{
    // Checked again because the photo, the loading state or the library may have changed during
    // the delay.
    const auto held = library();
    if (m_status.isLoading() || m_status.failed() || !m_photo || !held)
        return;
    const std::vector<core::Photo> neighbours = held->neighbours(*m_photo, m_lastStep);
    // The open photo belongs to the wanted set along with its neighbours, and the set is handed
    // over before any session is requested.
    std::set<Url> wanted{m_photo->url};
    for (const core::Photo& neighbour : neighbours)
        wanted.insert(neighbour.url);
    m_sessions.setWanted(wanted, false);
    for (const core::Photo& neighbour : neighbours) {
        const auto size = metaSize(neighbour);
        // A neighbour without a stored edit is opened with the default recipe. The result is
        // ignored, as the call only serves to open the session ahead of time.
        const core::Adjustments edit = held->storedEdit(neighbour.url).value_or(core::Adjustments{});
        m_sessions.obtain(neighbour, edit, false, size, sessionScale(size), [](auto) {});
    }
}

// Brings the selection back in line with the recipe after masks or shapes have gone, for example
// through undo. A vanished mask clears the whole selection, and a mask without shapes clears only
// the shape. If the selected shape is missing or none is selected, the last one is taken: with
// shapes A and B left and C selected, B becomes selected.
void EditorModel::validateMaskSelection()
{
    const auto& masks = m_adjust.value().masks;
    const auto mask = std::ranges::find_if(masks, [&](const core::LocalMask& each) {
        return m_masks.selected() && each.id == *m_masks.selected();
    });
    // Without a selected mask the search matches nothing and also ends here, and the selection is
    // left alone.
    if (mask == masks.end()) {
        if (m_masks.selected())
            selectMask(std::nullopt, std::nullopt);
        return;
    }
    if (mask->components.empty()) {
        m_masks.setComponent(std::nullopt);
        return;
    }
    const bool shapeExists = std::ranges::any_of(mask->components, [&](const core::MaskComponent& shape) {
        return m_masks.component() && shape.id == *m_masks.component();
    });
    if (!shapeExists)
        m_masks.setComponent(mask->components.back().id);
}

} // namespace editor
