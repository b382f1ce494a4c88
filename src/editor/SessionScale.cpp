/*
 * Picks the canvas size from the first usable source and derives the scale that fits a photo into
 * it, with a fixed fallback when a size is unknown.
 */
#include "editor/SessionScale.h"

#include "pipeline/session/DisplayScale.h"

namespace editor {

std::optional<PixelDimensions> canvasSize(const CanvasSizeSources& canvas)
{
    if (canvas.drawable[0] > 1)
        return canvas.drawable;
    if (canvas.stored && (*canvas.stored)[0] > 0 && (*canvas.stored)[1] > 0)
        return canvas.stored;
    return canvas.estimated;
}

double sessionScale(std::optional<PixelDimensions> photoSize, const CanvasSizeSources& canvas)
{
    const auto size = canvasSize(canvas);
    if (!photoSize || !size || (*size)[0] <= 1)
        return pipeline::kUnknownDisplayScale;
    const double width = (*size)[0] - canvas.reserve[0];
    const double height = (*size)[1] - canvas.reserve[1];
    // The reserve is given up on both axes if either falls below one pixel: a canvas of 800 by 100
    // with reserve 40 by 100 fits against 800 by 100.
    const bool roomy = width >= 1 && height >= 1;
    const auto fitted = pipeline::fittedDisplayScale(roomy ? width : (*size)[0], roomy ? height : (*size)[1],
                                                     (*photoSize)[0], (*photoSize)[1]);
    return fitted.value_or(pipeline::kUnknownDisplayScale);
}

} // namespace editor
