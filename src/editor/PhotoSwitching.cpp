// Showing photos: generations, burst stepping, session loads, the cached thumbnail first and
// leaving the editor.
#include "editor/EditorModel.h"

#include "editor/CanvasRenderer.h"
#include "editor/EditorLibrary.h"
#include "editor/EditorSessions.h"
#include "platform/Clock.h"
#include "platform/FileWatch.h"
#include "platform/GlobalQueues.h"
#include "platform/MainQueue.h"
#include "platform/WorkItem.h"

#include <QPointer>

#include <set>

namespace editor {

namespace {

void cancelAndClear(std::shared_ptr<platform::WorkItem>& item)
{
    if (item)
        item->cancel();
    item.reset();
}

} // namespace

// Closes the old photo first, while `m_photo` still names it, then switches over and resets the
// per-photo state. The picture then comes from a cached session, or from a load that starts at
// once or, in a burst, after a dwell.
void EditorModel::showPhoto(const core::Photo& photo)
{
    ++m_loadGeneration;
    // Counted apart from `m_loadGeneration`, which `loadSession` raises again: a thumbnail lookup
    // has to stay valid while the session load of the same photo begins.
    ++m_showGeneration;
    ++m_historyMoves;
    cancelAndClear(m_preloadItem);
    cancelAndClear(m_burstLoad);
    const double now = platform::processClock().now();
    // Has to be read before `m_lastShowAt` is overwritten, or no time would seem to have passed
    // since the last show.
    const bool burst = isBurst(now);
    m_lastShowAt = now;
    if (m_status.cropping())
        endCropping(true);
    if (m_status.masking())
        endMasking();
    m_masks.setSelected(std::nullopt);
    m_masks.setComponent(std::nullopt);
    storeEdit();
    // Needs the old `m_photo` to find the direction, and updates `m_lastStep`, which
    // `keepSessionsAround` uses next to pick the neighbours.
    const std::optional<double> slide = slideTo(photo);
    keepSessionsAround(photo);
    m_photo = photo;
    m_fileWatch->watch(photo.url);
    Q_EMIT photoChanged();

    const auto held = library();
    const core::Adjustments edit = (held ? held->storedEdit(photo.url) : std::nullopt).value_or(core::Adjustments{});
    m_adjust.setValueSilently(edit);
    m_status.setLoading(true);
    m_status.setFailed(false);
    m_status.setShowOriginal(false);
    m_status.setAsShotKelvin(std::nullopt);
    m_status.setEyedropper(false);
    m_histogram.setBins({});
    m_histogram.setClipped({0, 0, 0});

    const auto size = metaSize(photo);
    const auto cached = m_sessions.cachedSession(photo, sessionScale(size));
    const std::uint64_t previewGeneration = m_renderer->showPhoto(photo, edit, cached, slide);
    if (cached) {
        applySessionInfo(*cached);
        return;
    }
    // Until a session reports its size, zero makes `imageToView` return nothing, so masks are not
    // mapped with the previous photo's dimensions.
    m_status.setImageSize({0, 0});
    if (!burst) {
        loadSession(photo);
    } else {
        QPointer<EditorModel> weak(this);
        const std::uint64_t generation = m_loadGeneration;
        // The next `showPhoto` cancels this item, so while photos are stepped through quickly only
        // one that stays for the dwell gets a session load.
        m_burstLoad = platform::WorkItem::make([weak, generation, photo] {
            if (weak)
                weak->burstLoadFired(generation, photo);
        });
        platform::mainQueue().after(kBurstDwell, m_burstLoad);
    }
    if (!edit.isDefaultEdit() && size)
        loadCachedThumbnail(photo, edit, *size, previewGeneration);
}

bool EditorModel::isBurst(double now) const
{
    // Equal to the interval is no burst.
    return m_photo && !platform::hasElapsed(m_lastShowAt, kBurstInterval, now);
}

// Gives the direction of the step in the visible list, 1 or -1: going from index 7 to 3 gives -1,
// whatever the distance. When either photo is not visible or both are the same, `m_lastStep` keeps
// its earlier value.
std::optional<double> EditorModel::slideTo(const core::Photo& photo)
{
    const auto held = library();
    if (!m_photo || !held)
        return std::nullopt;
    const auto from = held->visibleIndex(m_photo->url);
    const auto to = held->visibleIndex(photo.url);
    if (!from || !to || *from == *to)
        return std::nullopt;
    m_lastStep = *from < *to ? 1 : -1;
    return static_cast<double>(m_lastStep);
}

void EditorModel::keepSessionsAround(const core::Photo& photo)
{
    m_sessions.setProtectedURL(photo.url);
    std::set<Url> wanted{photo.url};
    if (const auto held = library()) {
        for (const core::Photo& neighbour : held->neighbours(photo, m_lastStep))
            wanted.insert(neighbour.url);
    }
    m_sessions.setWanted(wanted, false);
}

void EditorModel::applySessionInfo(const pipeline::PhotoSession& session)
{
    m_status.setImageSize(session.size);
    m_status.setAsShotKelvin(session.asShotKelvin);
}

void EditorModel::loadSession(const core::Photo& photo)
{
    const std::uint64_t generation = ++m_loadGeneration;
    // Takes the larger scale so that the session suffices for both estimates: 0.4 and 0.5 load at
    // 0.5.
    const double scale = std::max(sessionScale(metaSize(photo)), m_renderer->fitSessionScale());
    QPointer<EditorModel> weak(this);
    m_sessions.obtain(photo, m_adjust.value(), true, std::nullopt, scale,
                      [weak, generation, photo](std::shared_ptr<pipeline::PhotoSession> session) {
                          if (weak)
                              weak->sessionLoaded(std::move(session), generation, photo);
                      });
}

// The photo is compared as well as the generation because `forgetPhoto` clears `m_photo` without
// raising `m_loadGeneration`.
bool EditorModel::isStale(std::uint64_t generation, const core::Photo& photo) const
{
    return generation != m_loadGeneration || !m_photo || *m_photo != photo;
}

void EditorModel::sessionLoaded(std::shared_ptr<pipeline::PhotoSession> session, std::uint64_t generation,
                                const core::Photo& photo)
{
    if (isStale(generation, photo))
        return;
    if (!session) {
        // No frame will follow a failed load, so loading has to end here.
        m_status.setLoading(false);
        m_status.setFailed(true);
        m_renderer->updateInputs(photo.url);
        return;
    }
    // Loading ends with the first frame shown, not here.
    m_renderer->updateLayoutInput(session);
    applySessionInfo(*session);
}

void EditorModel::burstLoadFired(std::uint64_t generation, const core::Photo& photo)
{
    if (isStale(generation, photo))
        return;
    m_burstLoad.reset();
    // Raises the generation this call was checked against, so the check has to come first.
    loadSession(photo);
}

// Looks the image up on a background queue and returns to the main queue before touching the
// model. Both the show generation and the renderer's preview generation travel along, so a late
// result can be matched to the showing that asked for it.
void EditorModel::loadCachedThumbnail(const core::Photo& photo, const core::Adjustments& edit, PixelDimensions size,
                                      std::uint64_t previewGeneration)
{
    if (!m_cachedThumbnail)
        return;
    QPointer<EditorModel> weak(this);
    const std::uint64_t showGeneration = m_showGeneration;
    // The lookup gets its own copy of the function: it may outlive the model.
    platform::globalQueue(platform::QualityOfService::userInteractive)
        .async([lookup = m_cachedThumbnail, weak, photo, edit, size, showGeneration, previewGeneration] {
            QImage image = lookup(photo, edit);
            if (image.isNull())
                return;
            platform::mainQueue().async([weak, image, photo, size, showGeneration, previewGeneration] {
                if (weak)
                    weak->applyCachedThumbnail(image, photo, showGeneration, size, previewGeneration);
            });
        });
}

void EditorModel::applyCachedThumbnail(const QImage& image, const core::Photo& photo, std::uint64_t showGeneration,
                                       PixelDimensions size, std::uint64_t previewGeneration)
{
    if (showGeneration != m_showGeneration || !m_photo || *m_photo != photo)
        return;
    m_renderer->setLayoutInputs(image, photo, previewGeneration, size);
}

// Ends cropping and masking and stores the edit before `m_photo` is cleared. Raising both
// generations makes session loads and thumbnails still under way arrive stale.
void EditorModel::leaveEditor()
{
    ++m_loadGeneration;
    ++m_showGeneration;
    ++m_historyMoves;
    cancelAndClear(m_burstLoad);
    m_lastShowAt = 0;
    if (m_status.cropping())
        endCropping(true);
    if (m_status.masking())
        endMasking();
    cancelAndClear(m_preloadItem);
    storeEdit();
    m_fileWatch->clear();
    m_sessions.setProtectedURL(std::nullopt);
    std::set<Url> wanted;
    // Collected before the reset below, so the session of the photo just left stays wanted.
    if (m_photo)
        wanted.insert(m_photo->url);
    m_sessions.setWanted(wanted, true);
    m_photo.reset();
    m_lastStep = 1;
    Q_EMIT photoChanged();
    m_renderer->deactivate();
    m_sessions.releaseDisplayStates(m_renderer->queue());
}

// Unlike `leaveEditor`, stores nothing and cancels the pending save. Results still under way are
// dropped because `m_photo` is empty when they arrive.
void EditorModel::forgetPhoto()
{
    cancelAndClear(m_saveItem);
    m_fileWatch->clear();
    ++m_historyMoves;
    m_photo.reset();
    Q_EMIT photoChanged();
}

} // namespace editor
