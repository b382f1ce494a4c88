#pragma once

#include "core/Adjustments.h"
#include "core/Photo.h"

#include <QImage>

#include <functional>
#include <optional>

namespace browser {

/// Renders one photo for the quick preview: `photo` with `edit` (none: unedited) at most
/// `maxPixel` on the long side, or a null image when it cannot be read or rendered, or when
/// `isCancelled` said yes. Runs on the preview's render queue.
using PreviewRender = std::function<QImage(const core::Photo& photo, const std::optional<core::Adjustments>& edit,
                                           int maxPixel, const std::function<bool()>& isCancelled)>;

/// Embedded RAW previews at least this long on their long side are shown as they are, even
/// when the window is larger; smaller ones would be a blown-up thumbnail, so the file is decoded.
inline constexpr int kSmallestUsefulEmbeddedPreview = 1024;

/// The renderer of the application, upright, 8-bit sRGB in the painter's own format (so that
/// drawing it on the main thread converts nothing):
/// - an unedited photo from its own pixels, never enlarged: a RAW file's embedded preview when it
///   covers `maxPixel` or is at least `kSmallestUsefulEmbeddedPreview` long, else the file
///   decoded at the smallest native reduction that covers `maxPixel`. An embedded thumbnail that
///   does not cover `maxPixel` (a 160 × 120 EXIF thumbnail) is never used;
/// - an edited photo developed with its recipe at the scale that brings it to `maxPixel`, after
///   the render gate admits it, waiting for a quiet editor before and after development, and
///   giving up when `isCancelled` says so while it waits.
/// Any thread; each call owns what it opens. Never throws.
QImage renderPreview(const core::Photo& photo, const std::optional<core::Adjustments>& edit, int maxPixel,
                     const std::function<bool()>& isCancelled);

} // namespace browser
