#pragma once

#include "library/LibraryStore.h"

#include <QString>

#include <optional>

namespace browser {

/// The line under a grid cell: the edit date in the edited view, otherwise what the grid is
/// sorted by (date taken, falling back to the file's date; the file's dates; the pixel size after
/// the crop for names, none without metadata; the file size).
std::optional<QString> gridCaption(const library::LibraryStore& store, const core::Photo& photo);

/// A text that changes exactly when the scope (the folder, all photos, edited, favourites) changes.
QString scopeKey(const library::LibraryStore& store);

/// A text that changes exactly when what captions mean changes: the scope and the sort key.
QString captionKey(const library::LibraryStore& store);

} // namespace browser
