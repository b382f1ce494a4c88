#pragma once

#include "canvas/CanvasLayout.h"

#include <QImage>

namespace canvas {

/// The n × n square of `frame` (the presented frame, top row first) centred on the drawable
/// pixel `pixel` (origin bottom-left, y up) of a `drawable`-sized canvas; the frame may have
/// been drawn at another size, so the pixel is scaled to it first. Where the square reaches past
/// the frame's edge its pixels stay transparent and the pointer's pixel stays in the middle.
/// A null image without a frame or with an empty drawable. Any thread.
QImage loupeSample(const QImage& frame, Point pixel, Size drawable, int n = 9);

} // namespace canvas
