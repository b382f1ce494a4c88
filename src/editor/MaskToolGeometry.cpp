/*
 * Turns stored mask shapes into what the canvas draws and hits. `imageToView` builds the transform
 * from the photo's size and the renderer's layout, and handles and pins are placed in view points
 * through it. `bodyHit` stays in mask units and needs only the scale, to size its rotate ring.
 * Nothing is kept between calls, so a result holds only for the layout it was computed with.
 */
#include "editor/MaskToolGeometry.h"

#include "editor/CanvasRenderer.h"
#include "editor/EditorModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace editor::mask_geometry {

namespace {

QPointF point(const core::MaskPoint& p)
{
    return {p.x, p.y};
}

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

std::optional<QPointF> paintedCentre(const core::MaskComponent& brush)
{
    // The bounds start inside out, so the first painted point sets all four. Without `any`, a
    // brush with no painted point would yield infinity minus infinity, a NaN.
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    bool any = false;
    for (const core::BrushStroke& stroke : brush.strokes) {
        if (stroke.erase)
            continue;
        for (std::size_t i = 0; i + 1 < stroke.points.size(); i += 2) {
            minX = std::min(minX, stroke.points[i]);
            maxX = std::max(maxX, stroke.points[i]);
            minY = std::min(minY, stroke.points[i + 1]);
            maxY = std::max(maxY, stroke.points[i + 1]);
            any = true;
        }
    }
    if (!any)
        return std::nullopt;
    // The middle of the bounding box, not an average: x values 0, 0.1 and 1 give 0.5, however
    // densely one end is painted.
    return QPointF((minX + maxX) / 2, (minY + maxY) / 2);
}

} // namespace

std::optional<QTransform> imageToView(EditorModel& editor)
{
    EditorModel& model = editor;
    const auto& size = model.status().imageSize();
    if (!(size[0] > 0))
        return std::nullopt;
    const auto pixelToView = model.renderer().pixelToViewTransform();
    if (!pixelToView)
        return std::nullopt;
    const double unit = std::max(size[0], size[1]);
    // Qt applies the left factor first, so units become pixels before the layout acts. For 6000 by
    // 4000 pixels `unit` is 6000, and mask point (0.5, 0.5) becomes pixel (3000, 3000).
    return QTransform::fromScale(unit, unit) * *pixelToView;
}

HandleList handles(const core::MaskComponent& shape, const std::optional<QTransform>& toView)
{
    if (!toView)
        return {};
    const auto at = [&](MaskHandle handle, QPointF p) { return std::pair{handle, toView->map(p)}; };
    const QPointF start = point(shape.start), end = point(shape.end);
    switch (shape.kind) {
    case core::MaskComponent::Kind::brush:
        return {};
    case core::MaskComponent::Kind::linear:
        return {at(MaskHandle::of(MaskHandle::Kind::linearStart), start),
                at(MaskHandle::of(MaskHandle::Kind::linearEnd), end),
                at(MaskHandle::of(MaskHandle::Kind::move), (start + end) / 2)};
    case core::MaskComponent::Kind::radial: {
        const double phi = radians(shape.angle);
        // A radial shape's `end` holds half-axis lengths, not a point. At 90 degrees `along` is
        // (0, 1), so centre (0.5, 0.5) with half-axes 0.3 and 0.1 puts the +1 X handle at (0.5,
        // 0.8).
        const QPointF along(std::cos(phi), std::sin(phi));
        const QPointF across(-std::sin(phi), std::cos(phi));
        return {at(MaskHandle::of(MaskHandle::Kind::move), start),
                at(MaskHandle::radialX(1), start + end.x() * along),
                at(MaskHandle::radialX(-1), start - end.x() * along),
                at(MaskHandle::radialY(1), start + end.y() * across),
                at(MaskHandle::radialY(-1), start - end.y() * across)};
    }
    }
    return {};
}

std::optional<Anchor> anchor(const core::LocalMask& mask)
{
    for (const core::MaskComponent& shape : mask.components) {
        if (shape.kind == core::MaskComponent::Kind::radial)
            return Anchor{shape.id, point(shape.start)};
        if (shape.kind == core::MaskComponent::Kind::linear)
            return Anchor{shape.id, (point(shape.start) + point(shape.end)) / 2};
    }
    if (mask.components.empty())
        return std::nullopt;
    // With no gradient found, only the first component can supply the pin: if all its strokes
    // erase, the mask gets none, even when a later brush has paint.
    const core::MaskComponent& first = mask.components.front();
    const auto centre = paintedCentre(first);
    if (!centre)
        return std::nullopt;
    return Anchor{first.id, *centre};
}

std::vector<Pin> collectPins(const std::vector<core::LocalMask>& masks, const std::optional<core::Uuid>& selected,
                             const QTransform& toView)
{
    std::vector<Pin> result;
    for (const core::LocalMask& mask : masks) {
        if (selected && mask.id == *selected)
            continue;
        if (const auto a = anchor(mask))
            result.emplace_back(mask.id, toView.map(a->second));
    }
    return result;
}

std::vector<Pin> pins(EditorModel& editor)
{
    EditorModel& model = editor;
    const auto selected = model.selectedComponent();
    if (selected && selected->kind == core::MaskComponent::Kind::brush)
        return {};
    const auto toView = imageToView(editor);
    if (!toView)
        return {};
    return collectPins(model.adjust().value().masks, model.masks().selected(), *toView);
}

std::optional<MaskHandle> bodyHit(QPointF q, const core::MaskComponent& shape, double pointsPerUnit)
{
    const QPointF start = point(shape.start), end = point(shape.end);
    switch (shape.kind) {
    case core::MaskComponent::Kind::brush:
        return MaskHandle::of(MaskHandle::Kind::paint);
    case core::MaskComponent::Kind::linear: {
        const QPointF d = end - start;
        const double length2 = QPointF::dotProduct(d, d);
        if (!(length2 > 0))
            return std::nullopt;
        // Projects `q` onto the gradient's line, 0 at the start and 1 at the end. Start (0.2,
        // 0.5), end (0.6, 0.5) and point (0.3, 0.9) give 0.04 / 0.16 = 0.25, a hit: sideways
        // distance does not count.
        const double t = QPointF::dotProduct(q - start, d) / length2;
        if (t >= 0 && t <= 1)
            return MaskHandle::of(MaskHandle::Kind::move);
        return std::nullopt;
    }
    case core::MaskComponent::Kind::radial: {
        const double phi = radians(shape.angle);
        const QPointF off = q - start;
        // Turns the offset back by the shape's angle and measures it in half-axes, so `r` is 1 on
        // the edge.
        const double u = (off.x() * std::cos(phi) + off.y() * std::sin(phi)) / end.x();
        const double v = (off.y() * std::cos(phi) - off.x() * std::sin(phi)) / end.y();
        const double r = std::hypot(u, v);
        if (r <= 1)
            return MaskHandle::of(MaskHandle::Kind::move);
        // The distance past the edge along the ray from the centre, in view points: `r` 1.25, 0.5
        // units out, at 400 points per unit gives 400 * 0.2 * 0.5 = 40, inside the ring.
        const double outside = pointsPerUnit * (1 - 1 / r) * std::hypot(off.x(), off.y());
        if (outside <= kRotateReach)
            return MaskHandle::of(MaskHandle::Kind::rotate);
        return std::nullopt;
    }
    }
    return std::nullopt;
}

} // namespace editor::mask_geometry
