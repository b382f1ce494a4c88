#pragma once

#include "export/RenderedPhoto.h"

#include <QSize>

#include <optional>

namespace exporting {

/// The size a photo of `size` is scaled down to so that, once a border of `borderFraction` of the
/// longer side is added on every side, its longer side is `longEdge`. Nothing when no scaling is
/// needed: no long edge, a long edge below 1, or a photo already small enough (photos are never
/// enlarged). Each side is rounded to the nearest pixel and kept at least 1.
std::optional<QSize> scaledSizeForLongEdge(QSize size, std::optional<int> longEdge, double borderFraction);

/// `photo` resampled to `target` with a Lanczos filter (three lobes, widened by the reduction so
/// that downscaling averages instead of aliasing). The filter runs on linear light, decoded
/// through the sRGB curve and encoded again, so fine detail keeps its brightness; results are
/// clipped to 0…1 (the filter's ringing can leave that range). Rows are processed in parallel.
/// Nothing when `target` is empty or the memory cannot be had.
std::optional<RenderedPhoto> lanczosResize(const RenderedPhoto& photo, QSize target);

} // namespace exporting
