#include "canvas/Canvas.h"

#include "canvas/FrameScheduler.h"
#include "canvas/StandInImage.h"
#include "core/CropGeometry.h"
#include "pipeline/session/PhotoSession.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

#include <cmath>

namespace canvas {

namespace {

double now() { return platform::processClock().now(); }

/// The crop rectangle of `edit` as it places the photo, for deciding whether the geometry moved.
core::Rect fittedCrop(const core::Adjustments& edit, const Size& image)
{
    const double angle = core::cropRotationRadians(edit.straighten);
    const core::Rect rect = core::cropRect(edit, image.width, image.height);
    return core::cropRectFits(rect, image.width, image.height, angle)
               ? rect
               : core::fitCropRect(rect, image.width, image.height, angle);
}

} // namespace

std::shared_ptr<Canvas> Canvas::make(double refreshRate)
{
    auto canvas = std::shared_ptr<Canvas>(new Canvas(refreshRate));
    canvas->installReports();
    return canvas;
}

Canvas::Canvas(double refreshRate)
    : m_queue(platform::SerialQueue::make("vellomarine.render", platform::QualityOfService::userInteractive))
    , m_inputs(std::make_shared<core::Locked<CanvasInputs>>(CanvasInputs{}))
    , m_presented(std::make_shared<PresentedFrames>())
    , m_frames(CanvasFrames::make(m_inputs, m_queue, m_presented, refreshRate))
    , m_refreshRate(refreshRate > 0 ? refreshRate : 60.0)
{
}

Canvas::~Canvas()
{
    stopAnimation();
}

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
    m_frames->setReports(std::move(reports));
}

void Canvas::setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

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
    const bool geometryChanged = m_inputs->withLock([&](CanvasInputs& inputs) {
        const CanvasLayout& layout = inputs.layout;
        const bool geometry = !layout.cropEditing &&
                              (fittedCrop(edit, layout.imageSize) != fittedCrop(inputs.adjustments, layout.imageSize) ||
                               edit.straighten != inputs.adjustments.straighten);
        if (edit.rawParams() != inputs.adjustments.rawParams())
            ++inputs.rawEditGeneration;
        inputs.adjustments = edit;
        inputs.layout.shown = inputs.showOriginal ? core::Adjustments{} : edit;
        const double t = now();
        inputs.requestedAt = t;
        inputs.adjustmentsChangedAt = t;
        if (geometry)
            inputs.layout.clampCenter();
        return geometry;
    });
    if (geometryChanged)
        publishViewport();
    m_frames->requestFrame();
}

