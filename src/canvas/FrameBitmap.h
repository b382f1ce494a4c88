#pragma once

#include "pipeline/engine/Image.h"

#include <QImage>

#include <vector>


namespace pipeline {
class RenderContext;
}

namespace canvas {

/// Turns composed frames into the 8-bit premultiplied sRGB bitmaps the view presents. Each tile
/// is encoded as soon as it is rendered, while its float pixels are still in cache: a frame
/// never passes through a whole-frame float buffer. Bitmaps nobody holds any more are written
/// again rather than allocated: a fresh 2560 × 1600 frame would fault in 16 MB of new pages.
///
/// Contract: `image` is already brought into the output gamut (`FrameComposition::finished`
/// does it) and its integral extent is the frame. A null or empty image, or a render that
/// throws, gives a null bitmap. Thread contract: one caller at a time (the render queue).
class FrameBitmap {
public:
    QImage render(const pipeline::Image& image, const pipeline::RenderContext& context);

private:
    QImage bitmapOf(int width, int height);

    std::vector<QImage> m_pool;
};

} // namespace canvas
