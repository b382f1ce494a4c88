#pragma once

#include "core/Photo.h"
#include "core/SortOrder.h"
#include "library/LibraryTypes.h"
#include "library/PathKeys.h"
#include "library/grid/PhotoFilter.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace library {

/// What the root view reads of the store.
struct RootState {
    bool isEditing = false;
    bool hasEditor = false; ///< an editor session exists, shown or not
    QString title;          ///< the open photo's name in the editor, else the scope's title
    std::optional<std::vector<core::Photo>> exportRequest;
    std::optional<std::string> errorMessage;
    friend bool operator==(const RootState&, const RootState&) = default;
};

/// What the menu commands, the settings window and the toolbars read.
struct CommandState {
    bool hasEditor = false; ///< the editor is shown and has a session
    bool canCopy = false;
    bool canPaste = false;
    bool canTrash = false;
    bool hasSelection = false;
    core::SortOrder sortOrder;
    AppearanceMode appearance = AppearanceMode::system;
    bool showsFilmstrip = true;
    /// The command the grid's Undo and Redo would act on, when there is one.
    std::optional<QString> undoCommand;
    std::optional<QString> redoCommand;
    friend bool operator==(const CommandState&, const CommandState&) = default;
};

/// What the sidebar reads: the scope rows' counts and one row per folder.
struct SidebarState {
    struct Folder {
        std::filesystem::path url;
        bool missing = false;
        std::size_t count = 0; ///< 0 while not loaded
        friend bool operator==(const Folder&, const Folder&) = default;
    };
    std::optional<Scope> selected; ///< none while editing
    std::size_t all = 0;
    std::size_t edited = 0;
    std::size_t favorites = 0;
    std::vector<Folder> folders;
    friend bool operator==(const SidebarState&, const SidebarState&) = default;
};

/// What the grid's sort and filter tools read.
struct GridToolsState {
    core::SortOrder sortOrder;
    bool sortable = true; ///< false in the edited scope, which is always by edit date
    bool filterActive = false;
    friend bool operator==(const GridToolsState&, const GridToolsState&) = default;
};

struct SearchState {
    QString text;
    std::int64_t focus = 0; ///< the field takes the focus whenever this changes
    friend bool operator==(const SearchState&, const SearchState&) = default;
};

/// What the filter panel reads.
struct FilterState {
    PhotoFilter filter;
    std::size_t matching = 0;
    bool indexing = false;
    std::vector<std::string> cameras;
    std::vector<std::string> lenses;
    std::vector<double> focals;
    friend bool operator==(const FilterState&, const FilterState&) = default;
};

/// What the editor's header buttons read.
struct EditorToolsState {
    bool hasClipboard = false;
    bool isFavorite = false;
    /// The photo `isFavorite` is about (empty without one): a change of it alone is no toggle.
    std::filesystem::path photo;
    friend bool operator==(const EditorToolsState&, const EditorToolsState&) = default;
};

} // namespace library
