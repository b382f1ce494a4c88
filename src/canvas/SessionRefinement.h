#pragma once

#include "core/Adjustments.h"
#include "pipeline/raw/RawLinearCache.h"
#include "pipeline/session/RawRefinement.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace pipeline {
class PhotoSession;
}

namespace canvas {

// The session's side of a full-quality refinement, on the render queue where the session's
// display state lives.

/// Answers with the session's reduced linear copy when its linear cache holds `edit`'s white
/// balance and sharpness, once the work that filled it has run; with nothing at once otherwise
/// (also when no command buffer can be had), or from the buffer when it fails.
void reducedLinearSnapshot(pipeline::PhotoSession& session, const core::Adjustments& edit,
                           std::function<void(std::optional<pipeline::RawLinearCache::ReducedSnapshot>)> answer);

/// Makes the refined development the current base. Refused (false, nothing changes) when the
/// base moved on from `revision`, holds other RAW values, is already exact or has another
/// extent. Otherwise the base is exact, its revision moves on, a linear snapshot that came
/// with the result seeds a new linear cache, and what the old base needed is let go off the
/// render queue.
bool installRefinement(pipeline::PhotoSession& session, const pipeline::RawRefinement::Result& result,
                       std::int64_t revision);

} // namespace canvas
