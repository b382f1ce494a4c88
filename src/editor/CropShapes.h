#pragma once

#include "core/Rect.h"

#include <optional>

namespace core {
struct Adjustments;
}

namespace editor {

/// What a press on the crop overlay grabs. "Top" is the side with the larger y.
enum class CropHandle { move, left, right, top, bottom, topLeft, topRight, bottomLeft, bottomRight, rotate };

/// The crop rectangle shapes the crop tool and overlay share. Pure functions, any thread.
/// Rectangles are in pixels of a W × H image, origin bottom-left, y up; `angle` is the image's
/// rotation in radians (`core::cropRotationRadians` of the straighten value).

/// The largest rectangle of width-to-height `ratio` inside the image, centred on (cx, cy) and
/// pushed back inside, then fitted to the rotated image.
core::Rect aspectCropRect(double ratio, double cx, double cy, double width, double height, double angle);

/// Writes `rect` into `edit`'s four crop fractions. A fraction below 0.0005 becomes exactly 0,
/// every other is clamped to 0 … 0.98; straighten and every other field stay.
void setCropRect(core::Adjustments& edit, const core::Rect& rect, double width, double height);

/// `start` moved (move) or resized (an edge or corner) by (dx, dy) image pixels: inside the
/// unrotated image, sides at least 3 % of the longer image side, and with `ratio` held when
/// given (the result may then leave the image; `constrainDrag` brings it back). `rotate` gives
/// `start` back.
core::Rect dragRect(CropHandle handle, std::optional<double> ratio, const core::Rect& start, double dx, double dy,
                    double width, double height);

/// `proposed` when it fits the rotated image; otherwise the furthest rectangle on the straight
/// path from `previous` towards it that fits (20 bisection steps). A `previous` that does not
/// fit itself comes back unchanged.
core::Rect constrainDrag(const core::Rect& previous, const core::Rect& proposed, double width, double height,
                         double angle);

} // namespace editor
