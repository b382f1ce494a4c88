#pragma once

#include <array>
#include <optional>

namespace editor {

using PixelDimensions = std::array<double, 2>; ///< width, height in pixels

/// Where the canvas size comes from, in order of trust: the drawable (used when wider than one
/// pixel), the size stored at the last run (used when both sides are above 0), an estimate from
/// the window.
struct CanvasSizeSources {
    PixelDimensions drawable{0, 0};
    std::optional<PixelDimensions> stored;
    std::optional<PixelDimensions> estimated;
    /// Pixels across and down that the canvas keeps free around a fitted photo.
    PixelDimensions reserve{0, 0};
};

/// The display scale at which to open a session of a photo of `photoSize`: the scale that fits
/// it into the canvas less its reserve (the whole canvas when the reserve leaves no room), at
/// most 1, so that the fitted frame draws the base pixel for pixel; 0.5 when either size is
/// unknown. Zero-sized canvases or
/// photos count as unknown, so a scale of 0 never lets a too-small cached session pass.
double sessionScale(std::optional<PixelDimensions> photoSize, const CanvasSizeSources& canvas);

/// The canvas size `sessionScale` uses, or nothing.
std::optional<PixelDimensions> canvasSize(const CanvasSizeSources& canvas);

} // namespace editor
