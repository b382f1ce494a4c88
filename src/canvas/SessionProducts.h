#pragma once

#include "core/Adjustments.h"
#include "core/ExportError.h"
#include "pipeline/engine/Image.h"

#include <expected>
#include <functional>

namespace pipeline {
class PhotoSession;
}

namespace canvas {

// Two small products of a photo session's developed base, made on the render queue where the
// session's display state lives. Both render with the session's scratch context on its own
// command queue, behind the stage that wrote the base, and hand their image over from the
// command buffer's completion (any thread; it touches no session field).

/// The long edge of edited thumbnails, the largest thumbnail size.
inline constexpr int kEditedThumbnailEdge = 640;

/// The image the histogram measures: the base scaled to a 256-pixel long edge (kept as the
/// session's `histogramBase` until the base revision moves), through the filter graph of
/// `edit`, straightened, cropped and converted to the screen's space. `completed` gets it once
/// its buffer has run; never when the buffer fails. `renderFailed` when a command buffer or a
/// texture cannot be had (a base without area included); tone-map errors are passed on.
std::expected<pipeline::Image, core::ExportError>
histogramImage(pipeline::PhotoSession& session, const core::Adjustments& edit,
               std::function<void(pipeline::Image)> completed);

/// Whether the session's base is exact for `edit`'s RAW values, so that a thumbnail of the edit
/// can be made from it (for a bitmap only exposure, temperature and tint count).
bool baseServes(const pipeline::PhotoSession& session, const core::Adjustments& edit);

/// A thumbnail of `edit` from the session's exact base, straightened and cropped, its long edge
/// that of the full-size crop but at most 640 pixels, in the working space. `completed` is
/// called exactly once: with the thumbnail, or with a null image when the base does not serve
/// the edit, is smaller than the thumbnail, or anything fails.
void renderThumbnail(pipeline::PhotoSession& session, const core::Adjustments& edit,
                     std::function<void(pipeline::Image)> completed);

} // namespace canvas
