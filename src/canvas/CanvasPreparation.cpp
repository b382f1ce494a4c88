/*
 * Arms timers on the render queue for the photo on screen, checks the shared inputs again when
 * they fire, and only then does the work. RAW photos follow two independent paths, one building
 * the draft and one readying an exposure drag, while other photos get a tone analysis. The draft
 * and the analysis are built on the serial workers and posted back to the render queue, which
 * alone writes them into the session. A "requested" flag in the session marks each path as taken.
 * A refused step clears its flag before asking for a retry, because `schedule` skips a path whose
 * flag is set.
 */
#include "canvas/CanvasPreparation.h"

#include "canvas/ReleaseOffQueue.h"
#include "canvas/UrgentUnit.h"
#include "core/Cancellation.h"
#include "core/Perf.h"
#include "pipeline/admission/RenderWork.h"
#include "pipeline/analysis/PhotoAnalysis.h"
#include "pipeline/io/ImageProbe.h"
#include "pipeline/session/PhotoSession.h"
#include "pipeline/session/RawPreview.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/SerialQueue.h"

#include <algorithm>
#include <exception>
#include <tuple>
#include <utility>

namespace canvas {

namespace {

using platform::now;

/// An analysis waits this long after the switch, a little less than the settle time so that
/// the timer armed for it is never refused.
constexpr double kAnalysisAfterSwitch = CanvasPreparation::kSettleDelay - CanvasPreparation::kRawDraftDelay;
// Rest in seconds that `analysisStillWanted` demands after the last edit, and below it after the
// last zoom change; both must have passed at each of its checks.
constexpr double kAnalysisAfterEdit = 0.6;
constexpr double kAnalysisAfterZoom = 0.3;
constexpr double kAnalysisSide = 256;

/// The quick RAW preview of `photo`, developed once for `edit` on `queue`; nothing when the
/// file cannot be read or decoded, the development fails or `stillWanted` says no.
std::shared_ptr<pipeline::PreparedControls> buildPreview(const core::Photo& photo, double scale,
                                                         const std::shared_ptr<pipeline::CommandQueue>& queue,
                                                         const core::Adjustments& edit,
                                                         const std::function<bool()>& stillWanted)
{
    // A file that cannot be read, a failed development and a withdrawn request all end as null
    // here. The caller asks `stillWanted` once more afterwards to tell a withdrawal from a
    // failure.
    try {
        // Asked before the file is touched, so a request that went stale while waiting its turn on
        // the serial queue costs no read.
        const auto size = stillWanted() ? pipeline::io::filePixelSize(photo.url) : std::nullopt;
        auto preview = size ? pipeline::RawPreview::make(photo, queue, scale, size->width, size->height) : nullptr;
        if (preview && preview->warmControls(edit, *queue, stillWanted))
            return std::make_shared<pipeline::PreparedControls>(
                pipeline::PreparedControls{std::nullopt, std::move(preview)});
    } catch (const std::exception&) {
        // Nothing prepared; the finish decides whether to try again.
    }
    return nullptr;
}

} // namespace

std::shared_ptr<CanvasPreparation> CanvasPreparation::make(std::shared_ptr<core::Locked<CanvasInputs>> inputs,
                                                           std::shared_ptr<platform::DispatchQueue> queue,
                                                           std::function<bool()> transitionRunning)
{
    // The constructor is private, which rules out `make_shared`. Shared ownership is required,
    // since the timers are built on `weak_from_this`.
    return std::shared_ptr<CanvasPreparation>(
        new CanvasPreparation(std::move(inputs), std::move(queue), std::move(transitionRunning)));
}

CanvasPreparation::CanvasPreparation(std::shared_ptr<core::Locked<CanvasInputs>> inputs,
                                     std::shared_ptr<platform::DispatchQueue> queue,
                                     std::function<bool()> transitionRunning)
    : m_inputs(std::move(inputs))
    , m_queue(std::move(queue))
    , m_transitionRunning(std::move(transitionRunning))
    , m_workers(platform::SerialQueue::make("vellomarine.analysis-warmup", platform::QualityOfService::utility))
{
}

CanvasPreparation::~CanvasPreparation()
{
    // The last reference may be held by work on either queue, which cannot join itself.
    releaseOffQueue(std::move(m_workers));
    releaseOffQueue(m_queue);
}

double CanvasPreparation::firstDelay(bool raw, bool hasDraft, double sinceSwitch)
{
    // With a switch 0.2 s ago, a RAW photo without a draft gives 0.05 - 0.2, raised to 0.05 s; any
    // other photo gives 0.7 - 0.2 = 0.5 s. One second after the switch both wait 0.05 s.
    const double delay = raw && !hasDraft ? kRawDraftDelay : kSettleDelay;
    return std::max(delay - sinceSwitch, kRawDraftDelay);
}

bool CanvasPreparation::shows(const pipeline::PhotoSession& session) const
{
    return m_inputs->withLock([&](CanvasInputs& inputs) { return inputs.active && inputs.session.get() == &session; });
}

// May be called repeatedly for the same session: the flags and the results already present turn
// the extra calls into no-ops. A session that is not shown is ignored without touching its flags.
void CanvasPreparation::schedule(const std::shared_ptr<pipeline::PhotoSession>& session)
{
    if (!session)
        return;
    // Both values are read under one lock, so the switch time belongs to the same state that says
    // whether this session is shown.
    const auto [shown, switchedAt] = m_inputs->withLock([&](CanvasInputs& inputs) {
        return std::pair{inputs.active && inputs.session == session, inputs.switchedAt};
    });
    if (!shown)
        return;
    const double delay = firstDelay(session->isRaw(), session->draft != nullptr, now() - switchedAt);
    std::weak_ptr<CanvasPreparation> weak = weak_from_this();
    std::weak_ptr<pipeline::PhotoSession> weakSession = session;
    if (session->isRaw()) {
        // Comes before the draft checks, so that a RAW photo which already has its draft still
        // gets its drag prepared.
        scheduleDragPreparation(session, now() - switchedAt);
        if (session->draft || session->rawControlsPreparationRequested ||
            pipeline::RenderWork::shared().isUnderPressure())
            return;
        // Set only after the pressure check: a call turned away under pressure leaves the flag
        // clear, and a later `schedule` can still arm the timer.
        session->rawControlsPreparationRequested = true;
        // The number travels with the timer and the finished work; both drop out when the session
        // has moved on to a newer one.
        const std::uint64_t generation = ++session->rawControlsPreparationGeneration;
        m_queue->after(delay, [weak, weakSession, generation] {
            const auto self = weak.lock();
            const auto held = weakSession.lock();
            if (self && held)
                self->rawControlsTimer(held, generation);
        });
        return;
    }
    if (session->analysis || session->analysisWarmupRequested)
        return;
    // Stays set until the block posted at the end of `warmAnalysis` clears it, so no second timer
    // is armed while the analysis is pending or running.
    session->analysisWarmupRequested = true;
    // Armed on the render queue so that a later switch finds the timer's target gone or hidden;
    // the work itself runs on the workers.
    m_queue->after(delay, [weak, weakSession] {
        const auto self = weak.lock();
        if (!self)
            return;
        self->m_workers->async([weak, weakSession] {
            const auto again = weak.lock();
            const auto held = weakSession.lock();
            if (again && held)
                again->warmAnalysis(held);
        });
    });
}

void CanvasPreparation::rawControlsTimer(const std::shared_ptr<pipeline::PhotoSession>& session,
                                         std::uint64_t generation)
{
    // An outdated timer leaves the flag alone, since it now belongs to the newer request. Once a
    // draft exists there is nothing left to build.
    if (session->rawControlsPreparationGeneration != generation || !session->isRaw() || session->draft)
        return;
    const double t = now();
    const bool ready = m_inputs->withLock([&](CanvasInputs& inputs) { return canPrepare(inputs, *session, t); });
    if (ready) {
        prepareRawControls(session, generation);
        return;
    }
    // Cleared even when the photo is hidden, so that showing it again can start afresh. While it
    // stays shown, the next look comes about 0.2 s later: 0.15 s until `schedule` runs and 0.05 s
    // for its timer.
    session->rawControlsPreparationRequested = false;
    if (shows(*session))
        retryLater(session);
}

void CanvasPreparation::scheduleDragPreparation(const std::shared_ptr<pipeline::PhotoSession>& session,
                                                double sinceSwitch)
{
    if (session->dragPreparationRequested || pipeline::RenderWork::shared().isUnderPressure())
        return;
    // Stays set after a successful preparation, so later `schedule` calls do not repeat it; only a
    // refusal in `prepareDrag` clears it.
    session->dragPreparationRequested = true;
    std::weak_ptr<CanvasPreparation> weak = weak_from_this();
    std::weak_ptr<pipeline::PhotoSession> weakSession = session;
    // Photos flipped through faster than they settle pay nothing.
    m_queue->after(std::max(kSettleDelay - sinceSwitch, kRawDraftDelay), [weak, weakSession] {
        const auto self = weak.lock();
        const auto held = weakSession.lock();
        if (self && held)
            self->prepareDrag(held);
    });
}

void CanvasPreparation::prepareDrag(const std::shared_ptr<pipeline::PhotoSession>& session)
{
    const double t = now();
    const auto [shown, still, edit] = m_inputs->withLock([&](CanvasInputs& inputs) {
        const bool still =
            !inputs.layout.zoom && !inputs.sidebarResizing && t - inputs.adjustmentsChangedAt >= kEditRest;
        // While the original is on show, the drag is prepared for default adjustments, matching
        // what is on screen rather than the stored edit.
        return std::tuple{inputs.active && inputs.session == session, still,
                          inputs.showOriginal ? core::Adjustments{} : inputs.adjustments};
    });
    // The work holds the render queue for a few frames' time: never while a transition runs.
    const bool transition = m_transitionRunning && m_transitionRunning();
    if (shown && still && !transition && !pipeline::RenderWork::shared().isUnderPressure()) {
        pipeline::prepareExposureDrag(*session, edit);
        return;
    }
    session->dragPreparationRequested = false;
    if (shown)
        retryLater(session);
}

// An edit since the switch decides first: with a switch at 10.0 and an edit at 11.0, the answer is
// no until 11.45 and then yes, even when zoomed or in a transition. Without an edit or pointer
// movement, the photo must sit unzoomed for 2.5 s, here until 12.5.
bool CanvasPreparation::canPrepare(const CanvasInputs& inputs, const pipeline::PhotoSession& session, double t) const
{
    if (!inputs.active || inputs.session.get() != &session)
        return false;
    const bool edited = inputs.adjustmentsChangedAt >= inputs.switchedAt;
    if (edited && t - inputs.adjustmentsChangedAt < kEditRest)
        return false;
    // An edit, or the pointer on the controls, after the switch shows interest in them.
    if (edited || (inputs.controlsIntent && inputs.controlsMovedAt >= inputs.switchedAt))
        return true;
    // Called with the inputs lock held, so the callback must be brief and must not wait for
    // anything that needs that lock.
    const bool transition = m_transitionRunning && m_transitionRunning();
    return !transition && !inputs.layout.zoom && t - inputs.switchedAt >= kIdlePrepareDelay;
}

void CanvasPreparation::prepareRawControls(const std::shared_ptr<pipeline::PhotoSession>& session,
                                           std::uint64_t generation)
{
    const auto [presentation, edit] = m_inputs->withLock([](CanvasInputs& inputs) {
        return std::pair{inputs.presentationGeneration, inputs.adjustments};
    });
    // Each preparation gets its own token and cancels the previous one, so an older build still
    // running sees its `stillWanted` turn false.
    auto cancellation = std::make_shared<core::Cancellation>();
    if (session->previewPreparationCancellation)
        session->previewPreparationCancellation->cancel();
    session->previewPreparationCancellation = cancellation;
    std::weak_ptr<pipeline::PhotoSession> weakSession = session;
    const auto inputs = m_inputs;
    const auto stillWanted = [weakSession, cancellation, inputs, presentation] {
        const auto held = weakSession.lock();
        if (!held || cancellation->isCancelled())
            return false;
        const bool shown =
            inputs->withLock([&](CanvasInputs& current) { return current.showsSession(held, presentation); });
        releaseOffQueue(held); // this may run on the workers, where the session must not end
        return shown;
    };
    // Copied here because the session's fields belong to the render queue; the worker builds from
    // these copies and does not read the session's fields.
    const std::int64_t revision = session->baseRevision;
    const core::Photo photo = session->photo;
    const double scale = session->displayScale;
    const auto queue = session->queue;
    std::weak_ptr<CanvasPreparation> weak = weak_from_this();
    m_workers->async([=] {
        std::shared_ptr<pipeline::PreparedControls> prepared;
        bool stale = !stillWanted();
        if (!stale) {
            // Held only for the build and the check after it; a request already stale never takes
            // a unit.
            const auto unit = UrgentUnit::begin(pipeline::RenderWork::shared(), false);
            prepared = buildPreview(photo, scale, queue, edit, stillWanted);
            stale = !stillWanted();
        }
        const bool wanted = !stale;
        if (const auto self = weak.lock()) {
            self->m_queue->async([weak, prepared, stale, weakSession, generation, wanted, revision] {
                const auto again = weak.lock();
                const auto held = weakSession.lock();
                if (again && held)
                    again->finish(prepared, stale, held, generation, wanted, revision);
                else
                    releaseOffQueue(prepared);
            });
            releaseOffQueue(self);
        }
    });
}

void CanvasPreparation::finish(std::shared_ptr<pipeline::PreparedControls> prepared, bool stale,
                               const std::shared_ptr<pipeline::PhotoSession>& session, std::uint64_t generation,
                               bool stillWanted, std::int64_t revision)
{
    if (session->rawControlsPreparationGeneration != generation) {
        releaseOffQueue(std::move(prepared));
        return;
    }
    // Asked again on the render queue, because the photo may have changed or the token been
    // cancelled while this call waited in the queue.
    const bool wantedNow = stillWanted && shows(*session) &&
                           !(session->previewPreparationCancellation &&
                             session->previewPreparationCancellation->isCancelled());
    if (prepared && wantedNow) {
        // A draft that arrived by another way in the meantime is kept, and the one built here is
        // released.
        if (!session->draft)
            session->draft = prepared->preview;
        session->previewPreparationCancellation.reset();
        session->rawControlsPreparationRequested = false;
        releaseOffQueue(std::move(prepared));
        return;
    }
    releaseOffQueue(std::move(prepared));
    if (stale || !wantedNow) {
        session->rawControlsPreparationRequested = false;
        retryLater(session);
        return;
    }
    // Wanted but nothing came of it: only a new base is worth another try.
    if (session->baseRevision != revision) {
        // With an unchanged revision the flag stays set, so `schedule` does not develop the same
        // failing base over and over.
        session->rawControlsPreparationRequested = false;
        retryLater(session);
    }
}

// Goes back through `schedule`, which checks again that the photo is shown; the caller must have
// cleared its flag first or the retry does nothing.
void CanvasPreparation::retryLater(const std::shared_ptr<pipeline::PhotoSession>& session)
{
    std::weak_ptr<CanvasPreparation> weak = weak_from_this();
    std::weak_ptr<pipeline::PhotoSession> weakSession = session;
    m_queue->after(kRetryDelay, [weak, weakSession] {
        const auto self = weak.lock();
        const auto held = weakSession.lock();
        if (self && held)
            self->schedule(held);
    });
}

void CanvasPreparation::warmAnalysis(const std::shared_ptr<pipeline::PhotoSession>& session)
{
    const auto [go, edit] = m_inputs->withLock([&](CanvasInputs& inputs) {
        const bool settled = platform::hasElapsed(inputs.switchedAt, kAnalysisAfterSwitch, now());
        return std::pair{inputs.active && inputs.session == session && settled, inputs.adjustments};
    });
    std::shared_ptr<pipeline::PhotoAnalysis> analysis;
    if (go) {
        const double t0 = now();
        try {
            analysis = buildAnalysis(*session, edit);
        } catch (const std::exception&) {
            analysis.reset();
        }
        core::Perf::shared().note("Background tone analysis", now() - t0);
    }
    std::weak_ptr<pipeline::PhotoSession> weakSession = session;
    // Captures the inputs instead of this object, so the flag is cleared and the result stored
    // even if the preparation object is gone by then.
    m_queue->async([inputs = m_inputs, weakSession, analysis]() mutable {
        const auto held = weakSession.lock();
        if (!held) {
            releaseOffQueue(std::move(analysis));
            return;
        }
        const bool keep = inputs->withLock([&](CanvasInputs& current) {
            return current.active && current.session == held;
        });
        held->analysisWarmupRequested = false;
        if (keep && !held->analysis)
            held->analysis = std::move(analysis);
        else
            releaseOffQueue(std::move(analysis));
    });
    releaseOffQueue(session);
}

std::shared_ptr<pipeline::PhotoAnalysis> CanvasPreparation::buildAnalysis(const pipeline::PhotoSession& session,
                                                                          const core::Adjustments& edit)
{
    if (!analysisStillWanted(session, edit))
        return nullptr;
    auto analysis = std::make_shared<pipeline::PhotoAnalysis>(session.photo.url, session.photo.isRaw);
    // Only the analysis call sees this copy. The checks compare the untouched `edit`, since the
    // forced dehaze value would usually differ from the live adjustments and make every result
    // look stale.
    core::Adjustments withHaze = edit;
    withHaze.dehaze = 1;
    if (!analysis->source() || !analysisStillWanted(session, edit))
        return nullptr;
    (void)analysis->canonicalAnalysis(withHaze, *session.context, {0, 0, kAnalysisSide, kAnalysisSide});
    return analysisStillWanted(session, edit) ? analysis : nullptr;
}

bool CanvasPreparation::analysisStillWanted(const pipeline::PhotoSession& session, const core::Adjustments& edit) const
{
    // Read before the lock is taken: an edit stamped while waiting for it gives a negative age,
    // which counts as not rested. With an edit at 4.6 and a zoom at 5.0, the analysis is wanted
    // from 5.3, the later of 5.2 and 5.3.
    const double t = now();
    return m_inputs->withLock([&](CanvasInputs& inputs) {
        return inputs.active && inputs.session.get() == &session && inputs.adjustments == edit &&
               t - inputs.adjustmentsChangedAt >= kAnalysisAfterEdit && t - inputs.zoomChangedAt >= kAnalysisAfterZoom;
    });
}

} // namespace canvas
