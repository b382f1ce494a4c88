#pragma once

#include "export/RenderedPhoto.h"

#include <QSize>

#include <optional>

namespace exporting {

/// The picture and the border of an export whose long side, border included, is a given long edge.
struct LongEdgeFit {
    QSize picture;  ///< the photo's size inside the border
    int border = 0; ///< border width on every side, in pixels

    friend bool operator==(const LongEdgeFit&, const LongEdgeFit&) = default;
};

/// The long side of the picture inside a border of `borderFraction` when the whole is `longEdge`:
/// the long edge less twice the border, the border being the fraction of the picture's long side
/// rounded to the nearest pixel. Taking the fraction of the rounded picture instead would step by
/// three pixels where the rounding turns, missing some long edges by one.
int pictureLongSide(int longEdge, double borderFraction);

/// How a photo of `size` is written so that, with its border of `borderFraction` of the longer
/// side on every side, its longer side is exactly `longEdge`; the shorter side keeps the aspect,
/// rounded to the nearest pixel and at least 1. The picture is `size` itself when that already
/// fits. Nothing when the long edge does not apply: none, below 1, or a photo smaller than the
/// picture would be (photos are never enlarged; its border is then its own fraction).
std::optional<LongEdgeFit> fitToLongEdge(QSize size, std::optional<int> longEdge, double borderFraction);

/// `photo` resampled to `target` with a Lanczos filter (three lobes, widened by the reduction so
/// that downscaling averages instead of aliasing). The filter runs on linear light, decoded
/// through the sRGB curve and encoded again, so fine detail keeps its brightness; results are
/// clipped to 0…1 (the filter's ringing can leave that range). Rows are processed in parallel.
/// Nothing when `target` is empty or the memory cannot be had.
std::optional<RenderedPhoto> lanczosResize(const RenderedPhoto& photo, QSize target);

} // namespace exporting
