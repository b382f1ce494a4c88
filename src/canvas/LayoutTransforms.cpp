#include "canvas/LayoutTransforms.h"

#include <cmath>

namespace canvas {

std::optional<QTransform> pixelToViewTransform(const CanvasLayout& layout)
{
    const double w = layout.imageSize.width;
    const double h = layout.imageSize.height;
    if (!(w > 0) || !(layout.drawable.width > 1) || !(layout.pointScale > 0))
        return std::nullopt;
    const core::Rect crop = layout.cropRect();
    const double theta = layout.angle();
    const double cosT = std::cos(theta);
    const double sinT = std::sin(theta);
    const double a = layout.effectiveZoom() / layout.pointScale;
    const Point c = layout.effectiveCenter();
    const Point v = layout.viewportCenter();
    // Displayed-image point of pixel p: R(θ)(p − image centre) + (w/2 − crop x, h/2 − crop y).
    const double qx = -(cosT * w / 2 - sinT * h / 2) + w / 2 - crop.x;
    const double qy = -(sinT * w / 2 + cosT * h / 2) + h / 2 - crop.y;
    // View point: ((q − c) · zoom + v) / pointScale, folded into one affine map.
    const double dx = a * (qx - c.x) + v.x / layout.pointScale;
    const double dy = a * (qy - c.y) + v.y / layout.pointScale;
    return QTransform(a * cosT, a * sinT, -a * sinT, a * cosT, dx, dy);
}

} // namespace canvas
