/*
 * Delays each refinement until the controls have rested, runs it on the worker and brings the
 * result back to the main queue. A shared generation counter ties the stages together: each change
 * or cancel raises it, and a stage holding an older number finds itself outdated.
 */
#include "pipeline/session/RefinementSchedule.h"

#include "core/DeferRelease.h"
#include "pipeline/admission/RenderWork.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "platform/WorkItem.h"

namespace pipeline {

RefinementSchedule::RefinementSchedule(std::shared_ptr<RawRefinement> refinement, Deliver deliver)
    : m_refinement(std::move(refinement)), m_deliver(std::make_shared<const Deliver>(std::move(deliver))),
      m_generation(std::make_shared<std::atomic<std::uint64_t>>(0))
{
}

RefinementSchedule::~RefinementSchedule()
{
    cancel();
}

void RefinementSchedule::cancel()
{
    // Cancelling the timer alone cannot stop a job already on the worker; the raised number does.
    ++*m_generation;
    if (m_scheduled)
        m_scheduled->cancel();
    m_scheduled.reset();
}

void RefinementSchedule::controlsChanged(Request request)
{
    cancel(); // postpone mode: the rest period starts again with every change
    const std::uint64_t generation = m_generation->load();
    auto current = m_generation;
    // The closures hold this weakly, so once the schedule is destroyed its callback is no longer
    // reached.
    std::weak_ptr<const Deliver> deliver = m_deliver;
    std::shared_ptr<RawRefinement> refinement = m_refinement;
    m_scheduled = platform::mainQueue().after(kRestSeconds, [=] {
        refinement->worker()->async([=] {
            const auto stillWanted = [&] { return current->load() == generation; };
            auto result = refinement->refine(stillWanted, request.photo, request.adjustments, request.seed,
                                             request.scale, request.extent);
            // Under memory pressure the renderer goes after each refinement, result or not.
            if (RenderWork::shared().isUnderPressure())
                refinement->reset();
            // The refinement must never be destroyed on its own worker.
            core::deferRelease(refinement);
            if (!result)
                return;
            platform::mainQueue().async([=, result = std::move(*result)] {
                const auto target = deliver.lock();
                // Checked again because a change can arrive between the refinement's end and this
                // delivery.
                if (target && current->load() == generation)
                    (*target)(result);
            });
        });
    });
}

} // namespace pipeline
