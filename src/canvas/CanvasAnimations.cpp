// The canvas's main-thread animations: the zoom to a scale or to fit around a point, and the
// bottom inset that follows the photo bar. Both tick on the canvas's main-thread frame scheduler
// and read time from the process clock, so tests drive them with virtual time.

#include "canvas/Canvas.h"

#include "canvas/FrameScheduler.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

#include <algorithm>
#include <cmath>

namespace canvas {

namespace {

using platform::now;

/// Ease-out cubic: fast at first, settling at the end.
double easeOut(double t) { return 1 - std::pow(1 - t, 3); }

Point plus(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point times(Point a, double k) { return {a.x * k, a.y * k}; }

/// Where a zoom animation goes, fixed when it starts. P is the displayed-image point under the
/// anchor at the start; E the centre that keeps P under the anchor at the end zoom, so the
/// difference between E and the clamped end centre c1 can be blended in as the zoom runs.
struct ZoomPath {
    double z0 = 1, z1 = 1, start = 0;
    Point c0, c1, p, e, offset; ///< offset: anchor minus viewport centre
    bool endsZoomed = false;
};

std::optional<ZoomPath> zoomPath(const CanvasLayout& layout, std::optional<double> scale, std::optional<Point> anchor)
{
    if (!(layout.imageSize.width > 0) || !(layout.drawable.width > 0) || layout.cropEditing)
        return std::nullopt;
    ZoomPath path;
    path.z0 = layout.effectiveZoom();
    path.c0 = layout.effectiveCenter();
    const double fit = layout.fitScale();
    const Point v = layout.viewportCenter();
    path.offset = minus(anchor.value_or(v), v);
    path.endsZoomed = scale && *scale > fit * 1.0001;
    const Size shown = layout.displayedSize();
    const Point middle{shown.width / 2, shown.height / 2};
    path.z1 = fit;
    path.c1 = middle;
    if (path.endsZoomed) {
        CanvasLayout end = layout;
        const auto [zoom, center] = end.zoomAround(*scale, anchor);
        end.zoom = zoom;
        end.center = center;
        end.clampCenter();
        path.z1 = end.zoom.value_or(fit);
        path.c1 = end.center.value_or(middle);
    }
    path.p = plus(path.c0, times(path.offset, 1 / path.z0));
    path.e = minus(path.p, times(path.offset, 1 / path.z1));
    path.start = now();
    return path;
}

} // namespace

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
    const auto path = zoomPath(layout(), scale, anchor);
    if (!path)
        return;
    m_zoomAnimation = FrameScheduler::makeId();
    std::weak_ptr<Canvas> weak = weak_from_this();
    mainScheduler().request(m_zoomAnimation, [weak, p = *path] {
        const auto self = weak.lock();
        if (!self)
            return false;
        const double t = platform::progressOf(p.start, kZoomAnimationSeconds, now());
        const double e = easeOut(t);
        // The scale moves geometrically so zooming in and out feel equally fast; the anchored
        // point stays under the pointer while the clamp's correction is blended in.
        const double z = p.z0 * std::pow(p.z1 / p.z0, e);
        const Point c = p.endsZoomed ? plus(minus(p.p, times(p.offset, 1 / z)), times(minus(p.c1, p.e), e))
                                     : plus(p.c0, times(minus(p.c1, p.c0), e));
        self->m_inputs->withLock([&](CanvasInputs& inputs) {
            CanvasLayout& layout = inputs.layout;
            inputs.zoomChangedAt = now();
            if (t < 1) {
                layout.zoom = z;
                layout.center = c;
            } else if (p.endsZoomed) {
                layout.zoom = p.z1;
                layout.center = p.c1;
                layout.clampCenter();
            } else {
                layout.zoom.reset();
                layout.center.reset();
            }
        });
        self->m_frames->requestFrame();
        if (t < 1)
            return true;
        self->m_zoomAnimation = 0;
        self->publishViewport();
        return false;
    });
}

void Canvas::stopAnimation()
{
    if (m_zoomAnimation != 0 && m_mainScheduler)
        m_mainScheduler->remove(m_zoomAnimation);
    m_zoomAnimation = 0;
}

void Canvas::endInsetAnimation()
{
    if (m_insetAnimation != 0 && m_mainScheduler)
        m_mainScheduler->remove(m_insetAnimation);
    m_insetAnimation = 0;
}

void Canvas::setToolInset(double height, bool animated)
{
    endInsetAnimation();
    struct Start {
        double from = 0, to = 0;
        bool changed = false, animate = false;
    };
    const Start start = m_inputs->withLock([&](CanvasInputs& inputs) {
        CanvasLayout& layout = inputs.layout;
        const double target = layout.pointScale * height;
        if (target == layout.bottomInset)
            return Start{};
        if (animated && layout.drawable.width > 1)
            return Start{layout.bottomInset, target, true, true};
        layout.bottomInset = target;
        layout.clampCenter();
        return Start{layout.bottomInset, target, true, false};
    });
    if (!start.changed)
        return;
    if (!start.animate) {
        publishViewport();
        m_frames->requestFrame();
        scheduleResizeCheck();
        return;
    }
    m_insetAnimation = FrameScheduler::makeId();
    std::weak_ptr<Canvas> weak = weak_from_this();
    mainScheduler().request(m_insetAnimation, [weak, from = start.from, to = start.to, t0 = now()] {
        const auto self = weak.lock();
        if (!self)
            return false;
        const double t = platform::progressOf(t0, kInsetAnimationSeconds, now());
        self->m_inputs->withLock([&](CanvasInputs& inputs) {
            CanvasLayout& layout = inputs.layout;
            layout.bottomInset = from + (to - from) * easeOut(t);
            if (!layout.zoom) // the fit scale, and so the photo's size, follows the inset
                inputs.zoomChangedAt = now();
            layout.clampCenter();
        });
        self->m_frames->requestFrame();
        if (t < 1)
            return true;
        self->m_insetAnimation = 0;
        self->publishViewport();
        self->scheduleResizeCheck();
        return false;
    });
}

} // namespace canvas
