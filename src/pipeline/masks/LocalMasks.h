#pragma once

#include "core/LocalMask.h"
#include "pipeline/engine/Image.h"

#include <vector>

namespace pipeline {

// Local masks as coverage images, and their adjustments applied through them. Geometry is in
// units of the target extent's longer side (see core::MaskPoint). Coverage images hold the
// coverage in red (0 untouched … 1 full), with green and blue equal to it and alpha 1.
// Stateless apart from the brush raster cache; any thread.

/// Whether a mask changes pixels: enabled, amount above 0, a local slider set and a shape.
bool isMaskEffective(const core::LocalMask& mask);

/// Coverage of one shape over `extent`. An inverted shape that yields no raster covers all.
Image componentImage(const core::MaskComponent& shape, const Rect& extent);

/// Coverage of a whole mask over `extent`: its shapes combined in order (add = maximum,
/// subtract, intersect), then inverted if asked and scaled by the amount.
Image maskImage(const core::LocalMask& mask, const Rect& extent);

/// Each effective mask in order applies its sliders through its coverage. `guide` may be null;
/// local clarity then does nothing. `original` is the filter graph's input.
Image applyLocalMasks(const Image& image, const std::vector<core::LocalMask>& masks, const Image& guide,
                      const Image& original);

} // namespace pipeline
