#pragma once

#include "core/Photo.h"

#include <span>
#include <vector>

namespace editor {

/// The photos at `indices` of `visible`, in the given order. Indices outside the list are
/// skipped: the list may have changed since they were worked out.
std::vector<core::Photo> photosAtIndices(std::span<const long> indices, const std::vector<core::Photo>& visible);

} // namespace editor
