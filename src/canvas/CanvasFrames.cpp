#include "canvas/CanvasFrames.h"

#include "canvas/AfterFrame.h"
#include "canvas/FrameBitmap.h"
#include "canvas/FrameComposition.h"
#include "canvas/FrameScheduler.h"
#include "canvas/ReleaseOffQueue.h"
#include "pipeline/engine/Compositing.h"
#include "pipeline/engine/Event.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/session/PhotoSession.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/MainQueue.h"

#include <cmath>
#include <exception>
#include <utility>

namespace canvas {

namespace {

double now() { return platform::processClock().now(); }

// Virtual and real clocks both step in binary fractions; a refresh that lands a hair short of
// 1/60 s still counts as one.
constexpr double kTimeSlack = 1e-6;

} // namespace

/// Frame-to-frame state; touched only on the render queue.
struct CanvasFrames::FrameState {
    double lastRenderAt = -1e9;
    std::uint64_t displayValue = 0;
    pipeline::Image lastPlaced;
    pipeline::Image lastShown;
    bool showingPreview = false;
    struct Fade {
        pipeline::Image from;
        double start = 0;
    };
    std::optional<Fade> fade;
    struct Leaving {
        pipeline::Image image;
        double until = 0;
    };
    std::optional<Leaving> leaving;
    std::shared_ptr<pipeline::PhotoSession> renderedSession;
    bool restagePending = false;
    bool exactPending = false;
    FrameBitmap bitmap;
};

struct CanvasFrames::Composed {
    pipeline::Image image;
    bool held = false;
};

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
            const auto self = weak.lock();
            return self && self->m_state->fade.has_value();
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
    releaseOffQueue(std::make_shared<QueueHolders>(
        QueueHolders{std::move(m_queue), std::move(m_scheduler), std::move(m_afterFrame)}));
}

void CanvasFrames::setReports(FrameReports reports)
{
    std::lock_guard lock(m_mutex);
    m_reports = std::move(reports);
}

int CanvasFrames::framesInFlight() const
{
    std::lock_guard lock(m_mutex);
    return m_inFlight;
}

std::uint64_t CanvasFrames::passCount() const
{
    std::lock_guard lock(m_mutex);
    return m_passes;
}

void CanvasFrames::runDuringNextPass(std::function<void()> probe)
{
    std::lock_guard lock(m_mutex);
    m_passProbe = std::move(probe);
}

void CanvasFrames::postToQueue(std::function<void(CanvasFrames&)> work)
{
    std::weak_ptr<CanvasFrames> weak = weak_from_this();
    m_queue->async([weak, work = std::move(work)] {
        if (const auto self = weak.lock())
            work(*self);
    });
}

FrameScheduler& CanvasFrames::scheduler()
{
    if (!m_scheduler)
        m_scheduler = FrameScheduler::make(m_queue, m_refreshRate);
    return *m_scheduler;
}

void CanvasFrames::setRefreshRate(double hertz)
{
    postToQueue([hertz](CanvasFrames& frames) {
        frames.m_refreshRate = hertz;
        frames.scheduler().setRefreshRate(hertz);
    });
}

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

bool CanvasFrames::isReadyToRender()
{
    const double t = now();
    const double sinceEdit = t - m_inputs->withLock([](CanvasInputs& inputs) { return inputs.adjustmentsChangedAt; });
    if (sinceEdit >= kInteractiveWindow)
        return true;
    return t - m_state->lastRenderAt >= kPacingInterval - kTimeSlack;
}

void CanvasFrames::renderIfReady()
{
    if (isReadyToRender())
        renderPass();
    else
        armRenderTick();
}

void CanvasFrames::armRenderTick()
{
    std::weak_ptr<CanvasFrames> weak = weak_from_this();
    scheduler().request(m_renderTick, [weak] {
        const auto self = weak.lock();
        if (!self)
            return false;
        if (!self->isReadyToRender())
            return true;
        self->renderPass();
        return false;
    });
}

void CanvasFrames::renderPass()
{
    m_state->lastRenderAt = now();
    m_inputs->withLock([](CanvasInputs& inputs) { inputs.dirty = false; });
    std::function<void()> probe;
    {
        std::lock_guard lock(m_mutex);
        ++m_passes;
        probe = std::exchange(m_passProbe, nullptr);
    }
    // A pass always ends by going idle or re-arming, whatever the frame threw.
    try {
        if (probe)
            probe();
        renderFrame();
    } catch (const std::exception& error) {
        reportFailure(error.what(), std::nullopt, 0);
    } catch (...) {
        reportFailure(kRenderFailed, std::nullopt, 0);
    }
    const bool again = m_inputs->withLock([](CanvasInputs& inputs) {
        if (inputs.dirty)
            return true;
        inputs.busy = false;
        return false;
    });
    if (again)
        armRenderTick();
}

