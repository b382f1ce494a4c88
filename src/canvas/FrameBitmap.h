#pragma once

#include "pipeline/engine/Image.h"

#include <QImage>

#include <vector>

namespace pipeline {
class RenderContext;
}

namespace canvas {

/// Turns composed frames into the 8-bit premultiplied sRGB bitmaps the view presents. The float
/// rows a frame renders into are kept for the next frame of the same size: a drag at a large
/// drawable would otherwise fault in tens of megabytes of fresh pages every refresh.
///
/// Contract: `image` is already brought into the output gamut (`FrameComposition::finished`
/// does it) and its integral extent is the frame. A null or empty image, or a render that
/// throws, gives a null bitmap. Thread contract: one caller at a time (the render queue).
class FrameBitmap {
public:
    QImage render(const pipeline::Image& image, const pipeline::RenderContext& context);

private:
    std::vector<float> m_rows;
};

} // namespace canvas
