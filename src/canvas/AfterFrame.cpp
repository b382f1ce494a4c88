/*
 * Does the work that follows a canvas frame: it refines the base of a RAW photo once edits rest,
 * schedules preparation, asks for histograms and answers thumbnail requests. run starts from the
 * frame's state, and timers bring about further frames through m_requestFrame. A refinement goes
 * from a snapshot to a worker and returns to m_queue, where applyRefinement installs it if it
 * still matches the inputs. Jobs and timers hold weak references, so pending work does not keep
 * the canvas alive, and the shared inputs are read under their lock.
 */
#include "canvas/AfterFrame.h"

#include "canvas/CanvasPreparation.h"
#include "canvas/HistogramWorker.h"
#include "canvas/ReleaseOffQueue.h"
#include "canvas/SessionProducts.h"
#include "canvas/SessionRefinement.h"
#include "canvas/UrgentUnit.h"
#include "core/Perf.h"
#include "pipeline/admission/RenderWork.h"
#include "pipeline/session/PhotoSession.h"
#include "pipeline/source/FullStage.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/SerialQueue.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace canvas {

namespace {

using platform::now;

// While the original is shown, default adjustments take the place of the edit, so refinement and
// histogram follow what is on screen.
core::Adjustments effectiveEdit(const CanvasInputs& inputs)
{
    return inputs.showOriginal ? core::Adjustments{} : inputs.adjustments;
}

/// The RAW values a refinement develops and a base records.
core::RawParams refinedParams(const core::Adjustments& edit)
{
    return pipeline::developedRawParams(edit.sanitized(), true, true);
}

/// A refinement seen overtaken this soon after its start lengthens the wait before the next.
constexpr double kOvertakenWithin = 1.0;
/// One seen this long after its start means the user paused: the wait starts over.
constexpr double kRestedAfter = 3.0;
/// A thumbnail request is looked at again this long after its deadline.
constexpr double kThumbnailRecheck = 0.05;

} // namespace

// Instances must live in a shared_ptr, because timers and jobs reach back through weak_from_this.
std::shared_ptr<AfterFrame> AfterFrame::make(std::shared_ptr<core::Locked<CanvasInputs>> inputs,
                                             std::shared_ptr<platform::DispatchQueue> queue,
                                             std::function<void()> requestFrame,
                                             std::function<bool()> transitionRunning)
{
    return std::shared_ptr<AfterFrame>(
        new AfterFrame(std::move(inputs), std::move(queue), std::move(requestFrame), std::move(transitionRunning)));
}

// The preparation is built from the members, as the parameters have been moved from by then.
// Members are initialized in declaration order, so the three it uses must be declared before it.
AfterFrame::AfterFrame(std::shared_ptr<core::Locked<CanvasInputs>> inputs,
                       std::shared_ptr<platform::DispatchQueue> queue, std::function<void()> requestFrame,
                       std::function<bool()> transitionRunning)
    : m_inputs(std::move(inputs))
    , m_queue(std::move(queue))
    , m_requestFrame(std::move(requestFrame))
    , m_transitionRunning(std::move(transitionRunning))
    , m_histogram(HistogramWorker::make())
    , m_refinement(std::make_shared<pipeline::RawRefinement>())
    , m_preparation(CanvasPreparation::make(m_inputs, m_queue, m_transitionRunning))
{
}

AfterFrame::~AfterFrame()
{
    // The last reference may be a worker's or the render queue's; neither queue may end on
    // its own thread.
    releaseOffQueue(std::move(m_refinement));
    releaseOffQueue(m_queue);
}

void AfterFrame::run(const std::shared_ptr<pipeline::PhotoSession>& session, const CanvasInputs& state,
                     const Frame& frame)
{
    // Comes before the early return, so thumbnail requests are answered even with no session or
    // while the sidebar is being resized.
    serviceThumbnails();
    if (state.sidebarResizing || !session)
        return;
    // Must run before timeRefinement, which adds the backoff to its wait.
    updateBackoff(state.rawEditGeneration, frame.now);
    const core::Adjustments effective = effectiveEdit(state);
    timeRefinement(session, effective, frame);
    preparation().schedule(session);
    requestHistogram(session, effective, frame);
}