void CanvasFrames::renderFrame()
{
    const double frameNow = now();
    const CanvasInputs state = m_inputs->withLock([](CanvasInputs& inputs) {
        CanvasInputs copy = inputs;
        inputs.pendingEnter = false;
        inputs.pendingSlide.reset();
        inputs.requestedAt = 0;
        return copy;
    });
    if (!state.active) {
        if (m_state->leaving && m_state->leaving->until > frameNow)
            drawLeaving(state.presentationGeneration);
        else
            m_state->leaving.reset();
        return;
    }
    m_state->leaving.reset();
    const int width = static_cast<int>(std::lround(state.layout.drawable.width));
    const int height = static_cast<int>(std::lround(state.layout.drawable.height));
    if (!state.viewAttached || width <= 1 || height <= 1)
        return;
    if (m_state->renderedSession != state.session) {
        m_state->renderedSession = state.session;
        m_afterFrame->photoSwitched();
    }
    if (!takeFrameSlot())
        return;

    PresentedFrame frame;
    frame.generation = state.presentationGeneration;
    frame.requestedAt = state.requestedAt;
    pipeline::Image output;
    try {
        const Composed composed = composeFrame(state, frameNow, width, height);
        m_state->lastPlaced = composed.image.isNull() ? m_state->lastPlaced : composed.image;
        const pipeline::Image shown = applyTransitions(composed.image, composed.held, frameNow);
        m_state->lastShown = shown;
        output = applyBackground(state, width, height, shown, composed.held);
        frame.image = m_state->bitmap.render(output, *pipeline::RenderEngine::shared().context());
        if (frame.image.isNull())
            throw std::runtime_error(kRenderFailed);
        frame.currentPhoto = state.session && !composed.held && !m_state->fade;
    } catch (const std::exception& error) {
        {
            std::lock_guard lock(m_mutex);
            --m_inFlight;
        }
        reportFailure(error.what(), state.photoURL, state.presentationGeneration);
        return;
    }
    ++m_state->displayValue;
    pipeline::RenderEngine::shared().displayEvent()->signal(m_state->displayValue);
    frame.renderedAt = now();
    handOver(std::move(frame), state.photoURL, state.session != nullptr);
    if (state.session) {
        const double sinceChange = frameNow - state.adjustmentsChangedAt;
        const bool detail = FrameComposition(state, width, height).wantsDetail(*state.session);
        m_afterFrame->run(state.session, state,
                          {frameNow, sinceChange < kInteractiveWindow, sinceChange, detail,
                           state.presentationGeneration});
    }
}

void CanvasFrames::drawLeaving(std::uint64_t generation)
{
    const CanvasInputs state = m_inputs->get();
    const int width = static_cast<int>(std::lround(state.layout.drawable.width));
    const int height = static_cast<int>(std::lround(state.layout.drawable.height));
    if (!state.viewAttached || width <= 1 || height <= 1 || !takeFrameSlot())
        return;
    PresentedFrame frame;
    frame.generation = generation;
    try {
        CanvasInputs plain = state;
        plain.showClipping = false;
        plain.layout.assess = false;
        const pipeline::Image output = applyBackground(plain, width, height, m_state->leaving->image, true);
        frame.image = m_state->bitmap.render(output, *pipeline::RenderEngine::shared().context());
    } catch (const std::exception&) {
        // The leaving image is a courtesy; a failure to draw it only ends it sooner.
    }
    if (frame.image.isNull()) {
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
        m_waitingForSlot = true;
        return false;
    }
    ++m_inFlight;
    return true;
}

void CanvasFrames::handOver(PresentedFrame frame, std::optional<std::filesystem::path> photo, bool firstFrame)
{
    {
        std::lock_guard lock(m_mutex);
        frame.serial = ++m_serial;
    }
    std::weak_ptr<CanvasFrames> weak = weak_from_this();
    platform::mainQueue().async([weak, target = m_target, frame = std::move(frame), photo, firstFrame]() mutable {
        frame.presentedAt = now();
        const std::uint64_t generation = frame.generation;
        const bool current = frame.currentPhoto;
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
            if (!inputs.active || inputs.presentationGeneration != generation)
                return false;
            if (!inputs.firstImageAt)
                inputs.firstImageAt = now();
            if (!firstFrame || !current || inputs.renderedCurrentPhoto)
                return false;
            inputs.renderedCurrentPhoto = true;
            inputs.presentedCurrentPhoto = true;
            return true;
        });
        if (firstRendered && photo && reports.onPhotoRendered)
            reports.onPhotoRendered(*photo);
        if (askAgain)
            self->requestFrame();
    });
}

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

