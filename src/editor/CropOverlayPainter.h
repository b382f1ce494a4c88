#pragma once

#include "core/Rect.h"

#include <QRectF>
#include <QSizeF>

class QPainter;

namespace editor {

/// What one frame of the crop overlay shows, in the overlay's own points (origin top-left,
/// y down).
struct CropOverlayScene {
    QSizeF viewSize;
    double topInset = 0;
    QRectF crop; ///< the crop rectangle; empty before the canvas places the photo
    double dimOpacity = 0.5; ///< animated by the view between 0.5 and 0.62 (dragging)
    bool dragging = false;
    bool rotating = false;
};

/// The crop rectangle in overlay points for a frame mapping (origin, scale: view points per
/// image pixel, origin bottom-left) and an overlay `viewHeight`.
QRectF overlayCropRect(const core::Rect& crop, double originX, double originY, double scale, double viewHeight);

/// The lengths of the corner arms and half the side bars for a crop of that size.
double cornerArmLength(const QRectF& crop);
double sideBarHalfLength(const QRectF& crop);

/// Paints the dimming outside the crop (below the top inset), the grid (3 × 3, 8 × 8 while
/// rotating), the frame and the corner and side marks. Any paint device; nothing takes input.
void paintCropOverlay(QPainter& painter, const CropOverlayScene& scene);

} // namespace editor
