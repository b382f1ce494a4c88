#pragma once

#include "library/LibraryCommands.h"
#include "library/LibraryStore.h"

#include <QPoint>

#include <vector>

class QWidget;

namespace browser {

/// Runs a chosen row of a photo context menu: on the clicked photo (open, info, copy) or on the
/// targets (the rest).
void performMenuAction(library::LibraryStore& store, library::LibraryMenuItem::Action action,
                       const core::Photo& clicked, const std::vector<core::Photo>& targets);

/// Shows the photo context menu for `clicked` acting on `targets` at `globalPos`, offering the
/// open item when `showsOpen`; the chosen row runs through `performMenuAction`. The menu deletes
/// itself when closed.
void popupPhotoMenu(library::LibraryStore& store, const core::Photo& clicked, const std::vector<core::Photo>& targets,
                    bool showsOpen, QWidget* parent, QPoint globalPos);

} // namespace browser
