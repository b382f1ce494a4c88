#pragma once

#include "pipeline/engine/Image.h"

#include <QImage>

namespace canvas {

/// An 8-bit sRGB bitmap (a thumbnail, top row first) as a working-space image, row 0 at the
/// bottom; null for a null bitmap.
pipeline::Image standInImage(const QImage& bitmap);

} // namespace canvas
