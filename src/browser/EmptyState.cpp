/*
 * Decides what the grid screen shows from the store's current state. With no folders it asks for
 * the welcome page, with visible photos the grid, and otherwise a page with one message and up to
 * two clear buttons. The store is only read.
 */
#include "browser/EmptyState.h"

#include "library/grid/SearchQuery.h"

namespace browser {

bool folderUnavailable(const library::LibraryStore& store)
{
    if (store.scope().kind == library::Scope::Kind::folder)
        return store.missingFolders().contains(store.scope().folder);
    // Without the emptiness check, a library with no folders would count as unavailable, since 0
    // equals 0.
    return !store.folders().empty() && store.missingFolders().size() == store.folders().size();
}

EmptyState emptyState(const library::LibraryStore& store)
{
    EmptyState state;
    if (store.folders().empty()) {
        state.kind = EmptyState::Kind::noFolders;
        return state;
    }
    if (!store.visible().empty())
        return state;
    // Both flags are set apart from the message, so a search with an active filter offers both
    // buttons though the text names only the search.
    state.kind = EmptyState::Kind::noResults;
    state.clearSearch = !library::parseQuery(store.searchText()).isEmpty();
    state.clearFilters = store.filter().isActive();
    // Spaces and tabs only: a pasted line break stays part of what the user searched for.
    QString trimmed = store.searchText();
    while (!trimmed.isEmpty() && (trimmed.front() == u' ' || trimmed.front() == u'\t'))
        trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && (trimmed.back() == u' ' || trimmed.back() == u'\t'))
        trimmed.chop(1);
    const auto kind = store.scope().kind;
    // The first match wins: a missing folder explains an empty grid before any search or filter
    // does.
    if (folderUnavailable(store))
        state.message = QStringLiteral("This folder isn't available. Is the drive connected?");
    else if (state.clearSearch)
        state.message = QStringLiteral("No photos match “") + trimmed + QStringLiteral("”");
    else if (state.clearFilters)
        state.message = QStringLiteral("No photos match these filters");
    else if (kind == library::Scope::Kind::edited)
        state.message = QStringLiteral("No edited photos yet");
    else if (kind == library::Scope::Kind::favorites)
        state.message = QStringLiteral("No favorites yet — press . or right-click › Favorite");
    else
        state.message = QStringLiteral("No photos here");
    return state;
}

} // namespace browser
