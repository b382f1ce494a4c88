// The state slices views observe, and the values they derive from the store.

#include "library/LibrarySlice.h"
#include "library/LibraryPaths.h"
#include "library/detail/LibrarySliceSet.h"

#include <algorithm>

namespace library {

namespace {

/// The slice in `field`, made on first use.
template <typename Value, typename Read>
LibrarySlice<Value>& sliceIn(std::unique_ptr<LibrarySlice<Value>>& field, LibraryStore& store, Read read)
{
    // The slice's constructor reads its value at once, so the first accessor call already returns
    // current state. Later calls return the same object, and views may keep their connection to
    // it.
    if (!field)
        field = std::make_unique<LibrarySlice<Value>>(store, read);
    return *field;
}

// Gives 0 both for a folder with no listing yet and for a listed folder without photos, so the
// count alone does not tell the two apart.
std::size_t photoCount(const LibraryStore& store, const Path& folder)
{
    const auto photos = store.photosByFolder().find(folder);
    return photos == store.photosByFolder().end() ? 0 : photos->second->size();
}

} // namespace

// Defines one accessor. The slice set and the slice are both made on first call, so a value nobody
// asked for costs no read when the store changes. The reader is a macro argument: a comma in it
// outside parentheses would split it in two.
#define VELLOMARINE_SLICE(Type, accessor, member, read)                                                  \
    LibrarySlice<Type>& LibraryStore::accessor()                                                          \
    {                                                                                                     \
        if (!m_slices)                                                                                    \
            m_slices = std::make_unique<Slices>();                                                        \
        return sliceIn(m_slices->member, *this, read);                                                    \
    }

VELLOMARINE_SLICE(RootState, rootState, root, &LibraryStore::makeRootState)
VELLOMARINE_SLICE(CommandState, commandState, command, &LibraryStore::makeCommandState)
VELLOMARINE_SLICE(SidebarState, sidebarState, sidebar, &LibraryStore::makeSidebarState)
VELLOMARINE_SLICE(GridToolsState, gridToolsState, gridTools, &LibraryStore::makeGridToolsState)
VELLOMARINE_SLICE(SearchState, searchState, search, &LibraryStore::makeSearchState)
VELLOMARINE_SLICE(FilterState, filterState, filter, &LibraryStore::makeFilterState)
VELLOMARINE_SLICE(QString, gridSubtitle, subtitle, [](const LibraryStore& s) { return s.gridSubtitleText(); })
VELLOMARINE_SLICE(EditorToolsState, editorTools, editorTools, &LibraryStore::makeEditorToolsState)
VELLOMARINE_SLICE(bool, filmstripShown, filmstrip, [](const LibraryStore& s) { return s.showsFilmstrip(); })
VELLOMARINE_SLICE(std::int64_t, pasteCount, pastes, [](const LibraryStore& s) { return s.pastes(); })
VELLOMARINE_SLICE(std::int64_t, copyCount, copies, [](const LibraryStore& s) { return s.copies(); })
VELLOMARINE_SLICE(PathSet, exportTargets, exportTargets, [](const LibraryStore& s) { return s.selection(); })

#undef VELLOMARINE_SLICE

QString LibraryStore::scopeTitle() const
{
    // A folder is titled by its last path component: "/pictures/2024" gives "2024". A path ending
    // in a separator has an empty filename and would give an empty title.
    switch (m_scope.kind) {
    case Scope::Kind::folder:
        return QString::fromStdString(m_scope.folder.filename().string());
    case Scope::Kind::all:
        return QStringLiteral("All Files");
    case Scope::Kind::edited:
        return QStringLiteral("Edited");
    case Scope::Kind::favorites:
        return QStringLiteral("Favorites");
    }
    return {};
}

// While the editor is shown the selection does not matter. In the grid exactly one photo must be
// selected: none or two give false.
bool LibraryStore::canCopy() const { return hasEditor() || m_selection.size() == 1; }

bool LibraryStore::canPaste() const { return m_clipboard && (hasEditor() || !m_selection.empty()); }

bool LibraryStore::hasTargets() const
{
    // The editor's photo decides alone here: a session showing none has no target, even when
    // photos are selected in the grid.
    if (hasEditor())
        return m_editor->shownPhoto().has_value();
    return !m_selection.empty();
}

RootState LibraryStore::makeRootState(const LibraryStore& store)
{
    // The empty braces hold the title's place and are filled below. The second value is true for
    // any existing session, shown or not, unlike `hasEditor()`, which also needs editing to be on.
    RootState state{store.m_isEditing, store.m_editor != nullptr, {}, store.m_exportRequest, store.m_errorMessage};
    if (store.hasEditor()) {
        const auto shown = store.m_editor->shownPhoto();
        state.title = shown ? QString::fromStdString(shown->name) : QString();
    } else {
        state.title = store.scopeTitle();
    }
    return state;
}

CommandState LibraryStore::makeCommandState(const LibraryStore& store)
{
    // The values are matched to the fields of `CommandState` by position. The first five are all
    // bools, so two swapped ones would still compile and enable the wrong commands.
    return {store.hasEditor(),          store.canCopy(),          store.canPaste(),
            store.hasTargets(),         !store.m_selection.empty(), store.m_sortOrder,
            store.m_appearance,         store.m_showsFilmstrip,   store.editBatchUndoTitle(),
            store.editBatchRedoTitle()};
}

SidebarState LibraryStore::makeSidebarState(const LibraryStore& store)
{
    SidebarState state;
    if (!store.m_isEditing)
        state.selected = store.m_scope;
    // The rows count what their views can show: the edits and favourites of a folder missing
    // now wait, uncounted, for its return.
    const auto listedNow = [&](std::string_view photo) {
        // The photo's folder decides: it must have a listing and not be marked missing. Both
        // counts therefore grow as folder loads are merged.
        const Path folder = folderOf(Path(photo));
        return store.m_photosByFolder.contains(folder) && !store.m_missingFolders.contains(folder);
    };
    state.edited = static_cast<std::size_t>(
        std::ranges::count_if(store.m_edits, [&](const auto& edit) { return listedNow(edit.first.native()); }));
    state.favorites = static_cast<std::size_t>(
        std::ranges::count_if(store.m_favorites, [&](const auto& photo) { return listedNow(photo.native()); }));
    // Rows follow the order of the folder list, and the total is the sum of the rows: counts of
    // 120, 0 (not loaded) and 30 give 150.
    for (const Path& folder : store.m_folders) {
        const std::size_t count = photoCount(store, folder);
        state.all += count;
        state.folders.push_back({folder, store.m_missingFolders.contains(folder), count});
    }
    return state;
}

GridToolsState LibraryStore::makeGridToolsState(const LibraryStore& store)
{
    // Only whether a filter is active is kept, so going from one active filter to another leaves
    // this value equal and its slice silent.
    return {store.m_sortOrder, store.m_scope.kind != Scope::Kind::edited, store.m_filter.isActive()};
}

SearchState LibraryStore::makeSearchState(const LibraryStore& store)
{
    return {store.m_searchText, store.m_searchFocus};
}

FilterState LibraryStore::makeFilterState(const LibraryStore& store)
{
    // The number of matches is the size of the visible list, so it reflects the search as well as
    // the filter. Any one folder still being indexed sets the third value.
    return {store.m_filter,
            store.visible().size(),
            !store.m_indexingFolders.empty(),
            store.m_filterOptions.cameras,
            store.m_filterOptions.lenses,
            store.m_filterOptions.focals};
}

EditorToolsState LibraryStore::makeEditorToolsState(const LibraryStore& store)
{
    // Without a shown photo the favourite flag stays false and the path empty; the clipboard flag
    // is set either way.
    EditorToolsState state{store.m_clipboard.has_value(), false};
    if (store.hasEditor()) {
        const auto shown = store.m_editor->shownPhoto();
        state.isFavorite = shown && store.m_favorites.contains(shown->url);
        if (shown)
            state.photo = shown->url;
    }
    return state;
}

void LibraryStore::focusSearch()
{
    // A counter, not a flag: a second request moves it from 4 to 5, so `SearchState` differs and
    // its slice signals even though the text is the same. Requests made before the slice refreshes
    // are seen as one change.
    ++m_searchFocus;
    publish();
}

} // namespace library
