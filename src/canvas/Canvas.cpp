/*
 * Holds the state of a photo canvas behind one lock and turns changes to it into frames. Setters
 * edit the shared `CanvasInputs` under that lock and note what changed; once it is released they
 * publish the zoom, ask the frame driver for a frame or schedule a resize check. Work that touches
 * a session's pixels or decoder is posted to the render queue, and answers travel back through the
 * main queue. Late results are compared with the shown session, the photo's URL or a generation
 * counter before they are used.
 */
#include "canvas/Canvas.h"

#include "canvas/AfterFrame.h"
#include "canvas/FrameScheduler.h"
#include "canvas/HistogramWorker.h"
#include "canvas/StandInImage.h"
#include "core/CropGeometry.h"
#include "pipeline/admission/RenderWork.h"
#include "pipeline/session/PhotoSession.h"
#include "pipeline/source/ImageSource.h"
#include "pipeline/thumbnails/ThumbnailLoader.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

#include <cmath>

namespace canvas {

namespace {

using platform::now;

/// The crop rectangle of `edit` as it places the photo, for deciding whether the geometry moved.
core::Rect fittedCrop(const core::Adjustments& edit, const Size& image)
{
    const double angle = core::cropRotationRadians(edit.straighten);
    const core::Rect rect = core::cropRect(edit, image.width, image.height);
    // Straightening can push the stored rectangle past the photo's edges, so the fitted one is
    // compared. Two edits whose stored rectangles differ but fit to the same place do not count as
    // a move.
    return core::cropRectFits(rect, image.width, image.height, angle)
               ? rect
               : core::fitCropRect(rect, image.width, image.height, angle);
}

/// The timing log's token of an input at `t`: none, and no lock taken, while the log is off.
std::optional<core::Perf::Input> markedInput(double t)
{
    core::Perf& perf = core::Perf::shared();
    return perf.isEnabled() ? std::optional(perf.markInput(t)) : std::nullopt;
}

} // namespace

// Construction takes two steps because `weak_from_this` is empty until a `shared_ptr` owns the
// object; the reports installed from the constructor would never reach the canvas.
std::shared_ptr<Canvas> Canvas::make(double refreshRate)
{
    auto canvas = std::shared_ptr<Canvas>(new Canvas(refreshRate));
    canvas->installReports();
    return canvas;
}

// The frame driver is built from the inputs, the queue and the presented frames, so those members
// must be declared before `m_frames`: members initialise in declaration order, whatever this list
// says. A rate of zero, below zero or NaN leaves `m_refreshRate` at 60.
Canvas::Canvas(double refreshRate)
    : m_queue(platform::SerialQueue::make("vellomarine.render", platform::QualityOfService::userInteractive))
    , m_inputs(std::make_shared<core::Locked<CanvasInputs>>(CanvasInputs{}))
    , m_presented(std::make_shared<PresentedFrames>())
    , m_frames(CanvasFrames::make(m_inputs, m_queue, m_presented, refreshRate))
    , m_previewQueue(platform::SerialQueue::make("vellomarine.camera-preview", platform::QualityOfService::userInitiated))
    , m_refreshRate(refreshRate > 0 ? refreshRate : 60.0)
{
}

Canvas::~Canvas()
{
    stopAnimation();
    endInsetAnimation();
    if (m_resizeCheck)
        m_resizeCheck->cancel();
    // A render pass may still hold the frame driver; the driver lets go of the render queue off
    // the queue's own thread when it ends, wherever its last holder drops it.
}

// The reports capture the canvas weakly because the canvas owns the frame driver that keeps them;
// a strong capture would form a cycle and the destructor would never run. They read `m_callbacks`
// when called, so callbacks set after `make` still take effect.
void Canvas::installReports()
{
    std::weak_ptr<Canvas> weak = weak_from_this();
    FrameReports reports;
    reports.onFailure = [weak](std::optional<Url> photo, const std::string& message) {
        if (const auto self = weak.lock(); self && self->m_callbacks.onFailure)
            self->m_callbacks.onFailure(std::move(photo), message);
    };
    reports.onPhotoRendered = [weak](const Url& photo) {
        if (const auto self = weak.lock(); self && self->m_callbacks.onPhotoRendered)
            self->m_callbacks.onPhotoRendered(photo);
    };
    reports.onNeedsFullResolution = [weak](std::shared_ptr<pipeline::PhotoSession> session) {
        if (const auto self = weak.lock(); self && self->m_callbacks.onNeedsFullResolution)
            self->m_callbacks.onNeedsFullResolution(std::move(session));
    };
    reports.onFrameMoved = [weak] {
        if (const auto self = weak.lock(); self && self->m_onFrameMoved)
            self->m_onFrameMoved();
    };
    m_frames->setReports(std::move(reports));
    m_frames->afterFrame().histogram()->setOnResult([weak](Histogram histogram) {
        if (const auto self = weak.lock(); self && self->m_callbacks.onHistogram)
            self->m_callbacks.onHistogram(std::move(histogram.bins), histogram.clipped);
    });
}

// Replaces the whole set, so a callback left empty here is switched off; the reports test for an
// empty one before calling it.
void Canvas::setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

void Canvas::setOnFrameMoved(std::function<void()> callback) { m_onFrameMoved = std::move(callback); }

void Canvas::setMaskOverlay(std::optional<editor::MaskOverlay> overlay, bool masking)
{
    const bool changed = m_inputs->withLock(
        [&](CanvasInputs& inputs) { return inputs.setMaskOverlay(std::move(overlay), masking); });
    if (changed)
        m_frames->requestFrame();
}

// Zoom and fit scale are read under one lock so that the pair belongs together, then delivered
// later on the main queue rather than from inside the setter. This takes the inputs lock itself,
// so callers run it after their own `withLock` has returned.
void Canvas::publishViewport()
{
    const auto [zoom, fit] = m_inputs->withLock([](CanvasInputs& inputs) {
        return std::pair{inputs.layout.zoom, inputs.layout.fitScale()};
    });
    std::weak_ptr<Canvas> weak = weak_from_this();
    platform::mainQueue().async([weak, zoom, fit] {
        if (const auto self = weak.lock(); self && self->m_callbacks.onViewportChange)
            self->m_callbacks.onViewportChange(zoom, fit);
    });
}

void Canvas::setAdjustments(const core::Adjustments& edit)
{
    // Filled in under the lock, where the old and the new edit are both at hand, and acted on
    // after it is released.
    struct Change {
        bool geometry = false;
        bool refinementRenderer = false;
    };
    const Change change = m_inputs->withLock([&](CanvasInputs& inputs) {
        const CanvasLayout& layout = inputs.layout;
        const core::Adjustments& old = inputs.adjustments;
        Change c;
        // The refinement renderer keeps a development made with these three.
        c.refinementRenderer = edit.temperature != old.temperature || edit.tint != old.tint
                               || edit.sharpness != old.sharpness;
        // The angle is compared as well because a small crop well inside the photo can keep its
        // fitted rectangle while the picture turns beneath it. During crop editing neither change
        // counts as a move.
        c.geometry = !layout.cropEditing && (fittedCrop(edit, layout.imageSize) != fittedCrop(old, layout.imageSize)
                                             || edit.straighten != old.straighten);
        // This and the comparisons above must come before the assignment below: `old` refers to
        // `inputs.adjustments`, so afterwards it would equal `edit` and nothing would seem
        // changed. The new count makes a refinement started for earlier RAW values out of date.
        if (edit.rawParams() != old.rawParams())
            ++inputs.rawEditGeneration;
        inputs.adjustments = edit;
        // While the original is shown the layout gets neutral adjustments, but the edit is still
        // stored above, so `setShowOriginal(false)` can bring it back.
        inputs.layout.shown = inputs.showOriginal ? core::Adjustments{} : edit;
        // One reading of the clock serves the request, the log token, the edit's age and the
        // background work, so they agree on when the input happened.
        const double t = now();
        inputs.requestedAt = t;
        inputs.inputToken = markedInput(t);
        inputs.adjustmentsChangedAt = t;
        pipeline::RenderWork::shared().noteInput(t); // background renders yield while a slider moves
        if (c.geometry)
            inputs.layout.clampCenter();
        return c;
    });
    if (change.refinementRenderer)
        m_frames->afterFrame().refinement()->reset();
    if (change.geometry)
        publishViewport();
    m_frames->requestFrame();
}

void Canvas::setShowOriginal(bool shown)
{
    m_inputs->withLock([&](CanvasInputs& inputs) {
        // Flipping the view can swap the RAW values on screen between the edit's and the defaults,
        // so it counts as a RAW edit. Setting the same value again leaves the count alone.
        if (inputs.showOriginal != shown)
            ++inputs.rawEditGeneration;
        inputs.showOriginal = shown;
        inputs.layout.shown = shown ? core::Adjustments{} : inputs.adjustments;
    });
    m_frames->requestFrame();
}

void Canvas::setShowClipping(bool shown)
{
    m_inputs->withLock([&](CanvasInputs& inputs) { inputs.showClipping = shown; });
    m_frames->requestFrame();
}

void Canvas::setAssessment(bool on)
{
    const bool changed = m_inputs->withLock([&](CanvasInputs& inputs) {
        if (inputs.layout.assess == on)
            return false;
        inputs.layout.assess = on;
        inputs.layout.clampCenter();
        return true;
    });
    if (changed) {
        publishViewport();
        m_frames->requestFrame();
    }
}

void Canvas::setCropEditing(bool on)
{
    stopAnimation();
    const bool changed = m_inputs->withLock([&](CanvasInputs& inputs) {
        if (inputs.layout.cropEditing == on)
            return false;
        inputs.layout.cropEditing = on;
        // The strip is given in points and stored in pixels: at a point scale of 2 the 60 points
        // become 120 pixels. Leaving crop editing gives the space back.
        inputs.layout.toolTop = on ? 60 * inputs.layout.pointScale : 0;
        // Entering and leaving both return to the fitted view, since an empty zoom means fit.
        inputs.layout.zoom.reset();
        inputs.layout.center.reset();
        return true;
    });
    if (changed) {
        m_frames->crossFade();
        publishViewport();
    }
}

void Canvas::setZoom(std::optional<double> scale) { setZoom(scale, std::nullopt); }

void Canvas::setZoom(std::optional<double> scale, std::optional<Point> anchor)
{
    stopAnimation();
    m_inputs->withLock([&](CanvasInputs& inputs) {
        CanvasLayout& layout = inputs.layout;
        // No scale asks for the fitted view. The same happens while the photo's size is unknown,
        // as there is nothing to place a zoom against, and during crop editing, which works on the
        // fitted photo.
        if (!scale || !(layout.imageSize.width > 0) || layout.cropEditing) {
            layout.zoom.reset();
            layout.center.reset();
        } else {
            const auto [zoom, center] = layout.zoomAround(*scale, anchor);
            layout.zoom = zoom;
            layout.center = center;
        }
        layout.clampCenter();
        inputs.zoomChangedAt = now();
    });
    publishViewport();
    m_frames->requestFrame();
}

void Canvas::pan(double dx, double dy)
{
    stopAnimation();
    const bool zoomed = m_inputs->withLock([&](CanvasInputs& inputs) {
        CanvasLayout& layout = inputs.layout;
        // A fitted photo has no centre to move, so the pan ends here without a frame or an input
        // mark.
        if (!layout.zoom)
            return false;
        const Point c = layout.effectiveCenter();
        // The distance is in canvas pixels and the centre in photo units, hence the division; the
        // centre moves against the drag so the photo follows it. At zoom 2, a `dx` of 100 takes a
        // centre at 1000 to 950.
        layout.center = Point{c.x - dx / *layout.zoom, c.y - dy / *layout.zoom};
        layout.clampCenter();
        const double t = now();
        inputs.requestedAt = t;
        inputs.inputToken = markedInput(t);
        pipeline::RenderWork::shared().noteInput(t);
        return true;
    });
    if (zoomed)
        m_frames->requestFrame();
}

void Canvas::setInsets(double top, double right)
{
    const bool changed = m_inputs->withLock([&](CanvasInputs& inputs) {
        CanvasLayout& layout = inputs.layout;
        // Insets arrive in points and are kept in pixels, so 30 points at a scale of 2 are stored
        // as 60. Comparing the scaled values lets a repeated call end without a new frame or
        // resize check.
        const double newTop = top * layout.pointScale;
        const double newRight = right * layout.pointScale;
        if (newTop == layout.top && newRight == layout.right)
            return false;
        layout.top = newTop;
        layout.right = newRight;
        layout.clampCenter();
        return true;
    });
    if (changed) {
        publishViewport();
        m_frames->requestFrame();
        scheduleResizeCheck();
    }
}

void Canvas::setBackground(pipeline::Rgba colour)
{
    m_inputs->withLock([&](CanvasInputs& inputs) { inputs.background = colour; });
    m_frames->requestFrame();
}

void Canvas::setRefreshRate(double hertz)
{
    // Written as a negation so that NaN is turned away along with zero and negative rates; the
    // earlier rate then stays in force.
    if (!(hertz > 0))
        return;
    m_refreshRate = hertz;
    if (m_mainScheduler)
        m_mainScheduler->setRefreshRate(hertz);
    m_frames->setRefreshRate(hertz);
}

void Canvas::attachView(bool attached, double pointScale)
{
    m_inputs->withLock([&](CanvasInputs& inputs) {
        inputs.viewAttached = attached;
        // A detached view, or one reporting no usable scale, falls back to 2 so that later
        // conversions from points never multiply by zero.
        inputs.layout.pointScale = attached && pointScale > 0 ? pointScale : 2.0;
        inputs.sidebarResizing = false;
        // Work that captured the earlier generation, such as a white point pick under way, stops
        // counting as current once the view is attached or detached.
        ++inputs.presentationGeneration;
        inputs.presentedCurrentPhoto = false;
        inputs.renderedCurrentPhoto = false;
    });
    if (attached)
        m_frames->requestFrame();
}

void Canvas::setDrawableSize(double width, double height, double pointScale)
{
    struct Change {
        bool changed = false;
        bool resizing = false;
        bool active = false;
    };
    const Change change = m_inputs->withLock([&](CanvasInputs& inputs) {
        CanvasLayout& layout = inputs.layout;
        // Taken before the size test, so a new scale is kept even when the pixel size is the same.
        // A scale of zero or less leaves the earlier one.
        if (pointScale > 0)
            layout.pointScale = pointScale;
        if (layout.drawable == canvas::Size{width, height})
            return Change{};
        layout.drawable = canvas::Size{width, height};
        layout.clampCenter();
        return Change{true, inputs.sidebarResizing, inputs.active};
    });
    if (!change.changed)
        return;
    // Only a real size seen while a photo is shown is remembered; a collapsed view of one pixel or
    // less must not replace it.
    if (change.active && width > 1 && height > 1)
        m_savedCanvasSize = canvas::Size{width, height};
    m_frames->requestFrame();
    if (change.resizing) {
        pipeline::RenderWork::shared().noteInput(); // heavy background work keeps out of the way
        return; // the sidebar's end publishes and checks once
    }
    publishViewport();
    scheduleResizeCheck();
}

std::optional<double> Canvas::zoom() const
{
    return m_inputs->withLock([](CanvasInputs& inputs) { return inputs.layout.zoom; });
}

Canvas::Size Canvas::drawableSize() const
{
    return m_inputs->withLock([](CanvasInputs& inputs) {
        return Size{inputs.layout.drawable.width, inputs.layout.drawable.height};
    });
}

double Canvas::fitSessionScale() const
{
    return m_inputs->withLock([](CanvasInputs& inputs) {
        // Capped at 1 so that a small photo is not asked for above its own size: a fit scale of
        // 1.6 gives 1.0, while 0.25 stays 0.25. Zero means that no photo size is known yet.
        return inputs.layout.imageSize.width > 0 ? std::min(inputs.layout.fitScale(), 1.0) : 0.0;
    });
}

Canvas::Size Canvas::fitReserve() const
{
    return m_inputs->withLock([](CanvasInputs& inputs) {
        // Until the view reports its drawable, the point scale and the insets are guesses: a
        // reserve from them could open a session smaller than the real fit, to be opened again.
        if (!(inputs.layout.drawable.width > 1))
            return Size{0, 0};
        const canvas::Size reserve = inputs.layout.fitReserve();
        return Size{reserve.width, reserve.height};
    });
}

std::uint64_t Canvas::showPhoto(const core::Photo& photo, const core::Adjustments& edit,
                                std::shared_ptr<pipeline::PhotoSession> session, std::optional<double> slide)
{
    stopAnimation();
    HistogramWorker& histogram = *m_frames->afterFrame().histogram();
    const std::uint64_t generation = m_inputs->withLock([&](CanvasInputs& inputs) {
        const bool wasActive = inputs.active;
        // Must be worked out before `photoURL` and `active` are overwritten below. A slide needs
        // an earlier, different photo to leave from, so the first photo, or the same one shown
        // again, drops it.
        inputs.pendingSlide = wasActive && inputs.photoURL && *inputs.photoURL != photo.url ? slide : std::nullopt;
        inputs.pendingEnter = !wasActive;
        inputs.photoURL = photo.url;
        ++inputs.presentationGeneration;
        inputs.presentedCurrentPhoto = false;
        inputs.renderedCurrentPhoto = false;
        inputs.active = true;
        inputs.adjustments = edit;
        inputs.layout.shown = inputs.showOriginal ? core::Adjustments{} : edit;
        inputs.session = session;
        inputs.preview.reset();
        inputs.standIn.reset();
        inputs.switchedAt = now();
        pipeline::RenderWork::shared().noteInput(inputs.switchedAt);
        inputs.firstImageAt.reset();
        inputs.layout.imageSize = session ? canvas::Size{session->size[0], session->size[1]} : canvas::Size{};
        inputs.layout.zoom.reset();
        inputs.layout.center.reset();
        // Advanced inside the inputs lock so that the photo and the histogram generation change
        // together. The order, inputs first and then the histogram worker, is the one `AfterFrame`
        // requires; taking them the other way round could deadlock.
        histogram.advanceGeneration();
        // Counts up even when a session is given, so a preview still loading for the earlier photo
        // is refused.
        return ++inputs.previewGeneration;
    });
    publishViewport();
    m_frames->requestFrame();
    scheduleResizeCheck();
    if (!session)
        schedulePreview(photo, edit, generation);
    return generation;
}

void Canvas::updateInputs(const Url& photo)
{
    m_inputs->withLock([&](CanvasInputs& inputs) {
        if (inputs.photoURL != photo)
            return;
        inputs.photoURL.reset();
        inputs.session.reset();
        inputs.preview.reset();
        inputs.standIn.reset();
        ++inputs.presentationGeneration;
        inputs.presentedCurrentPhoto = false;
        inputs.renderedCurrentPhoto = false;
    });
    m_frames->requestFrame();
}

void Canvas::updateLayoutInput(std::shared_ptr<pipeline::PhotoSession> session)
{
    if (!session)
        return;
    const bool installed = m_inputs->withLock([&](CanvasInputs& inputs) {
        if (inputs.photoURL != session->photo.url)
            return false;
        inputs.session = session;
        inputs.layout.imageSize = canvas::Size{session->size[0], session->size[1]};
        inputs.preview.reset();
        inputs.standIn.reset();
        inputs.layout.clampCenter();
        return true;
    });
    if (installed) {
        publishViewport();
        m_frames->requestFrame();
        scheduleResizeCheck();
        m_frames->afterFrame().schedulePreparation(session);
    }
}

void Canvas::setLayoutInputs(const QImage& image, const core::Photo& photo, std::uint64_t previewGeneration,
                             const Size& photoSize)
{
    // Converted before the lock is taken, so threads waiting for the inputs are not held up by it.
    const pipeline::Image standIn = standInImage(image);
    if (standIn.isNull())
        return;
    const bool installed = m_inputs->withLock([&](CanvasInputs& inputs) {
        if (!inputs.active || inputs.previewGeneration != previewGeneration || inputs.photoURL != photo.url ||
            inputs.session || !(photoSize[0] > 0))
            return false;
        inputs.layout.imageSize = canvas::Size{photoSize[0], photoSize[1]};
        const double displayedWidth = inputs.layout.displayedSize().width;
        // The image's scale relative to the displayed photo: 1024 pixels standing in for a
        // displayed width of 4096 give 0.25. `imageSize` has to be set first because the displayed
        // size follows from it, and the lower bound of 1 avoids dividing by zero.
        inputs.standIn = ScaledImage{standIn, image.width() / std::max(displayedWidth, 1.0)};
        return true;
    });
    if (installed) {
        publishViewport();
        m_frames->requestFrame();
    }
}

void Canvas::deactivate()
{
    stopAnimation();
    endInsetAnimation();
    if (m_resizeCheck) {
        m_resizeCheck->cancel();
        m_resizeCheck.reset();
    }
    HistogramWorker& histogram = *m_frames->afterFrame().histogram();
    m_inputs->withLock([&](CanvasInputs& inputs) {
        // Done under the same lock that clears the photo, as in `showPhoto`, so a histogram still
        // being computed belongs to an old generation by the time the canvas is inactive.
        histogram.advanceGeneration();
        inputs.active = false;
        inputs.session.reset();
        inputs.preview.reset();
        inputs.standIn.reset();
        inputs.photoURL.reset();
        // The zoom and centre are left as they are; `showPhoto` clears them before the next photo
        // appears.
        inputs.layout.imageSize = canvas::Size{};
        ++inputs.presentationGeneration;
        inputs.presentedCurrentPhoto = false;
        inputs.renderedCurrentPhoto = false;
    });
    m_frames->deactivate();
    m_frames->requestFrame();
}

std::shared_ptr<platform::DispatchQueue> Canvas::queue() const { return m_queue; }

void Canvas::installFullResolution(std::optional<pipeline::PhotoSession::Full> full,
                                   std::shared_ptr<pipeline::PhotoSession> session)
{
    if (!session)
        return;
    // Not the canvas itself: its last reference must not end on its own render queue.
    const std::weak_ptr<CanvasFrames> weakFrames = m_frames;
    m_queue->async([weakFrames, inputs = m_inputs, full = std::move(full), session] {
        // Cleared ahead of the early returns, so neither an empty `full` nor a change of photo
        // leaves the session marked as waiting.
        session->fullRequested = false;
        const auto frames = weakFrames.lock();
        if (!frames || !full)
            return;
        // If another session is shown by now, the full-resolution source is let go with this job
        // instead of being kept in a session that is off screen.
        if (!inputs->withLock([&](CanvasInputs& state) { return state.session == session; }))
            return;
        session->full = full->source;
        session->fullStage = full->stage;
        frames->requestFrame();
    });
}

void Canvas::requestEditedThumbnail(const core::Photo& photo, const core::Adjustments& edit)
{
    auto session = m_inputs->withLock([&](CanvasInputs& inputs) {
        // Only the photo on screen can answer, since the thumbnail is made from its open session.
        // For another photo, or before the session is installed, the request ends without a job.
        return inputs.active && inputs.photoURL == photo.url ? inputs.session : nullptr;
    });
    if (!session)
        return;
    const pipeline::io::PixelSize size{session->size[0], session->size[1]};
    const auto job = pipeline::ThumbnailLoader::shared().editorSnapshotJob(photo, edit, size);
    if (!job)
        return;
    // `AfterFrame` calls this exactly once, with a null image if it could not make the thumbnail,
    // so the job hears of failure as well as success.
    m_frames->afterFrame().requestEditedThumbnail(std::move(session), edit,
                                                  [job](const pipeline::Image& image) { (*job)(image); });
}

void Canvas::setControlsIntent(bool on)
{
    const auto session = m_inputs->withLock([&](CanvasInputs& inputs) -> std::shared_ptr<pipeline::PhotoSession> {
        if (!on) {
            inputs.controlsIntent = false;
            return nullptr;
        }
        // Preparation starts once per photo and intent, not on each movement. With the last
        // movement at 10 and a switch at 12, a movement at 13 is fresh; the next at 14 is not,
        // because 12 is before 13. The test must therefore precede the update of
        // `controlsMovedAt`.
        const bool fresh = !inputs.controlsIntent || inputs.switchedAt > inputs.controlsMovedAt;
        inputs.controlsIntent = true;
        inputs.controlsMovedAt = now();
        return fresh && inputs.active ? inputs.session : nullptr;
    });
    if (session)
        m_frames->afterFrame().schedulePreparation(session);
}

// Picks a white balance at photo position `x`, `y` and reports it on the main queue. The last
// argument of `completion` is true when nothing could be picked, and both values are then 0.
// Without a display image, or once the canvas has moved on, `completion` is not called at all.
void Canvas::pickWhitePoint(double x, double y, WhitePointCompletion completion)
{
    // The pick answers only while the canvas still shows the same session and presentation. The
    // test holds the canvas weakly and never locks it off the main thread, where its last
    // reference must not end.
    const auto [session, generation] = m_inputs->withLock([](CanvasInputs& inputs) {
        return std::pair{inputs.session, inputs.presentationGeneration};
    });
    if (!session || !session->display)
        return;
    const std::weak_ptr<Canvas> owner = weak_from_this();
    const std::weak_ptr<core::Locked<CanvasInputs>> inputs = m_inputs;
    auto isCurrent = [owner, inputs, session, generation] {
        const auto held = inputs.lock();
        return !owner.expired() && held
               && held->withLock([&](CanvasInputs& state) { return state.showsSession(session, generation); });
    };
    m_queue->async([session, x, y, isCurrent, completion = std::move(completion)]() mutable {
        if (!isCurrent())
            return;
        // The display image may be smaller than the photo, so the position is scaled to it: at a
        // scale of 0.5, an `x` of 2000 becomes 1000.
        const double scale = session->displayScale;
        const auto picked = session->display->pickWhiteBalance(
            {static_cast<float>(x * scale), static_cast<float>(y * scale)});
        // Picking moved the RAW decoder's white balance: the next frame develops its base again.
        if (picked)
            session->baseParams.reset();
        platform::mainQueue().async([picked, isCurrent, completion = std::move(completion)] {
            // Tested a second time because the photo may have changed between the pick on the
            // render queue and this call; otherwise the values could be applied to the wrong
            // photo.
            if (isCurrent() && completion)
                completion(picked ? (*picked)[0] : 0, picked ? (*picked)[1] : 0, !picked);
        });
    });
}

CanvasLayout Canvas::layout() const
{
    return m_inputs->withLock([](CanvasInputs& inputs) { return inputs.layout; });
}

// A copy, which later changes do not reach. It shares ownership of the session, so keeping the
// snapshot keeps that session alive.
CanvasInputs Canvas::inputsSnapshot() const { return m_inputs->get(); }

} // namespace canvas
