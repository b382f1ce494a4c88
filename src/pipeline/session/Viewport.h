#pragma once

#include "core/Adjustments.h"
#include "core/ExportError.h"
#include "pipeline/engine/AffineTransform.h"
#include "pipeline/engine/Image.h"

#include <cstdint>
#include <expected>
#include <optional>

namespace pipeline {

class PhotoSession;

/// Seconds the RAW values rest before a zoomed view develops a full-resolution stage for them.
inline constexpr double kFullStageRest = 0.2;

/// Whether a full-resolution stage of the session's loaded full source can exist: a source whose
/// sides fit a texture. False without a full source.
bool fullStagePossible(const PhotoSession& session);

/// The visible part of the photo for a canvas zoomed past the session's display scale: the full-
/// resolution source through the filter graph, mapped by `toDrawable` (full-image pixels to
/// drawable pixels: straighten, crop offset, zoom and placement in one resampling) and cropped
/// to the width × height drawable. Working space; the frame converts it for output once.
///
/// The picture comes from, first that applies: the full stage when it holds the edit's RAW
/// values; a new full stage developed on the session queue once the RAW values rested
/// kFullStageRest (the texture reused when its size matches; the frame waits on `event`); a
/// live development of the full source for a bitmap, or for a RAW photo too large for a stage
/// while its values rest. The base's RAW stage is brought up to date first (draft while
/// `interactive`). Sets `fullStageStale` when no stage matches the edit.
///
/// Null image when there is no full source, or when a RAW photo's stage is stale and its
/// values still move: developing 24 MP live each frame would stall the drag on the CPU, so the
/// frame draws the base until the stage follows. Fails with the stage's, the tone maps' or
/// the render's error. Notes "full-resolution viewport" on every way out after the start.
/// Render queue only, as every display operation of the session.
std::expected<Image, core::ExportError> renderViewport(PhotoSession& session, const core::Adjustments& edit,
                                                       const AffineTransform& toDrawable,
                                                       std::optional<std::uint64_t> displayValue, bool interactive,
                                                       int width, int height);

/// Lets go of the full-resolution source and stage once a zoomed view went back to fit; the
/// next zoom asks for them again. A linear cache keeps only its reduced copy. Nothing to do
/// when nothing full-size is held.
void releaseFullResolution(PhotoSession& session);

} // namespace pipeline
