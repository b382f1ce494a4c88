#pragma once

#include <QCursor>

namespace editor {

/// The cursors the crop and mask tools ask the canvas for. The tools answer these names so
/// their choice can be checked without a screen; the canvas turns them into `QCursor`s.
enum class ToolCursor {
    arrow,
    openHand,
    closedHand,
    pointingHand,
    crosshair,
    resizeLeftRight,
    resizeUpDown,
    resizeUpLeftDownRight, ///< "arrow.up.left.and.arrow.down.right"
    resizeUpRightDownLeft, ///< "arrow.up.right.and.arrow.down.left"
    rotate,                ///< "arrow.triangle.2.circlepath"
    eyedropper,            ///< over the photo while the eyedropper is on; the loupe draws it
};

/// The Qt cursor for `cursor`. Qt's own shapes stand in for the system cursors; the rotate
/// cursor is drawn once per process (a black circling arrow with a white halo). Needs a
/// `QGuiApplication`.
QCursor qtCursor(ToolCursor cursor);

} // namespace editor
