#pragma once

#include "core/Adjustments.h"
#include "pipeline/source/NativeReductions.h"

#include <optional>

namespace exporting {

/// The scale at which an export develops a photo of `width` × `height` upright pixels.
///
/// An export that asks for a long edge needs no more pixels than that long edge (border
/// excluded) across its recipe's crop, straighten included. Decoders reduce cheaply and well by
/// their native steps, so the export develops at the smallest of them, down to 1/8, that still
/// leaves the cropped image at least one pixel longer than the export's long side; its own
/// Lanczos pass then takes it to the exact size. Development and every effect are
/// resolution-independent, so the result looks as it would from full size, for a fraction of
/// the decoding. 1 when no long edge is asked for, or when the crop needs full resolution anyway.
double developmentScale(const core::Adjustments& recipe, double width, double height,
                        std::optional<int> longEdge, double borderFraction,
                        pipeline::NativeReductions steps = pipeline::NativeReductions::halvings);

} // namespace exporting