void AfterFrame::updateBackoff(std::uint64_t rawEditGeneration, double frameNow)
{
    if (rawEditGeneration == m_lastRawEdit)
        return;
    m_lastRawEdit = rawEditGeneration;
    if (!m_refineStartedAt)
        return;
    // Taking the start time out makes each refinement count once, however many edits follow. Only
    // the time since the start is judged, not whether the refinement finished. Edits arriving 0.4
    // s after each start raise the backoff from 0 to kRefineDelay, then to twice and four times
    // that, up to the maximum; one after 2 s leaves it alone, and one after more than 3 s clears
    // it.
    const double since = frameNow - *std::exchange(m_refineStartedAt, std::nullopt);
    if (since < kOvertakenWithin)
        m_refineBackoff = std::min(std::max(2 * m_refineBackoff, kRefineDelay), kMaxRefineBackoff);
    else if (since > kRestedAfter)
        m_refineBackoff = 0;
}

bool AfterFrame::refinementExpected(const pipeline::PhotoSession& session, const core::Adjustments& effective,
                                    bool detail) const
{
    // A failure is remembered by its RAW values, so the same values are not tried on every frame,
    // while a change to them allows a new attempt.
    return session.isRaw() && !detail && (!m_refinementFailure || *m_refinementFailure != refinedParams(effective));
}

void AfterFrame::timeRefinement(const std::shared_ptr<pipeline::PhotoSession>& session,
                                const core::Adjustments& effective, const Frame& frame)
{
    if (frame.interactive) {
        // Even a photo that is never refined gets one frame once the edit has rested.
        if (!m_refinePending)
            armRefineTimer(frame.now + kRefineDelay - frame.sinceChange + kTimerSlack);
        return;
    }
    if (session->baseExact || !refinementExpected(*session, effective, frame.detail))
        return;
    // The wait counts from the last change, not from this frame. With a backoff of one
    // kRefineDelay, the refinement starts two delays after the edit came to rest. A timer that
    // fires too early does no harm: its frame computes what is left and arms the next one.
    const double wait = m_refineBackoff + kRefineDelay - frame.sinceChange;
    if (wait <= 0)
        startRefinement(session, effective, frame.presentationGeneration);
    else if (!m_refinePending)
        armRefineTimer(frame.now + wait + kTimerSlack);
}

void AfterFrame::armRefineTimer(double at)
{
    m_refinePending = true;
    std::weak_ptr<AfterFrame> weak = weak_from_this();
    // Timed from the frame's own clock reading: the frame may have taken a while.
    m_queue->after(std::max(at - now(), 0.0), [weak] {
        if (const auto self = weak.lock()) {
            // Cleared before the frame is requested, so that frame can arm a new timer.
            self->m_refinePending = false;
            self->m_requestFrame();
        }
    });
}

void AfterFrame::startRefinement(const std::shared_ptr<pipeline::PhotoSession>& session,
                                 const core::Adjustments& edit, std::uint64_t presentationGeneration)
{
    // One refinement runs at a time. A frame turned away here loses nothing, because
    // applyRefinement ends by requesting another.
    if (m_refinementBusy)
        return;
    m_refinementBusy = true;
    m_refineStartedAt = now();
    ++m_refinementsStarted;
    const std::int64_t revision = session->baseRevision;
    // Records what the result will be valid for. The canvas and the session are held weakly, and
    // the generations and RAW values are compared again during and after the develop.
    const Currency currency{weak_from_this(), session, presentationGeneration,
                            m_inputs->withLock([](CanvasInputs& inputs) { return inputs.rawEditGeneration; }),
                            refinedParams(edit)};
    // Held until the worker is done with it, whichever way the job ends.
    auto unit = UrgentUnit::begin(pipeline::RenderWork::shared(), true);
    // Copied here so that the develop works on fixed values while the session goes on changing.
    const core::Photo photo = session->photo;
    const pipeline::Rect extent = session->currentSlot().base.extent();
    const double scale = session->displayScale;
    std::weak_ptr<pipeline::RawRefinement> weakRefinement = m_refinement;
    const auto worker = m_refinement->worker();
    reducedLinearSnapshot(*session, edit, [=](std::optional<pipeline::RawLinearCache::ReducedSnapshot> snapshot) {
        worker->async([=] {
            std::optional<pipeline::RawRefinement::Result> result;
            // If the refinement is already gone, the result stays empty and the steps below still
            // run, so the urgent unit is ended either way.
            if (auto refinement = weakRefinement.lock()) {
                const double t0 = now();
                try {
                    result = refinement->refine([currency] { return refinementIsCurrent(currency); }, photo, edit,
                                                snapshot, scale, extent);
                } catch (const std::exception&) {
                    // A develop that throws produced nothing, as one that fails.
                }
                if (pipeline::RenderWork::shared().isUnderPressure())
                    refinement->reset();
                core::Perf::shared().note("fit refinement worker", now() - t0);
                releaseOffQueue(std::move(refinement));
            }
            unit->end();
            if (const auto frames = currency.frames.lock()) {
                std::weak_ptr<AfterFrame> weak = frames;
                // Results go back to m_queue, since the worker must not change the busy flag, the
                // recorded failure or the histogram key itself.
                frames->m_queue->async([weak, result = std::move(result), currency, revision]() mutable {
                    if (const auto self = weak.lock())
                        self->applyRefinement(std::move(result), currency, revision);
                });
                releaseOffQueue(frames);
            }
        });
    });
}