void Canvas::setShowOriginal(bool shown)
{
    m_inputs->withLock([&](CanvasInputs& inputs) {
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
        inputs.layout.toolTop = on ? 60 * inputs.layout.pointScale : 0;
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

FrameScheduler& Canvas::mainScheduler()
{
    if (!m_mainScheduler) {
        // The main queue lives for the process; the scheduler only borrows it.
        std::shared_ptr<platform::DispatchQueue> main(&platform::mainQueue(), [](platform::DispatchQueue*) {});
        m_mainScheduler = FrameScheduler::make(std::move(main), m_refreshRate);
    }
    return *m_mainScheduler;
}

void Canvas::animateZoom(std::optional<double> scale, std::optional<Point> anchor)
{
    stopAnimation();
    struct Path {
        double z0, z1, start;
        Point under, anchorOffset;
    };
    const std::optional<Path> path = m_inputs->withLock([&](CanvasInputs& inputs) -> std::optional<Path> {
        const CanvasLayout& layout = inputs.layout;
        if (!(layout.imageSize.width > 0) || layout.cropEditing)
            return std::nullopt;
        const Point v = layout.viewportCenter();
        const Point a = anchor.value_or(v);
        const double z0 = layout.effectiveZoom();
        const Point c0 = layout.effectiveCenter();
        const Point offset{a.x - v.x, a.y - v.y};
        const double z1 = scale ? layout.zoomAround(*scale, anchor).zoom : layout.fitScale();
        return Path{z0, z1, now(), {c0.x + offset.x / z0, c0.y + offset.y / z0}, offset};
    });
    if (!path) {
        setZoom(scale, anchor);
        return;
    }
    m_zoomAnimation = FrameScheduler::makeId();
    std::weak_ptr<Canvas> weak = weak_from_this();
    // Zoom moves geometrically, so each step looks like the same change; the centre follows so
    // that the image point under the anchor never moves.
    mainScheduler().request(m_zoomAnimation, [weak, p = *path] {
        const auto self = weak.lock();
        if (!self)
            return false;
        const double t = std::min((now() - p.start) / kZoomAnimationSeconds, 1.0);
        const double e = 1 - std::pow(1 - t, 3);
        const double z = p.z0 * std::pow(p.z1 / p.z0, e);
        self->m_inputs->withLock([&](CanvasInputs& inputs) {
            inputs.layout.zoom = z;
            inputs.layout.center = Point{p.under.x - p.anchorOffset.x / z, p.under.y - p.anchorOffset.y / z};
            if (t >= 1)
                inputs.layout.clampCenter();
            inputs.zoomChangedAt = now();
        });
        self->m_frames->requestFrame();
        if (t >= 1) {
            self->m_zoomAnimation = 0;
            self->publishViewport();
            return false;
        }
        return true;
    });
}

void Canvas::stopAnimation()
{
    if (m_zoomAnimation != 0 && m_mainScheduler) {
        m_mainScheduler->remove(m_zoomAnimation);
        m_zoomAnimation = 0;
    }
}

void Canvas::pan(double dx, double dy)
{
    stopAnimation();
    const bool zoomed = m_inputs->withLock([&](CanvasInputs& inputs) {
        CanvasLayout& layout = inputs.layout;
        if (!layout.zoom)
            return false;
        const Point c = layout.effectiveCenter();
        layout.center = Point{c.x - dx / *layout.zoom, c.y - dy / *layout.zoom};
        layout.clampCenter();
        inputs.requestedAt = now();
        return true;
    });
    if (zoomed)
        m_frames->requestFrame();
}

void Canvas::setInsets(double top, double right)
{
    const bool changed = m_inputs->withLock([&](CanvasInputs& inputs) {
        CanvasLayout& layout = inputs.layout;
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
    }
}

double Canvas::toolInset() const
{
    return m_inputs->withLock([](const CanvasInputs& inputs) { return inputs.layout.bottomInset; });
}

void Canvas::setToolInset(bool animated, double insetPoints)
{
    if (m_insetAnimation != 0) {
        mainScheduler().remove(m_insetAnimation);
        m_insetAnimation = 0;
    }
    struct Move {
        double from, to;
        bool animate;
    };
    const std::optional<Move> move = m_inputs->withLock([&](CanvasInputs& inputs) -> std::optional<Move> {
        const CanvasLayout& layout = inputs.layout;
        const double target = insetPoints * layout.pointScale;
        if (target == layout.bottomInset)
            return std::nullopt;
        return Move{layout.bottomInset, target, animated && layout.drawable.width > 1};
    });
    if (!move)
        return;
    const auto apply = [](Canvas& self, double inset) {
        self.m_inputs->withLock([&](CanvasInputs& inputs) {
            inputs.layout.bottomInset = inset;
            inputs.layout.clampCenter();
        });
        self.publishViewport();
        self.m_frames->requestFrame();
    };
    if (!move->animate) {
        apply(*this, move->to);
        return;
    }
    m_insetAnimation = FrameScheduler::makeId();
    std::weak_ptr<Canvas> weak = weak_from_this();
    mainScheduler().request(m_insetAnimation, [weak, m = *move, start = now(), apply] {
        const auto self = weak.lock();
        if (!self)
            return false;
        const double t = std::min((now() - start) / kToolInsetSeconds, 1.0);
        const double e = 1 - std::pow(1 - t, 3);
        apply(*self, m.from + (m.to - m.from) * e);
        if (t >= 1)
            self->m_insetAnimation = 0;
        return t < 1;
    });
}

void Canvas::setBackground(pipeline::Rgba colour)
{
    m_inputs->withLock([&](CanvasInputs& inputs) { inputs.background = colour; });
    m_frames->requestFrame();
}

void Canvas::setRefreshRate(double hertz)
{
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
        inputs.layout.pointScale = attached && pointScale > 0 ? pointScale : 2.0;
        inputs.sidebarResizing = false;
        ++inputs.presentationGeneration;
        inputs.presentedCurrentPhoto = false;
        inputs.renderedCurrentPhoto = false;
    });
    if (attached)
        m_frames->requestFrame();
}

void Canvas::setDrawableSize(double width, double height, double pointScale)
{
    const bool changed = m_inputs->withLock([&](CanvasInputs& inputs) {
        CanvasLayout& layout = inputs.layout;
        if (pointScale > 0)
            layout.pointScale = pointScale;
        if (layout.drawable == canvas::Size{width, height})
            return false;
        layout.drawable = canvas::Size{width, height};
        layout.clampCenter();
        return true;
    });
    if (changed) {
        m_frames->requestFrame();
        publishViewport();
    }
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
        return inputs.layout.imageSize.width > 0 ? std::min(inputs.layout.fitScale(), 1.0) : 0.0;
    });
}

