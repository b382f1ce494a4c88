#pragma once

#include "library/LibraryStore.h"

#include <QString>

namespace browser {

/// What the grid screen shows in place of an empty grid.
struct EmptyState {
    enum class Kind { noFolders, grid, noResults };
    Kind kind = Kind::grid;
    QString message;        ///< for `noResults`
    bool clearSearch = false; ///< the search has a token: offer "Clear Search"
    bool clearFilters = false; ///< the filter is active: offer "Clear Filters"
};

/// Whether the folder viewed is missing; outside a folder scope, whether every folder is.
bool folderUnavailable(const library::LibraryStore& store);

EmptyState emptyState(const library::LibraryStore& store);

} // namespace browser
