/*
 * Draws the canvas's frames on the render queue and hands them to the main thread to be presented.
 * A request marks the shared inputs busy and posts a pass; requests made while one is under way
 * mark them dirty, which brings another pass. A pass copies the inputs, composes the photo from a
 * session, a preview or a held picture, adds mask tint, transitions and background, and renders a
 * bitmap. The main thread presents it and gives back its frame slot. The inputs have their own
 * lock, `m_mutex` guards counters, reports and the probe, and `m_state` relies on the serial queue
 * instead of a lock.
 */
#include "canvas/CanvasFrames.h"

#include "canvas/AfterFrame.h"
#include "canvas/FrameBitmap.h"
#include "canvas/FrameComposition.h"
#include "canvas/FrameScheduler.h"
#include "canvas/FrameTransitions.h"
#include "canvas/MaskTint.h"
#include "canvas/ReleaseOffQueue.h"
#include "core/Perf.h"
#include "pipeline/engine/Compositing.h"
#include "pipeline/engine/Event.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/session/DisplayState.h"
#include "pipeline/session/PhotoSession.h"
#include "pipeline/session/Viewport.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/MainQueue.h"

#include <cmath>
#include <exception>
#include <optional>
#include <utility>

namespace canvas {

namespace {

using platform::now;

/// A frame drawn while the user moves a control: one drawn after the edit rests replaces it.
bool isMoving(const CanvasInputs& state, double frameNow)
{
    return !platform::hasElapsed(state.adjustmentsChangedAt, CanvasFrames::kInteractiveWindow, frameNow);
}

/// The drawable in whole pixels, when a view shows frames of it at all.
struct DrawnSize {
    int width;
    int height;
};
std::optional<DrawnSize> drawnSize(const CanvasInputs& state)
{
    const int width = static_cast<int>(std::lround(state.layout.drawable.width));
    const int height = static_cast<int>(std::lround(state.layout.drawable.height));
    // Sizes are rounded before this test: a width of 1.4 becomes 1 and gives nothing, while 1.5
    // becomes 2 and is drawn.
    if (!state.viewAttached || width <= 1 || height <= 1)
        return std::nullopt;
    return DrawnSize{width, height};
}

} // namespace

/// Frame-to-frame state; touched only on the render queue.
struct CanvasFrames::FrameState {
    // Starts far in the past so that pacing does not hold back the very first pass.
    double lastRenderAt = -1e9;
    // Grows by one with each session or preview frame that renders; a frame that fails or draws
    // the leaving picture does not advance it.
    std::uint64_t displayValue = 0;
    // The latest composed photo with its mask tint, before transitions. It is the picture held
    // while a new photo has nothing to draw, and the one a preview fades from.
    pipeline::Image lastPlaced;
    // The latest picture after transitions but before the background. Slides, cross-fades and the
    // leaving snapshot start from it.
    pipeline::Image lastShown;
    bool showingPreview = false;
    FrameTransitions transitions;
    struct Leaving {
        pipeline::Image image;
        double until = 0;
    };
    // The picture that lingers after deactivation, with the time at which it ends.
    std::optional<Leaving> leaving;
    std::shared_ptr<pipeline::PhotoSession> renderedSession;
    // Each of these flags means that one delayed frame request is already queued, so the frames
    // drawn meanwhile do not queue more.
    bool restagePending = false;
    bool settlePending = false;
    bool exactPending = false;
    // The session whose zoomed viewport was last drawn; `endZoomedView` uses it to notice that the
    // zoomed view has ended.
    std::shared_ptr<pipeline::PhotoSession> zoomedSession;
    // Everything but `pixels` is the key: the pixels may be reused only while session, base
    // revision, edit, original switch and layout are all unchanged.
    struct Finished {
        std::shared_ptr<pipeline::PhotoSession> session;
        std::int64_t revision = 0;
        core::Adjustments adjustments;
        bool showOriginal = false;
        CanvasLayout layout;
        pipeline::Image pixels;
    };
    std::optional<Finished> finished; ///< the composed picture kept while transitions run
    std::optional<FramePlacement> lastPlacement; ///< kept only while the mask tool is on
    FrameBitmap bitmap;
};

// `held` marks a picture of an earlier photo that stands in while the current one has nothing to
// draw. Such a frame gets no mask tint and no mat, and does not count as showing the current
// photo.
struct CanvasFrames::Composed {
    pipeline::Image image;
    bool held = false;
};

// The callbacks need a weak pointer to the finished object, which the constructor cannot supply,
// so the `AfterFrame` is attached here. Strong captures would form a cycle, because the frames own
// the `AfterFrame` that holds the callbacks.
std::shared_ptr<CanvasFrames> CanvasFrames::make(std::shared_ptr<core::Locked<CanvasInputs>> inputs,
                                                 std::shared_ptr<platform::DispatchQueue> queue,
                                                 std::shared_ptr<PresentedFrames> target, double refreshRate)
{
    auto frames = std::shared_ptr<CanvasFrames>(
        new CanvasFrames(std::move(inputs), std::move(queue), std::move(target), refreshRate));
    std::weak_ptr<CanvasFrames> weak = frames;
    frames->m_afterFrame = AfterFrame::make(
        frames->m_inputs, frames->m_queue,
        [weak] {
            if (const auto self = weak.lock())
                self->requestFrame();
        },
        [weak] {
            // Reads `m_state`, so this callback has to run on the render queue.
            const auto self = weak.lock();
            return self && self->m_state->transitions.fading();
        });
    return frames;
}

CanvasFrames::CanvasFrames(std::shared_ptr<core::Locked<CanvasInputs>> inputs,
                           std::shared_ptr<platform::DispatchQueue> queue, std::shared_ptr<PresentedFrames> target,
                           double refreshRate)
    : m_inputs(std::move(inputs))
    , m_queue(std::move(queue))
    , m_target(std::move(target))
    , m_refreshRate(refreshRate)
    , m_renderTick(FrameScheduler::makeId())
    , m_frameTick(FrameScheduler::makeId())
    , m_state(std::make_unique<FrameState>())
{
}

CanvasFrames::~CanvasFrames()
{
    // Posted work may hold the last reference, on the render queue itself, which cannot join
    // its own thread: whatever keeps the queue goes elsewhere.
    struct QueueHolders {
        std::shared_ptr<platform::DispatchQueue> queue;
        std::shared_ptr<FrameScheduler> scheduler;
        std::shared_ptr<AfterFrame> afterFrame;
    };
    // Moving the holders out leaves the members empty, so their own destruction after this body
    // has nothing left to release on the current thread.
    releaseOffQueue(std::make_shared<QueueHolders>(
        QueueHolders{std::move(m_queue), std::move(m_scheduler), std::move(m_afterFrame)}));
}

// The reports are read under the same mutex, copied, and called after it is released, so a
// callback may call back into this class without deadlock.
void CanvasFrames::setReports(FrameReports reports)
{
    std::lock_guard lock(m_mutex);
    m_reports = std::move(reports);
}

// Counts slots taken by `takeFrameSlot` and not yet given back, including frames rendered but
// still waiting for the main thread.
int CanvasFrames::framesInFlight() const
{
    std::lock_guard lock(m_mutex);
    return m_inFlight;
}

// Counts passes begun, including those that find nothing to draw.
std::uint64_t CanvasFrames::passCount() const
{
    std::lock_guard lock(m_mutex);
    return m_passes;
}

// The probe runs once, after the pass has cleared `dirty` and before it copies the inputs. A
// `requestFrame` made from it therefore marks the inputs dirty again and leads to a further pass.
void CanvasFrames::runDuringNextPass(std::function<void()> probe)
{
    std::lock_guard lock(m_mutex);
    m_passProbe = std::move(probe);
}

void CanvasFrames::postToQueue(std::function<void(CanvasFrames&)> work)
{
    // The weak capture lets queued work lapse once the frames are gone instead of keeping them
    // alive.
    std::weak_ptr<CanvasFrames> weak = weak_from_this();
    m_queue->async([weak, work = std::move(work)] {
        if (const auto self = weak.lock())
            work(*self);
    });
}

// Created on first use without a lock, so it may be called from the render queue only.
FrameScheduler& CanvasFrames::scheduler()
{
    if (!m_scheduler)
        m_scheduler = FrameScheduler::make(m_queue, m_refreshRate);
    return *m_scheduler;
}

void CanvasFrames::setRefreshRate(double hertz)
{
    postToQueue([hertz](CanvasFrames& frames) {
        // Stored first, because the call below may be what creates the scheduler, which takes its
        // rate from this member.
        frames.m_refreshRate = hertz;
        frames.scheduler().setRefreshRate(hertz);
    });
}

// Merges bursts. Of three calls made before the pass starts, the first posts it and the others set
// `dirty`, which the pass clears before it copies the inputs, so one pass serves all three. If the
// last two arrive after that copy, they lead to one further pass between them.
void CanvasFrames::requestFrame()
{
    const bool post = m_inputs->withLock([](CanvasInputs& inputs) {
        if (inputs.busy) {
            inputs.dirty = true;
            return false;
        }
        inputs.busy = true;
        return true;
    });
    if (post)
        postToQueue([](CanvasFrames& frames) { frames.renderIfReady(); });
}

// With no recent edit a pass may start at once. Within the interactive window after an edit it
// must wait until one pacing interval has gone by since the previous pass started.
bool CanvasFrames::isReadyToRender()
{
    const double t = now();
    const double editedAt = m_inputs->withLock([](CanvasInputs& inputs) { return inputs.adjustmentsChangedAt; });
    if (platform::hasElapsed(editedAt, kInteractiveWindow, t))
        return true;
    return platform::hasElapsed(m_state->lastRenderAt, kPacingInterval, t);
}

void CanvasFrames::renderIfReady()
{
    if (isReadyToRender())
        renderPass();
    else
        waitForRefresh();
}

// The tick is registered before staging begins, since staging occupies the same queue and may take
// a while.
void CanvasFrames::waitForRefresh()
{
    armRenderTick();
    stageAhead();
}

void CanvasFrames::stageAhead()
{
    // The render queue would sit idle until the pass may start: the edit's base is staged now,
    // and the pass finds it ready. Only what the pass itself would stage, and only when it will
    // draw from the session's base; a failure is left to the pass, which stages again and
    // reports it.
    const CanvasInputs state = m_inputs->withLock([](CanvasInputs& inputs) { return inputs; });
    const auto size = drawnSize(state);
    if (!state.active || !state.session || !size)
        return;
    const FrameComposition composition(state, size->width, size->height);
    if (composition.wantsDetail(*state.session))
        return;
    try {
        composition.stageBase(*state.session, m_state->displayValue, true);
    } catch (...) {
    }
}

void CanvasFrames::armRenderTick()
{
    // The pass runs as soon as pacing allows, one interval after the previous pass started,
    // not at the next tick of a clock whose phase has nothing to do with the passes: that
    // could hold an edit back for almost one more refresh.
    std::weak_ptr<CanvasFrames> weak = weak_from_this();
    scheduler().request(
        m_renderTick,
        [weak] {
            const auto self = weak.lock();
            if (!self)
                return false;
            // A tick may arrive before the interval is over. It is then armed again for the same
            // target time, because `lastRenderAt` has not changed.
            if (!self->isReadyToRender()) {
                self->armRenderTick();
                return false;
            }
            self->renderPass();
            return false;
        },
        m_state->lastRenderAt + kPacingInterval);
}

// Runs one frame and settles what follows. `busy` stays set from the request until a pass ends
// without new changes, so at most one chain of passes exists at a time.
void CanvasFrames::renderPass()
{
    // Taken at the start, so the pacing interval includes the time this pass spends rendering.
    m_state->lastRenderAt = now();
    // Must come before `renderFrame` copies the inputs. A change landing between the two is at
    // worst drawn twice, whereas clearing the flag after the copy could lose it.
    m_inputs->withLock([](CanvasInputs& inputs) { inputs.dirty = false; });
    std::function<void()> probe;
    {
        std::lock_guard lock(m_mutex);
        ++m_passes;
        probe = std::exchange(m_passProbe, nullptr);
    }
    // A pass always ends by going idle or re-arming, whatever the frame threw.
    try {
        // Called without `m_mutex` held, so the probe may use the public methods.
        if (probe)
            probe();
        renderFrame();
    } catch (const std::exception& error) {
        // Generation 0 means that the failure belongs to no particular presentation; it is
        // reported as long as the canvas is active.
        reportFailure(error.what(), std::nullopt, 0);
    } catch (...) {
        reportFailure(kRenderFailed, std::nullopt, 0);
    }
    // Testing `dirty` and clearing `busy` must happen under one lock. Otherwise a request could
    // set `dirty` in between, see `busy` and post nothing, and its change would wait for some
    // later request.
    const bool again = m_inputs->withLock([](CanvasInputs& inputs) {
        if (inputs.dirty)
            return true;
        inputs.busy = false;
        return false;
    });
    // Even a pass that could start now goes through the tick, which keeps consecutive passes an
    // interval apart and lets other queued work run between them.
    if (again && isReadyToRender())
        armRenderTick();
    else if (again)
        waitForRefresh();
}

// Draws one frame from a copy of the inputs. Changes of photo and the end of a zoomed view are
// handled before a slot is taken, so they take effect even when too many frames are under way for
// this one to be drawn.
void CanvasFrames::renderFrame()
{
    const double frameNow = now();
    const CanvasInputs state = m_inputs->withLock([](CanvasInputs& inputs) {
        // The one-shot fields are copied and cleared under the same lock, so each enter, slide and
        // request time is picked up by a single pass.
        CanvasInputs copy = inputs;
        inputs.pendingEnter = false;
        inputs.pendingSlide.reset();
        inputs.requestedAt = 0;
        return copy;
    });
    // Armed before the early returns below, because the flag has already been cleared from the
    // shared inputs and would otherwise be lost.
    if (state.pendingEnter)
        m_state->transitions.armAppear();
    if (!state.active) {
        if (m_state->leaving && !platform::isDue(m_state->leaving->until, frameNow))
            drawLeaving(state.presentationGeneration);
        else
            m_state->leaving.reset();
        return;
    }
    m_state->leaving.reset();
    const auto size = drawnSize(state);
    if (!size)
        return;
    const auto [width, height] = *size;
    // Posts to the main queue ahead of this frame's handover, so the mask marks are told to move
    // before the frame is presented.
    publishPlacement(state, width, height);
    if (m_state->renderedSession != state.session) {
        // The photo that left keeps only its base: a cached session must not hold its zoomed
        // full resolution for as long as the store keeps it.
        if (m_state->renderedSession)
            pipeline::releaseDisplayState(*m_state->renderedSession);
        m_state->renderedSession = state.session;
        m_afterFrame->photoSwitched();
    }
    // `lastShown` still holds the previous frame here, which is the picture that slides out.
    if (state.pendingSlide)
        m_state->transitions.startSlide(*state.pendingSlide, m_state->lastShown);
    endZoomedView(state, state.session && FrameComposition(state, width, height).wantsDetail(*state.session));
    // From here on the slot has to be given back: by the failure branch below or, after a
    // successful render, by the main-thread work in `handOver`.
    if (!takeFrameSlot())
        return;

    PresentedFrame frame;
    // Lets the main thread recognise a frame or failure that belongs to an earlier presentation.
    frame.generation = state.presentationGeneration;
    frame.requestedAt = state.requestedAt;
    frame.startedAt = m_state->lastRenderAt;
    pipeline::Image output;
    try {
        Composed composed = composeFrame(state, frameNow, width, height);
        composed.image = maskTinted(state, composed, width, height);
        // An empty composition keeps the former picture, so a later hold or fade still has
        // something to show.
        m_state->lastPlaced = composed.image.isNull() ? m_state->lastPlaced : composed.image;
        const pipeline::Image shown = applyTransitions(state, composed, frameNow, width, height);
        // Kept without the background, which is applied afresh to each output; a later fade or
        // slide would otherwise carry it twice.
        m_state->lastShown = shown;
        // The gamut mapping of a frame that will be replaced may stop sooner.
        output = applyBackground(state, width, height, shown, composed.held,
                                 isMoving(state, frameNow) ? pipeline::OutputPrecision::draft
                                                           : pipeline::OutputPrecision::eightBit);
        const double renderStart = now();
        frame.image = m_state->bitmap.render(output, *pipeline::RenderEngine::shared().context());
        if (frame.image.isNull())
            throw std::runtime_error(kRenderFailed);
        frame.timing = PresentedFrame::Timing{0, now() - renderStart, state.inputToken};
        // False for previews, held pictures and frames in mid-fade. Only a frame with this set can
        // lead to `onPhotoRendered`.
        frame.currentPhoto = state.session && !composed.held && !m_state->transitions.fading();
        const FrameTransitions& transitions = m_state->transitions;
        frame.inTransition = transitions.fading() || transitions.sliding() || transitions.appearing();
    } catch (const std::exception& error) {
        {
            // No handover follows a failure, so the slot is returned here; otherwise repeated
            // failures would use up the slots and stop drawing.
            std::lock_guard lock(m_mutex);
            --m_inFlight;
        }
        reportFailure(error.what(), state.photoURL, state.presentationGeneration);
        return;
    }
    ++m_state->displayValue;
    pipeline::RenderEngine::shared().displayEvent()->signal(m_state->displayValue);
    frame.renderedAt = now();
    // Measured from the start of `renderFrame`, so it contains the bitmap's render time: a frame
    // begun at 10.000 and finished at 10.012 counts 0.012 s.
    frame.timing->encodeSeconds = frame.renderedAt - frameNow;
    handOver(std::move(frame), state.photoURL, state.session != nullptr);
    // Follow-up work starts after the handover, so it cannot delay the frame just drawn.
    if (state.session) {
        const double sinceChange = frameNow - state.adjustmentsChangedAt;
        const bool detail = FrameComposition(state, width, height).wantsDetail(*state.session);
        m_afterFrame->run(state.session, state,
                          {frameNow, isMoving(state, frameNow), sinceChange, detail,
                           state.presentationGeneration});
    }
}

// Tells the main thread about the photo's placement only when it differs from the last one.
// Leaving the mask tool forgets that placement, so the first frame after it is turned on again
// reports even if nothing moved.
void CanvasFrames::publishPlacement(const CanvasInputs& state, int width, int height)
{
    if (!state.maskEditing) {
        m_state->lastPlacement.reset();
        return;
    }
    const FramePlacement placement = FrameComposition(state, width, height).framePlacement();
    if (m_state->lastPlacement == placement)
        return;
    m_state->lastPlacement = placement;
    std::function<void()> moved;
    {
        std::lock_guard lock(m_mutex);
        moved = m_reports.onFrameMoved;
    }
    if (moved)
        platform::mainQueue().async(std::move(moved));
}

// Runs before the transitions, so the tint fades with the photo and is part of `lastPlaced`. The
// negated width comparison also turns away a NaN.
pipeline::Image CanvasFrames::maskTinted(const CanvasInputs& state, const Composed& composed, int width, int height)
{
    // Frames without an overlay build nothing; a sliding photo and a held frame stay plain.
    if (!state.maskOverlay || composed.image.isNull() || composed.held || m_state->transitions.sliding()
        || !(state.layout.imageSize.width > 0))
        return composed.image;
    const std::vector<core::LocalMask> masks = overlayMasks(state);
    if (masks.empty())
        return composed.image;
    return FrameComposition(state, width, height).maskTinted(composed.image, masks);
}

// Draws the lingering picture at the present drawable size, with clipping marks and assessment
// off. The frame carries no timing and is not marked as the current photo, so it is presented
// without being measured or reported.
void CanvasFrames::drawLeaving(std::uint64_t generation)
{
    const CanvasInputs state = m_inputs->get();
    const auto size = drawnSize(state);
    if (!size || !takeFrameSlot())
        return;
    const auto [width, height] = *size;
    PresentedFrame frame;
    frame.generation = generation;
    try {
        CanvasInputs plain = state;
        plain.showClipping = false;
        plain.layout.assess = false;
        const pipeline::Image output = applyBackground(plain, width, height, m_state->leaving->image, true,
                                                       pipeline::OutputPrecision::eightBit);
        frame.image = m_state->bitmap.render(output, *pipeline::RenderEngine::shared().context());
    } catch (const std::exception&) {
        // The leaving image is a courtesy; a failure to draw it only ends it sooner.
    }
    if (frame.image.isNull()) {
        // Nothing will be handed over, so the slot is returned here.
        std::lock_guard lock(m_mutex);
        --m_inFlight;
        return;
    }
    frame.renderedAt = now();
    handOver(std::move(frame), std::nullopt, false);
}

bool CanvasFrames::takeFrameSlot()
{
    std::lock_guard lock(m_mutex);
    if (m_inFlight >= kFramesInFlight) {
        // The refused pass has already cleared `dirty`, so this flag is what brings the change to
        // the screen: the next handover that frees a slot sees it and asks for a frame.
        m_waitingForSlot = true;
        return false;
    }
    ++m_inFlight;
    return true;
}

// Numbers the frame in render order and finishes its trip on the main thread. Despite its name,
// `firstFrame` says only that the frame had a session; whether it is the first is decided from the
// inputs below.
void CanvasFrames::handOver(PresentedFrame frame, std::optional<std::filesystem::path> photo, bool firstFrame)
{
    {
        std::lock_guard lock(m_mutex);
        frame.serial = ++m_serial;
    }
    std::weak_ptr<CanvasFrames> weak = weak_from_this();
    // The target is held strongly and the frames weakly: the picture is still presented if this
    // object goes away first, and the bookkeeping is then skipped.
    platform::mainQueue().async([weak, target = m_target, frame = std::move(frame), photo, firstFrame]() mutable {
        frame.presentedAt = now();
        // These values are copied out because `frame` is moved into `present` before they are
        // used.
        const double presentedAt = frame.presentedAt;
        const std::uint64_t generation = frame.generation;
        const bool current = frame.currentPhoto;
        const auto timing = frame.timing;
        if (timing) {
            // The frame's trip ends here, as a command buffer's would on its completion.
            const double requestedAt = frame.requestedAt;
            // A request time of 0 means that no request was recorded, so no latency is given. A
            // request at 12.000 presented at 12.021 records 0.021 s.
            core::Perf::shared().recordFrame(timing->encodeSeconds, timing->engineSeconds,
                                             requestedAt > 0 ? std::optional(presentedAt - requestedAt)
                                                             : std::nullopt);
        }
        target->present(std::move(frame));
        const auto self = weak.lock();
        if (!self)
            return;
        bool askAgain = false;
        FrameReports reports;
        {
            std::lock_guard lock(self->m_mutex);
            --self->m_inFlight;
            askAgain = std::exchange(self->m_waitingForSlot, false);
            reports = self->m_reports;
        }
        const bool firstRendered = self->m_inputs->withLock([&](CanvasInputs& inputs) {
            // A late frame of an earlier presentation has been presented, but must not mark the
            // new photo as rendered.
            if (!inputs.active || inputs.presentationGeneration != generation)
                return false;
            // Any frame of this presentation counts here, previews included; the tests below are
            // stricter.
            if (!inputs.firstImageAt)
                inputs.firstImageAt = now();
            if (!firstFrame || !current)
                return false;
            if (timing)
                core::Perf::shared().recordPresentation(timing->inputToken, presentedAt);
            // Makes the report fire once: later frames find the flag set until it is cleared for
            // another photo.
            if (inputs.renderedCurrentPhoto)
                return false;
            inputs.renderedCurrentPhoto = true;
            inputs.presentedCurrentPhoto = true;
            return true;
        });
        // Called after both locks are released, so the callback may change the inputs or request a
        // frame.
        if (firstRendered && photo && reports.onPhotoRendered)
            reports.onPhotoRendered(*photo);
        if (askAgain)
            self->requestFrame();
    });
}

// Whether the failure still matters is decided on the main thread at delivery, so one from a photo
// that has been replaced meanwhile is dropped.
void CanvasFrames::reportFailure(const std::string& message, std::optional<std::filesystem::path> photo,
                                 std::uint64_t generation)
{
    std::weak_ptr<CanvasFrames> weak = weak_from_this();
    platform::mainQueue().async([weak, message, photo, generation] {
        const auto self = weak.lock();
        if (!self)
            return;
        const bool current = self->m_inputs->withLock([&](CanvasInputs& inputs) {
            return inputs.active && (generation == 0 || inputs.presentationGeneration == generation);
        });
        FrameReports reports;
        {
            std::lock_guard lock(self->m_mutex);
            reports = self->m_reports;
        }
        if (current && reports.onFailure)
            reports.onFailure(photo, message);
    });
}

// Fades from the last shown picture to whatever the next frame composes. With nothing shown yet it
// only requests a frame.
void CanvasFrames::crossFade()
{
    postToQueue([](CanvasFrames& frames) {
        if (!frames.m_state->lastShown.isNull())
            frames.m_state->transitions.startFade(frames.m_state->lastShown, now());
        frames.requestFrame();
    });
}

// Clears the frame state on the render queue, after the passes already queued there. Sessions are
// let go, and a copy of the last picture stays for a short linger.
void CanvasFrames::deactivate()
{
    postToQueue([](CanvasFrames& frames) {
        FrameState& state = *frames.m_state;
        // Taken first, because it reads `lastShown`, which is cleared below.
        const pipeline::Image leavingImage = frames.snapshotOfLastShown();
        if (!leavingImage.isNull()) {
            const double until = now() + kLeavingLinger;
            state.leaving = FrameState::Leaving{leavingImage, until};
            std::weak_ptr<CanvasFrames> weak = frames.weak_from_this();
            frames.m_queue->after(kLeavingLinger, [weak, until] {
                if (const auto self = weak.lock()) {
                    // The end time identifies the linger. If a second deactivation has set a new
                    // picture, this older timer finds a different time and leaves it alone.
                    if (self->m_state->leaving && self->m_state->leaving->until == until)
                        self->m_state->leaving.reset();
                }
            });
        }
        state.lastPlaced = {};
        state.lastShown = {};
        state.transitions.reset();
        state.zoomedSession.reset();
        if (state.renderedSession)
            pipeline::releaseDisplayState(*state.renderedSession);
        state.renderedSession.reset();
        state.showingPreview = false;
        state.finished.reset();
        frames.m_afterFrame->deactivated();
    });
}

pipeline::Image CanvasFrames::snapshotOfLastShown() const
{
    // The last frame's image may read the photo's full resolution; the linger must not keep that
    // alive, whenever its end comes, so it keeps the drawn pixels alone.
    const auto size = drawnSize(m_inputs->get());
    if (m_state->lastShown.isNull() || !size)
        return {};
    try {
        const auto pixels = std::make_shared<const std::vector<pipeline::Rgba>>(
            pipeline::RenderEngine::shared().context()->renderPixels(m_state->lastShown,
                                                                     pipeline::IntRect{0, 0, size->width, size->height}));
        return pipeline::Image::fromPixels(pixels, size->width, size->height);
    } catch (const std::exception&) {
        return {}; // the linger is a courtesy: without it the canvas just clears sooner
    }
}

// Blends the composed picture with any running transition and keeps the frames coming until it
// ends. The order matters: sources are frozen before they are drawn, and dropped once nothing
// moves.
pipeline::Image CanvasFrames::applyTransitions(const CanvasInputs& state, const Composed& composed, double frameNow,
                                               int width, int height)
{
    FrameTransitions& transitions = m_state->transitions;
    transitions.freezeSources(width, height, *pipeline::RenderEngine::shared().context());
    const auto shown = transitions.apply(composed.image, composed.held, frameNow, width, state.layout.viewportCenter());
    if (shown.wantsTick) {
        // One registration serves every running transition.
        std::weak_ptr<CanvasFrames> weak = weak_from_this();
        scheduler().request(m_frameTick, [weak] {
            if (const auto self = weak.lock())
                self->requestFrame();
            // Each registration lasts one tick. The frame it requests registers again if the
            // transition still wants one, so the animation stops by itself.
            return false;
        });
    }
    transitions.dropFrozenWhenStill();
    if (!transitions.moving() && m_state->finished) {
        // If frozen pixels were on screen, one more frame is needed to replace them with the live
        // picture; without them the live picture is already shown.
        const bool heldPixels = !m_state->finished->pixels.isNull();
        m_state->finished.reset();
        if (heldPixels)
            requestFrame();
    }
    return shown.image;
}

CanvasFrames::Composed CanvasFrames::composeFrame(const CanvasInputs& state, double frameNow, int width, int height)
{
    FrameComposition composition(state, width, height);
    if (!state.session) {
        if (!state.showOriginal && state.standIn) {
            m_state->showingPreview = true;
            return {composition.placed(state.standIn->image, state.standIn->scale), false};
        }
        if (state.preview) {
            m_state->showingPreview = true;
            return {composition.previewImage(*state.preview), false};
        }
        // No photo at all gives an empty picture, so the canvas clears; a photo that merely has
        // nothing to draw yet keeps the earlier one.
        if (!state.photoURL)
            return {};
        const pipeline::Image* outgoing = m_state->transitions.slideOutgoing();
        return {outgoing ? *outgoing : m_state->lastPlaced, true};
    }
    pipeline::PhotoSession& session = *state.session;
    const bool interactive = isMoving(state, frameNow);
    const bool detail = composition.wantsDetail(session);
    pipeline::Image image;
    // `image` stays empty when detail is refused or the viewport has nothing yet, and the base is
    // drawn below instead.
    if (detail && mayUseDetail(state, session, frameNow)) {
        image = composition.viewportImage(session, m_state->displayValue, interactive);
        if (!image.isNull())
            m_state->zoomedSession = state.session;
    }
    if (detail && image.isNull())
        requestFullResolution(state, frameNow);
    // A stale stage is looked at again after a rest, when the viewport can develop a fresh one;
    // never for a photo too large for any stage, which would render live every 0.25 s.
    if (detail && session.fullStageStale && pipeline::fullStagePossible(session))
        requestLater(m_state->restagePending, kRestageDelay);
    if (image.isNull()) {
        // A draft base stands while a full-quality refinement is still to come, which asks for
        // its own frames.
        const bool refining = m_afterFrame->refinementExpected(session, composition.adjustments(), detail);
        image = frozenWhileMoving(
            state, composition.sessionImage(session, m_state->displayValue, interactive || refining, interactive), width,
            height);
        // Waits for what is left of the interactive window: if the edit was 0.1 s ago, that is the
        // window less 0.1 s.
        if (!session.baseExact && interactive && !refining)
            requestExactBase(state.adjustmentsChangedAt + kInteractiveWindow - frameNow);
    }
    // `lastPlaced` is updated after this method returns, so it is still the preview here.
    if (m_state->showingPreview && !m_state->lastPlaced.isNull())
        m_state->transitions.startFade(m_state->lastPlaced, frameNow);
    m_state->showingPreview = false;
    return {image, false};
}

pipeline::Image CanvasFrames::frozenWhileMoving(const CanvasInputs& state, const pipeline::Image& live, int width,
                                                int height)
{
    // While a transition runs the same picture is drawn frame after frame: the second frame
    // renders it into a texture once and the rest read that instead of the filter graph.
    auto& finished = m_state->finished;
    if (!m_state->transitions.moving()) {
        finished.reset();
        return live;
    }
    const pipeline::PhotoSession& session = *state.session;
    // Any difference sends the frame back to live drawing, so an edit made during a transition
    // shows at once.
    const bool same = finished && finished->session == state.session && finished->revision == session.baseRevision
                      && finished->adjustments == state.adjustments && finished->showOriginal == state.showOriginal
                      && finished->layout == state.layout;
    if (!same) {
        // The first frame records only the key. In an unchanged run of 20 frames, the first is
        // drawn live, the second fills the pixels, and frames 3 to 20 reuse them.
        finished = FrameState::Finished{state.session, session.baseRevision, state.adjustments, state.showOriginal,
                                        state.layout, {}};
        return live;
    }
    // If freezing yields nothing, the live picture is drawn and the next frame tries again.
    if (finished->pixels.isNull())
        finished->pixels = freezeImage({0, 0, double(width), double(height)}, live,
                                       *pipeline::RenderEngine::shared().context());
    return finished->pixels.isNull() ? live : finished->pixels;
}

bool CanvasFrames::mayUseDetail(const CanvasInputs& state, const pipeline::PhotoSession& session, double frameNow)
{
    // No full-resolution work while the zoom moves or the sidebar resizes, unless a fresh stage
    // is at hand; the base shows meanwhile and a frame follows once things settle.
    const bool settling = frameNow - state.zoomChangedAt < kZoomSettle;
    const bool freshStage = session.fullStage && !session.fullStageStale;
    // A refusal queues another frame. While the sidebar is still resizing, that frame is refused
    // too and queues the next, so detail returns soon after it comes to rest.
    if (state.sidebarResizing || (settling && !freshStage)) {
        requestLater(m_state->settlePending, kZoomSettle);
        return false;
    }
    return true;
}

void CanvasFrames::requestFullResolution(const CanvasInputs& state, double frameNow)
{
    pipeline::PhotoSession& session = *state.session;
    // The viewport renders from a loaded source from then on (live, or from a stage it builds),
    // so the load is asked for only while there is no source.
    if (session.full || session.fullRequested || state.sidebarResizing || frameNow - state.zoomChangedAt < kZoomSettle)
        return;
    // Set before the report is posted, because further frames may be drawn before the main thread
    // acts on it, and each would ask again.
    session.fullRequested = true;
    FrameReports reports;
    {
        std::lock_guard lock(m_mutex);
        reports = m_reports;
    }
    if (reports.onNeedsFullResolution)
        platform::mainQueue().async([callback = reports.onNeedsFullResolution, shared = state.session] {
            callback(shared);
        });
}

// `pending` must be a field of `m_state`, never a local: the delayed work writes through the
// reference, which is valid because it first locks the frames that own it.
void CanvasFrames::requestLater(bool& pending, double delay)
{
    if (pending)
        return;
    pending = true;
    std::weak_ptr<CanvasFrames> weak = weak_from_this();
    m_queue->after(delay, [weak, &pending] {
        if (const auto self = weak.lock()) {
            pending = false;
            self->requestFrame();
        }
    });
}

// Acts when the zoomed session is no longer the current one or no longer needs detail. The zoom
// texture goes at once, the full-resolution data only after a rest.
void CanvasFrames::endZoomedView(const CanvasInputs& state, bool detail)
{
    const auto zoomed = m_state->zoomedSession;
    if (!zoomed || (zoomed == state.session && detail))
        return;
    m_state->zoomedSession.reset();
    zoomed->zoomTexture.reset();
    // For a photo that has been replaced, `renderFrame` has already released the display state, so
    // no timer is needed.
    if (zoomed != state.session)
        return;
    // The full-resolution data stays a while in case the user zooms in again.
    std::weak_ptr<CanvasFrames> weak = weak_from_this();
    std::weak_ptr<pipeline::PhotoSession> weakSession = zoomed;
    m_queue->after(kDetailRelease, [weak, weakSession] {
        const auto self = weak.lock();
        const auto session = weakSession.lock();
        // Much may have changed during the delay: a new zoom or another photo on screen cancels
        // the release.
        if (!self || !session || self->m_state->zoomedSession || self->m_state->renderedSession != session)
            return;
        const bool rested = self->m_inputs->withLock([&](CanvasInputs& inputs) {
            // The 0.05 s of slack accepts a timer that fires slightly early; without it the data
            // would stay, since nothing here sets a second timer.
            return inputs.active && inputs.session == session && !inputs.layout.zoom
                   && platform::hasElapsed(inputs.zoomChangedAt, kDetailRelease - 0.05, now());
        });
        if (rested)
            pipeline::releaseFullResolution(*session);
    });
}

void CanvasFrames::requestExactBase(double delay)
{
    // A draft base stands only while the user drags; once the edits rest a frame stages it exactly.
    if (m_state->exactPending)
        return;
    m_state->exactPending = true;
    std::weak_ptr<CanvasFrames> weak = weak_from_this();
    m_queue->after(std::max(delay, 0.0), [weak] {
        if (const auto self = weak.lock()) {
            self->m_state->exactPending = false;
            self->requestFrame();
        }
    });
}

pipeline::Image CanvasFrames::applyBackground(const CanvasInputs& state, int width, int height,
                                              const pipeline::Image& shown, bool held,
                                              pipeline::OutputPrecision precision)
{
    const FrameComposition composition(state, width, height);
    const FrameTransitions& transitions = m_state->transitions;
    const bool mat = !held && !shown.isNull() && !transitions.fading() && !transitions.sliding()
                     && !transitions.appearing();
    return composition.finished(shown, mat, state.showClipping && state.session != nullptr, precision);
}

} // namespace canvas
