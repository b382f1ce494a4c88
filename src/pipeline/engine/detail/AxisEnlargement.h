#pragma once

#include "pipeline/engine/AffineTransform.h"
#include "pipeline/engine/Image.h"

namespace pipeline::detail {

/// True for maps the axis enlargement takes (given as the inverse map): no rotation or shear,
/// and no axis shrunk.
bool enlargesAlongAxes(const AffineTransform& inverse);

/// `input` moved through `transform` (whose inverse is `inverse` and enlarges along the axes),
/// sampled bilinearly as the general affine node samples, but as a span node: a small analysis
/// map or mask placed over a photo then runs fused with the kernels that read it.
Image enlargedAlongAxes(const Image& input, const AffineTransform& transform, const AffineTransform& inverse);

/// The transform of an axis enlargement node, or null for any other node.
const AffineTransform* enlargementTransform(const ImageNode* node);

} // namespace pipeline::detail
