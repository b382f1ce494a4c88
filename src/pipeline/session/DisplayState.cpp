/*
 * Strips a session down to what it needs to draw its current base. The heavy members are moved
 * into one shared bundle, the session's flags and counters are then reset or advanced, and the
 * bundle goes to the utility queue to be dropped there. Moving leaves those members empty, so a
 * second call finds nothing left in them.
 */
#include "pipeline/session/DisplayState.h"

#include "pipeline/engine/RenderContext.h"
#include "pipeline/raw/RawLinearCache.h"
#include "pipeline/session/PhotoSession.h"
#include "pipeline/session/RawPreview.h"
#include "pipeline/source/ImageSource.h"
#include "platform/GlobalQueues.h"

#include <utility>

namespace pipeline {

namespace {

/// What a release takes from the session, kept together until it is freed.
struct Released {
    std::shared_ptr<RawPreview> draft;
    // May share its texture with the current slot, which then keeps that texture alive.
    std::optional<PhotoSession::NativeBase> nativeBase;
    std::optional<PhotoSession::HistogramBase> histogramBase;
    std::optional<PhotoSession::Slot> otherSlot;
    std::shared_ptr<RawLinearCache> linearCache;
    std::shared_ptr<ImageSource> full;
    std::optional<FullStage> fullStage;
    std::shared_ptr<Texture> zoomTexture;
};

} // namespace

void releaseDisplayState(PhotoSession& session)
{
    if (session.previewPreparationCancellation) {
        session.previewPreparationCancellation->cancel();
        session.previewPreparationCancellation.reset();
    }
    // With current 1 this is slot 0. The current slot must stay filled, because currentSlot()
    // dereferences it unchecked.
    auto& other = session.slots[static_cast<std::size_t>(1 - session.current)];
    auto released = std::make_shared<Released>(Released{
        std::exchange(session.draft, nullptr), std::exchange(session.nativeBase, std::nullopt),
        std::exchange(session.histogramBase, std::nullopt),
        std::exchange(other, std::nullopt), std::exchange(session.linearCache, nullptr),
        std::exchange(session.full, nullptr), std::exchange(session.fullStage, std::nullopt),
        std::exchange(session.zoomTexture, nullptr)});
    // A guide kept for the old revision no longer matches, so toneMaps renders a new one for a RAW
    // session.
    ++session.baseRevision;
    if (session.display)
        session.display->releaseReference();
    session.rawControlsPreparationRequested = false;
    session.dragPreparationRequested = false;
    ++session.rawControlsPreparationGeneration;
    session.fullStageStale = false;
    session.fullRequested = false;
    if (session.context)
        session.context->clearCaches();
    // Freeing hundreds of megabytes is no work for the render queue.
    platform::globalQueue(platform::QualityOfService::utility).async([released = std::move(released)]() mutable {
        released.reset();
    });
}

} // namespace pipeline
