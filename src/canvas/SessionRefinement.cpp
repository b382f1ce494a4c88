/*
 * Connects a session with its full-quality refinement: one function hands out the reduced linear
 * copy, the other swaps a finished result in as the base. The swap is guarded by the base
 * revision, so a result computed for an earlier base is dropped.
 */
#include "canvas/SessionRefinement.h"

#include "core/DeferRelease.h"
#include "pipeline/engine/CommandBuffer.h"
#include "pipeline/engine/CommandQueue.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/session/PhotoSession.h"
#include "pipeline/source/ImageSource.h"

#include <utility>

namespace canvas {

void reducedLinearSnapshot(pipeline::PhotoSession& session, const core::Adjustments& edit,
                           std::function<void(std::optional<pipeline::RawLinearCache::ReducedSnapshot>)> answer)
{
    std::optional<pipeline::RawLinearCache::ReducedSnapshot> snapshot;
    // White balance and sharpness must match, or the copy would belong to another development.
    if (session.linearCache && session.display && session.display->linearCacheMatches(edit, *session.linearCache))
        snapshot = session.linearCache->reducedSnapshot();
    const auto buffer = snapshot ? session.queue->commandBuffer() : nullptr;
    if (!buffer) {
        answer(std::nullopt);
        return;
    }
    // An empty buffer behind the session's queued work: it completes once the copy is filled.
    buffer->addCompletedHandler([answer = std::move(answer), snapshot](pipeline::CommandBuffer& done) {
        const bool ok = done.status() == pipeline::CommandBuffer::Status::completed && done.error().empty();
        answer(ok ? snapshot : std::nullopt);
    });
    buffer->commit();
}

bool installRefinement(pipeline::PhotoSession& session, const pipeline::RawRefinement::Result& result,
                       std::int64_t revision)
{
    // All checks come before the first write, so a refusal leaves the session untouched. A result
    // started at revision 7 is refused once the base is at 8.
    if (session.baseRevision != revision || !session.baseParams || *session.baseParams != result.params ||
        session.baseExact || result.image.extent() != session.currentSlot().base.extent())
        return false;
    session.slots[static_cast<std::size_t>(session.current)] =
        pipeline::PhotoSession::Slot{result.texture, result.image};
    // Holds the old cache across the replacement below, so that its last reference is not dropped
    // by the assignment.
    auto aside = session.linearCache;
    if (result.linear) {
        if (session.display)
            session.display->releaseReference();
        session.linearCache = std::make_shared<pipeline::RawLinearCache>(session.queue, false, true);
        session.linearCache->seed(*result.linear);
        session.dragPreparationRequested = false; // its planes went with the old linear image
    }
    session.baseExact = true;
    // Makes the cached histogram base stale and turns away other results begun for the previous
    // revision.
    ++session.baseRevision;
    core::deferRelease(std::move(aside));
    return true;
}

} // namespace canvas
