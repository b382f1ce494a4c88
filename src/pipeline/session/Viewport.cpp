/*
 * Draws the zoomed part of a photo from its full-resolution source and frees that source later. A
 * frame first brings the session's base stage up to date, then takes its picture from the kept
 * full stage, a newly developed one or a live development, and sends it through the tone maps, the
 * filter graph and one transform. The kept stage, its stale flag and the event counter live in the
 * session, so calls must not overlap.
 */
#include "pipeline/session/Viewport.h"

#include "core/Perf.h"
#include "pipeline/engine/CommandBuffer.h"
#include "pipeline/engine/CommandQueue.h"
#include "pipeline/engine/Event.h"
#include "pipeline/engine/FlatEdges.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/graph/Pipeline.h"
#include "pipeline/raw/RawLinearCache.h"
#include "pipeline/session/PhotoSession.h"
#include "pipeline/source/FullStage.h"
#include "pipeline/source/ImageSource.h"
#include "platform/Clock.h"

namespace pipeline {
namespace {

using core::ExportError;

using platform::now;

/// Notes the viewport's time on every way out.
class ViewportTiming {
public:
    ViewportTiming() : m_start(now()) {}
    ~ViewportTiming() { core::Perf::shared().note("full-resolution viewport", now() - m_start); }
    ViewportTiming(const ViewportTiming&) = delete;
    ViewportTiming& operator=(const ViewportTiming&) = delete;

private:
    double m_start;
};

/// A full stage of `edit` developed on the session queue, its texture reused when the size
/// matches; the old stage is dropped first because its texture is about to be rewritten.
std::optional<FullStage> developFullStage(PhotoSession& session, const core::Adjustments& edit)
{
    const auto buffer = session.queue->commandBuffer();
    if (!buffer)
        return std::nullopt;
    // This copy of the pointer keeps the texture alive across the reset below. If staging then
    // fails, the session is left without a full stage.
    std::shared_ptr<Texture> reuse = session.fullStage ? session.fullStage->texture : nullptr;
    session.fullStage.reset();
    auto stage = stageFullTexture(*session.full, edit, std::move(reuse), *buffer, *session.context, nullptr);
    if (!stage)
        return std::nullopt;
    // The counter moves only once the render is encoded, and the signal follows that render in the
    // buffer. Reaching the value therefore means the texture is filled, and a failed stage leaves
    // no value that would never be signalled.
    ++session.eventValue;
    buffer->encodeSignal(session.event, session.eventValue);
    buffer->commit();
    return stage;
}

} // namespace

bool fullStagePossible(const PhotoSession& session)
{
    if (!session.full)
        return false;
    const IntRect extent = session.full->extent().integral();
    return !extent.isEmpty() && extent.width <= kMaxTextureSide && extent.height <= kMaxTextureSide;
}

std::expected<Image, ExportError> renderViewport(PhotoSession& session, const core::Adjustments& edit,
                                                 const AffineTransform& toDrawable,
                                                 std::optional<std::uint64_t> displayValue, bool interactive,
                                                 int width, int height)
{
    if (!session.full)
        return Image{};
    const ViewportTiming timing;
    if (const auto staged = stageRaw(session, edit, displayValue, interactive); !staged)
        return std::unexpected(staged.error());
    const bool raw = session.isRaw();
    // Must be derived just as stageFullTexture derives the stored parameters, or the comparisons
    // below would never match.
    const core::RawParams wanted = developedRawParams(edit, raw, false);
    Image full;
    if (session.fullStage && session.fullStage->params == wanted) {
        full = session.fullStage->image;
    } else if (fullStagePossible(session) && platform::hasElapsed(session.rawParamsChangedAt, kFullStageRest, now())) {
        // Developing at each step of a drag would be wasted work: with the last change at 10.0 s,
        // a frame at 10.1 s skips this and one at 10.3 s gets here.
        session.fullStage = developFullStage(session, edit);
        if (session.fullStage)
            full = session.fullStage->image;
    }
    // Worked out after the attempt above, so a failed development also counts as stale.
    session.fullStageStale = !session.fullStage || session.fullStage->params != wanted;
    if (full.isNull()) {
        // Also taken when the development above failed; the null image is not an error.
        if (raw && fullStagePossible(session))
            return Image{};
        full = session.full->stage(edit, true, nullptr, false, false);
        if (full.isNull())
            return Image{};
    }
    const auto maps = session.toneMaps(edit, full.extent());
    if (!maps)
        return std::unexpected(maps.error());
    Image edited = Pipeline::apply(full, edit, *maps, raw, 1.0);
    if (edited.isNull())
        return std::unexpected(ExportError::renderFailed);
    return transformedFlat(edited, toDrawable).cropped({0, 0, static_cast<double>(width), static_cast<double>(height)});
}

void releaseFullResolution(PhotoSession& session)
{
    const bool holdsSnapshot = session.linearCache && !session.linearCache->snapshot().isNull();
    if (!session.full && !session.fullStage && !holdsSnapshot)
        return;
    session.full.reset();
    session.fullStage.reset();
    session.fullStageStale = false;
    session.fullRequested = false;
    session.zoomTexture.reset();
    if (holdsSnapshot) {
        // Taken before the reset, since the cache that holds it goes next. Without a reduced copy
        // the session ends up with no linear cache at all.
        const auto reduced = session.linearCache->reducedSnapshot();
        session.linearCache.reset();
        if (reduced) {
            session.linearCache = std::make_shared<RawLinearCache>(session.queue, false, true);
            session.linearCache->seed(*reduced);
        }
    }
    session.context->clearCaches();
}

} // namespace pipeline
