#pragma once

#include "core/Adjustments.h"
#include "core/Photo.h"
#include "export/ExportFailure.h"
#include "export/ExportWriter.h"
#include "export/RenderedPhoto.h"
#include "pipeline/engine/Image.h"

#include <expected>

namespace exporting {

/// One photo to render and write: the photo, its recipe and how to write it. `job.source` is
/// taken from the photo; `job.longEdge` counts the border in.
struct PhotoExport {
    core::Photo photo;
    core::Adjustments recipe;
    ExportJob job;
    OutputSpace colourSpace = OutputSpace::sRGB;
};

/// A cancellation check that never cancels, for the command-line render.
bool neverCancelled();

/// The working memory the render gate admits `request` by: that of the size it develops at (a
/// long edge lets a large photo develop reduced), never less; a photo whose size cannot be read
/// counts as a 24-megapixel one.
std::int64_t exportWorkEstimate(const PhotoExport& request);

/// Renders `request.photo` with its recipe at full resolution, or at the reduction
/// `developmentScale` allows when a long edge is asked for (then resized to the long edge before
/// any pixel is computed), and writes it: the one path of the export run and the command-line
/// render. Waits until the shared render gate admits `exportWorkEstimate(request)`, brackets the
/// render as a batch of the export context, and releases both whatever happens.
///
/// Fails with the cancellation, `unreadable` (the photo cannot be opened), `renderFailed`
/// (development gives nothing, or the photo is too large to render at all) or the writer's own
/// failures. Any thread but the main thread of a running application: it blocks.
std::expected<void, ExportFailure> admitAndExport(const PhotoExport& request);

/// The image's pixels as an opaque 16-bit photo in `space` with the sRGB transfer curve, top row
/// first; `image` is in the working space (linear sRGB) and already brought into the space's
/// gamut. Encodes each tile as it finishes, so only the 16-bit result is image-sized. Nothing for
/// an empty image.
std::optional<RenderedPhoto> renderSixteenBit(const pipeline::Image& image, OutputSpace space);

} // namespace exporting
