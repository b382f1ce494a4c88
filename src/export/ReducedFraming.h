#pragma once

#include "core/Adjustments.h"
#include "pipeline/engine/Image.h"

#include <optional>

namespace exporting {

/// How an export developed at a reduced scale keeps the framing of a full-size development.
///
/// The development fits a straightened crop into the rotated photo and rounds its size to
/// whole pixels at the size it develops at. At a reduced size both steps land elsewhere than at
/// full size: a pixel of rounding there is several of the photo's own, and the fit allows half a
/// reduced pixel of slack. So the export decides the crop at full size instead: the development
/// gets a recipe whose crop is the full-size fit (which also fits at any smaller size, so it is
/// taken as it is), and its result is cut to the full-size crop's whole-pixel size, scaled.
/// Resized to a long edge, the export then has the size and framing of a full-size development
/// resized the same way.
struct ReducedFraming {
    core::Adjustments recipe; ///< the recipe to develop with
    pipeline::Rect keep;      ///< the part of the developed image to keep, origin (0, 0)

    /// The framing for developing `recipe` at `scale` of a `fullWidth` × `fullHeight` photo (upright
    /// pixels); none when there is nothing to correct: full scale, no crop or straighten, an
    /// unknown size, or a crop so small that the development would enlarge it anyway.
    static std::optional<ReducedFraming> of(const core::Adjustments& recipe, double fullWidth, double fullHeight,
                                            double scale);

    /// `developed` cut to `keep`; the edge repeats outward where the development rounded the crop
    /// to a whole reduced pixel short of it.
    pipeline::Image apply(const pipeline::Image& developed) const;
};

} // namespace exporting
