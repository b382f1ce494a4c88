#pragma once

#include "export/RenderedPhoto.h"

#include <optional>

namespace exporting {

/// The border width in pixels for a photo of `size`: `fraction` of its longer side, rounded to
/// the nearest pixel (halves away from zero). The same width goes on all four sides.
int borderWidth(QSize size, double fraction);

/// The border width in pixels that frames a picture to `framedSide` in all: the width nearest to
/// `fraction` of the picture's side that is left inside, the two borders included in `framedSide`.
int borderWidthWithin(int framedSide, double fraction);

/// `photo` framed in opaque white, `width` pixels on every side, the picture unchanged inside.
/// The border is added last, after the date stamp, so the stamp stays inside the picture. A
/// width of 0 or less returns the photo as it is; nothing when the memory cannot be had.
std::optional<RenderedPhoto> addBorder(const RenderedPhoto& photo, int width);

} // namespace exporting