std::uint64_t Canvas::showPhoto(const core::Photo& photo, const core::Adjustments& edit,
                                std::shared_ptr<pipeline::PhotoSession> session, std::optional<double> slide)
{
    stopAnimation();
    const std::uint64_t generation = m_inputs->withLock([&](CanvasInputs& inputs) {
        const bool wasActive = inputs.active;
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
        inputs.firstImageAt.reset();
        inputs.layout.imageSize = session ? canvas::Size{session->size[0], session->size[1]} : canvas::Size{};
        inputs.layout.zoom.reset();
        inputs.layout.center.reset();
        return ++inputs.previewGeneration;
    });
    publishViewport();
    m_frames->requestFrame();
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
    }
}

void Canvas::setLayoutInputs(const QImage& image, const core::Photo& photo, std::uint64_t previewGeneration,
                             const Size& photoSize)
{
    const pipeline::Image standIn = standInImage(image);
    if (standIn.isNull())
        return;
    const bool installed = m_inputs->withLock([&](CanvasInputs& inputs) {
        if (!inputs.active || inputs.previewGeneration != previewGeneration || inputs.photoURL != photo.url ||
            inputs.session || !(photoSize[0] > 0))
            return false;
        inputs.layout.imageSize = canvas::Size{photoSize[0], photoSize[1]};
        const double displayedWidth = inputs.layout.displayedSize().width;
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
    m_inputs->withLock([](CanvasInputs& inputs) {
        inputs.active = false;
        inputs.session.reset();
        inputs.preview.reset();
        inputs.standIn.reset();
        inputs.photoURL.reset();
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
    std::weak_ptr<Canvas> weak = weak_from_this();
    m_queue->async([weak, full = std::move(full), session] {
        session->fullRequested = false;
        const auto self = weak.lock();
        if (!self || !full)
            return;
        const bool shown = self->m_inputs->withLock([&](CanvasInputs& inputs) { return inputs.session == session; });
        if (!shown)
            return;
        session->full = full->source;
        session->fullStage = full->stage;
        self->m_frames->requestFrame();
    });
}

void Canvas::requestEditedThumbnail(const core::Photo&, const core::Adjustments&)
{
    // Edited thumbnails from finished frames come with the refinement work; the editor's own
    // thumbnail renderer serves them until then.
}

CanvasLayout Canvas::layout() const
{
    return m_inputs->withLock([](CanvasInputs& inputs) { return inputs.layout; });
}

CanvasInputs Canvas::inputsSnapshot() const { return m_inputs->get(); }

} // namespace canvas
