// The layout as the crop and mask tools read it: each answer is taken from one copy of the
// layout made under the inputs lock.

#include "canvas/Canvas.h"

#include "canvas/LayoutTransforms.h"

namespace canvas {

std::optional<editor::CanvasRenderer::CropFrame> Canvas::fittedCropFrame() const
{
    const auto frame = layout().fittedCropFrame();
    if (!frame)
        return std::nullopt;
    return CropFrame{frame->originX, frame->originY, frame->scale};
}

std::optional<QTransform> Canvas::pixelToViewTransform() const
{
    return canvas::pixelToViewTransform(layout());
}

} // namespace canvas