void CanvasFrames::crossFade()
{
    postToQueue([](CanvasFrames& frames) {
        if (!frames.m_state->lastShown.isNull())
            frames.m_state->fade = FrameState::Fade{frames.m_state->lastShown, now()};
        frames.requestFrame();
    });
}

void CanvasFrames::deactivate()
{
    postToQueue([](CanvasFrames& frames) {
        FrameState& state = *frames.m_state;
        if (!state.lastShown.isNull()) {
            const double until = now() + kLeavingLinger;
            state.leaving = FrameState::Leaving{state.lastShown, until};
            std::weak_ptr<CanvasFrames> weak = frames.weak_from_this();
            frames.m_queue->after(kLeavingLinger, [weak, until] {
                if (const auto self = weak.lock()) {
                    if (self->m_state->leaving && self->m_state->leaving->until == until)
                        self->m_state->leaving.reset();
                }
            });
        }
        state.lastPlaced = {};
        state.lastShown = {};
        state.fade.reset();
        state.showingPreview = false;
        state.renderedSession.reset();
        frames.m_afterFrame->deactivated();
    });
}

pipeline::Image CanvasFrames::applyTransitions(pipeline::Image image, bool held, double frameNow)
{
    (void)held;
    if (m_state->fade && !image.isNull()) {
        const double t = (frameNow - m_state->fade->start) / kFadeDuration;
        if (t >= 1) {
            m_state->fade.reset();
        } else {
            image = pipeline::dissolved(m_state->fade->from, image, static_cast<float>(std::max(t, 0.0)));
            std::weak_ptr<CanvasFrames> weak = weak_from_this();
            scheduler().request(m_frameTick, [weak] {
                if (const auto self = weak.lock())
                    self->requestFrame();
                return false;
            });
        }
    }
    return image;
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
        if (!state.photoURL)
            return {};
        return {m_state->lastPlaced, true};
    }
    pipeline::PhotoSession& session = *state.session;
    const bool interactive = frameNow - state.adjustmentsChangedAt < kInteractiveWindow;
    pipeline::Image image = composition.viewportImage(session);
    // Ask for full resolution when zoomed past the base, again when the loaded stage went stale
    // and the user paused; never when the photo is too large for a stage (a source but no
    // stage), which would ask for a full-resolution load on every frame.
    const bool noStagePossible = session.full && !session.fullStage;
    const bool wantsLoad = !session.full || (session.fullStageStale && !interactive);
    if (composition.wantsDetail(session) && !session.fullRequested && !noStagePossible && wantsLoad &&
        !state.sidebarResizing) {
        session.fullRequested = true;
        FrameReports reports;
        {
            std::lock_guard lock(m_mutex);
            reports = m_reports;
        }
        if (reports.onNeedsFullResolution) {
            platform::mainQueue().async([callback = reports.onNeedsFullResolution, shared = state.session] {
                callback(shared);
            });
        }
    }
    if (composition.wantsDetail(session) && session.fullStage && session.fullStageStale && interactive &&
        !m_state->restagePending) {
        // Look again once the edits pause, when a fresh full-resolution stage may be asked for.
        m_state->restagePending = true;
        std::weak_ptr<CanvasFrames> weak = weak_from_this();
        m_queue->after(kInteractiveWindow, [weak] {
            if (const auto self = weak.lock()) {
                self->m_state->restagePending = false;
                self->requestFrame();
            }
        });
    }
    if (image.isNull()) {
        // A draft base stands while a full-quality refinement is still to come, which asks for
        // its own frames.
        const bool refining = m_afterFrame->refinementExpected(session, composition.adjustments(),
                                                               composition.wantsDetail(session));
        image = composition.sessionImage(session, m_state->displayValue, interactive || refining);
        if (!session.baseExact && interactive && !refining)
            requestExactBase(state.adjustmentsChangedAt + kInteractiveWindow - frameNow);
    }
    if (m_state->showingPreview && !m_state->lastPlaced.isNull())
        m_state->fade = FrameState::Fade{m_state->lastPlaced, frameNow};
    m_state->showingPreview = false;
    return {image, false};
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
                                              const pipeline::Image& shown, bool held)
{
    const FrameComposition composition(state, width, height);
    const bool mat = !held && !shown.isNull() && !m_state->fade;
    return composition.finished(shown, mat, state.showClipping && state.session != nullptr);
}

} // namespace canvas
