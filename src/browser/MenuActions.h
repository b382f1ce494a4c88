#pragma once

#include "library/LibraryCommands.h"
#include "library/LibraryStore.h"

#include <vector>

namespace browser {

/// Runs a chosen row of a photo context menu: on the clicked photo (open, info, copy) or on the
/// targets (the rest).
void performMenuAction(library::LibraryStore& store, library::LibraryMenuItem::Action action,
                       const core::Photo& clicked, const std::vector<core::Photo>& targets);

} // namespace browser