// Serves both as the worker's check during the develop and as the last test before a result is
// installed. The inputs are compared under a single lock, so they belong to one moment.
bool AfterFrame::refinementIsCurrent(const Currency& currency)
{
    const auto frames = currency.frames.lock();
    const auto session = currency.session.lock();
    if (!frames || !session)
        return false;
    const bool current = frames->m_inputs->withLock([&](CanvasInputs& inputs) {
        // The RAW values are compared besides the generation because effectiveEdit also depends on
        // showOriginal.
        if (!inputs.active || inputs.sidebarResizing || inputs.session != session ||
            inputs.presentationGeneration != currency.presentationGeneration ||
            inputs.rawEditGeneration != currency.rawEditGeneration ||
            refinedParams(effectiveEdit(inputs)) != currency.params)
            return false;
        // No zoom means the fitted view, which the refinement is made for. Otherwise the zoom may
        // exceed the display scale by a thousandth, to absorb rounding: at a scale of 0.25, a zoom
        // of 0.2502 passes and 0.3 does not.
        return !inputs.layout.zoom || *inputs.layout.zoom <= session->displayScale * 1.001;
    });
    // This may run on the worker: the canvas must not end there.
    releaseOffQueue(frames);
    return current;
}

void AfterFrame::applyRefinement(std::optional<pipeline::RawRefinement::Result> result, const Currency& currency,
                                 std::int64_t baseRevision)
{
    // Cleared even for an overtaken result; otherwise no later refinement could start.
    m_refinementBusy = false;
    const auto session = currency.session.lock();
    if (session && refinementIsCurrent(currency)) {
        // An empty result counts as a failure only while it is current. One from an overtaken job
        // says nothing about whether its RAW values can be developed.
        if (!result)
            m_refinementFailure = currency.params;
        else if (installRefinement(*session, *result, baseRevision))
            m_histogramKey.reset(); // the refined base deserves its own histogram
    }
    if (result)
        releaseOffQueue(std::make_shared<pipeline::RawRefinement::Result>(std::move(*result)));
    // Requested in every case: the frame shows the new base, or gives the edit that overtook this
    // one its turn.
    m_requestFrame();
}

// Forgets what was learnt about the previous photo. The busy and pending flags stay, because the
// job and the timer they stand for still run and clear them on their own.
void AfterFrame::photoSwitched()
{
    m_refinement->reset();
    m_refinementFailure.reset();
    m_refineBackoff = 0;
    m_refineStartedAt.reset();
    m_histogramKey.reset();
}

// Keeps the backoff and the recorded failure, as the photo may come back. Once the inputs are
// inactive, the last call answers waiting thumbnails that the base cannot serve with an empty
// image.
void AfterFrame::deactivated()
{
    m_refinement->reset();
    m_histogramKey.reset();
    serviceThumbnails();
}

