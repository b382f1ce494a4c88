/*
 * Owns the store's slices, each typed by the state it carries; a null pointer means that slice has
 * not been made yet.
 */
#pragma once

#include "library/LibrarySlice.h"

#include <memory>

namespace library {

/// The store's twelve slices, each made on first use.
struct LibraryStore::Slices {
    std::unique_ptr<LibrarySlice<RootState>> root;
    std::unique_ptr<LibrarySlice<CommandState>> command;
    std::unique_ptr<LibrarySlice<SidebarState>> sidebar;
    std::unique_ptr<LibrarySlice<GridToolsState>> gridTools;
    std::unique_ptr<LibrarySlice<SearchState>> search;
    std::unique_ptr<LibrarySlice<FilterState>> filter;
    std::unique_ptr<LibrarySlice<QString>> subtitle;
    std::unique_ptr<LibrarySlice<EditorToolsState>> editorTools;
    std::unique_ptr<LibrarySlice<bool>> filmstrip;
    // This and `copies` have the same type, so the compiler does not notice when one is used for
    // the other.
    std::unique_ptr<LibrarySlice<std::int64_t>> pastes;
    std::unique_ptr<LibrarySlice<std::int64_t>> copies;
    std::unique_ptr<LibrarySlice<PathSet>> exportTargets;
};

} // namespace library