void AfterFrame::requestHistogram(const std::shared_ptr<pipeline::PhotoSession>& session,
                                  const core::Adjustments& effective, const Frame& frame)
{
    // The key names the photo and edit last asked for; a match means there is nothing new to show.
    if (m_histogramKey && m_histogramKey->photo == session->photo && m_histogramKey->adjustments == effective)
        return;
    // The source renders on the session's queue, ahead of the next frame's stage: while an edit
    // moves, the photo's histogram follows it at a slower pace, and the frame at rest, which the
    // refinement timer asks for, brings it up to date.
    if (frame.interactive && m_histogramKey && m_histogramKey->photo == session->photo &&
        !platform::hasElapsed(m_histogramAskedAt, kHistogramPace, frame.now))
        return;
    // The check and the request number are taken under the same lock, so an outdated frame cannot
    // obtain a number.
    const auto request = m_inputs->withLock([&](CanvasInputs& inputs) -> std::optional<HistogramWorker::Request> {
        if (!inputs.active || inputs.presentationGeneration != frame.presentationGeneration ||
            inputs.session != session)
            return std::nullopt;
        return m_histogram->nextRequest();
    });
    // Not current: the key stays unrecorded, so the frame of the current edit asks again.
    if (!request)
        return;
    std::weak_ptr<HistogramWorker> worker = m_histogram;
    try {
        (void)histogramImage(*session, effective, [worker, request = *request](pipeline::Image image) {
            if (const auto held = worker.lock())
                held->submit(image, request);
        });
    } catch (const std::exception&) {
        // A photo whose histogram fails must not retry on every frame: the key is recorded below.
    }
    m_histogramKey = HistogramKey{session->photo, effective};
    m_histogramAskedAt = frame.now;
}

// Schedules preparation through the queue, without waiting for a frame to do it.
void AfterFrame::schedulePreparation(std::shared_ptr<pipeline::PhotoSession> session)
{
    std::weak_ptr<AfterFrame> weak = weak_from_this();
    m_queue->async([weak, session = std::move(session)] {
        if (const auto self = weak.lock())
            self->preparation().schedule(session);
    });
}

void AfterFrame::requestEditedThumbnail(std::shared_ptr<pipeline::PhotoSession> session,
                                        const core::Adjustments& edit, Thumbnail completion)
{
    std::weak_ptr<AfterFrame> weak = weak_from_this();
    m_queue->async([weak, session = std::move(session), edit, completion = std::move(completion)]() mutable {
        const auto self = weak.lock();
        // With the canvas or the session gone, the caller still gets an answer: an empty image.
        if (!self || !session) {
            completion(pipeline::Image());
            return;
        }
        self->m_thumbnails.push_back({std::move(session), edit, std::move(completion), now() + kThumbnailPatience});
        // Tried at once, as the current base may already serve; otherwise later frames and the
        // timer below try again.
        self->serviceThumbnails();
        // Answered even when no frame is drawn meanwhile.
        self->m_queue->after(kThumbnailPatience + kThumbnailRecheck, [weak] {
            if (const auto later = weak.lock())
                later->serviceThumbnails();
        });
    });
}

// Each request is rendered, kept or answered with an empty image. It is kept while its session is
// on screen with the same RAW values and its deadline lies ahead, since a refinement may yet bring
// the base it needs.
void AfterFrame::serviceThumbnails()
{
    if (m_thumbnails.empty())
        return;
    const auto [shown, shownParams] = m_inputs->withLock([](CanvasInputs& inputs) {
        // An inactive canvas counts as showing no session, so no request matches it and none is
        // kept waiting.
        return std::pair{inputs.active ? inputs.session : nullptr, effectiveEdit(inputs).rawParams()};
    });
    const double t = now();
    std::vector<ThumbnailRequest> waiting;
    for (ThumbnailRequest& request : m_thumbnails) {
        if (baseServes(*request.session, request.adjustments))
            renderThumbnail(*request.session, request.adjustments, std::move(request.completion));
        else if (shown == request.session && request.adjustments.rawParams() == shownParams
                 && !platform::isDue(request.until, t))
            waiting.push_back(std::move(request));
        else
            request.completion(pipeline::Image());
    }
    // A completion that asks for another thumbnail goes through m_queue first, so it does not add
    // to the list during the loop, and nothing is lost here.
    m_thumbnails = std::move(waiting);
}

} // namespace canvas
