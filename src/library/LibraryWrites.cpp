// Committing edits and favourites in memory and writing them on the sidecar queue.

#include "library/LibraryStore.h"

#include "library/LibraryPaths.h"
#include "library/detail/ReportLimits.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

#include <QDateTime>
#include <QPointer>

namespace library {

namespace {

std::string joinedReport(const std::string& heading, const std::vector<std::string>& lines)
{
    std::string text = heading;
    for (std::size_t i = 0; i < lines.size() && i < kMaxMessageLines; ++i)
        text += (i == 0 ? "" : "\n") + lines[i];
    return text;
}

} // namespace

void LibraryStore::commitEdit(const std::vector<std::pair<Path, core::Adjustments>>& changes)
{
    auto edits = m_edits;
    auto dates = m_editDates;
    std::vector<EditChange> records;
    for (const auto& [photo, recipe] : changes) {
        const core::Adjustments updated = recipe.sanitized();
        const auto stored = edits.find(photo);
        const core::Adjustments current = stored == edits.end() ? core::Adjustments{} : stored->second;
        const bool isSame = updated == current;
        if (isSame && !m_unsaved.contains(photo))
            continue;
        if (!isSame) {
            if (updated.isDefaultEdit())
                dates.erase(photo);
            else
                dates.insert_or_assign(photo, currentDate());
        }
        if (updated.isDefaultEdit())
            edits.erase(photo);
        else
            edits.insert_or_assign(photo, updated);
        const std::int64_t revision = ++m_editRevision[photo];
        m_unsaved.insert_or_assign(photo, updated);
        records.push_back({photo, updated, revision});
    }
    if (records.empty())
        return;
    setEdits(std::move(edits));
    setEditDates(std::move(dates));

    m_services.io->async([services = writerServices(), devices = devicesSnapshot(), records, dates = m_editDates,
                          fallbackDate = currentDate(),
                          self = QPointer<LibraryStore>(this)] {
        std::vector<WriteOutcome> outcomes;
        for (const EditChange& change : records) {
            const auto date = dates.find(change.photo);
            auto written = writeEditGuarded(services, devices, change.recipe, change.photo,
                                            date == dates.end() ? fallbackDate : date->second);
            outcomes.push_back({change.photo, change.revision,
                                written ? std::nullopt
                                        : std::optional(change.photo.filename().string() + ": " + written.error().message)});
        }
        platform::mainQueue().async([self, outcomes] {
            if (self)
                self->finishEditWrites(outcomes);
        });
    });
    // While the editor is in front the list stays as it is, so that stepping moves from the open
    // photo's place; closing the editor rebuilds it. In the grid an edit can change what the
    // Edited scope holds, its order, and what a search finds (a query can ask for "edited").
    if (hasEditor())
        return;
    if (m_scope.kind == Scope::Kind::edited || !parseQuery(m_searchText).isEmpty())
        rebuildVisible();
}

void LibraryStore::finishEditWrites(const std::vector<WriteOutcome>& outcomes)
{
    std::vector<std::string> failures;
    for (const WriteOutcome& outcome : outcomes) {
        const auto revision = m_editRevision.find(outcome.target);
        if (revision == m_editRevision.end() || revision->second != outcome.revision)
            continue; // superseded: the newer commit's own write is queued behind this one
        if (outcome.failure)
            failures.push_back(*outcome.failure);
        else
            m_unsaved.erase(outcome.target);
    }
    if (!failures.empty())
        setErrorMessage(joinedReport("Edits haven't been saved:\n", failures));
}

void LibraryStore::setFavorite(const std::vector<Path>& photos, bool favorite)
{
    PathSet favorites = m_favorites;
    PathSet folders;
    for (const Path& photo : photos) {
        if (favorite)
            favorites.insert(photo);
        else
            favorites.erase(photo);
        folders.insert(folderOf(photo));
    }
    setFavorites(std::move(favorites));
    for (const auto& folder : folders) {
        PathSet inFolder;
        for (const auto& photo : m_favorites) {
            if (isInFolder(photo, folder))
                inFolder.insert(photo);
        }
        m_unsavedFavorites[folder] = std::move(inFolder);
    }
    saveFavorites(folders);
}

void LibraryStore::saveFavorites(const PathSet& folders)
{
    PathMap<PhotoSet> pending;
    for (const auto& folder : folders) {
        ++m_favoriteRevision[folder];
        if (const auto entry = m_unsavedFavorites.find(folder); entry != m_unsavedFavorites.end())
            pending.insert(*entry);
    }
    m_services.io->async([services = writerServices(), devices = devicesSnapshot(), pending,
                          revisions = m_favoriteRevision, self = QPointer<LibraryStore>(this)] {
        std::vector<WriteOutcome> outcomes;
        for (const auto& [folder, favorites] : pending) {
            auto written = writeFavoritesGuarded(services, devices, favorites, folder);
            outcomes.push_back({folder, 0,
                                written ? std::nullopt
                                        : std::optional(folder.filename().string() + ": " + written.error().message)});
        }
        platform::mainQueue().async([self, outcomes, revisions] {
            if (self)
                self->finishFavoriteWrites(outcomes, revisions);
        });
    });
}

void LibraryStore::finishFavoriteWrites(const std::vector<WriteOutcome>& outcomes, const RevisionMap& revisions)
{
    std::vector<std::string> failures;
    for (const WriteOutcome& outcome : outcomes) {
        const auto current = m_favoriteRevision.find(outcome.target);
        const auto copied = revisions.find(outcome.target);
        const bool isCurrent = (current == m_favoriteRevision.end()) == (copied == revisions.end())
                               && (current == m_favoriteRevision.end() || current->second == copied->second);
        if (!isCurrent)
            continue;
        if (outcome.failure)
            failures.push_back(*outcome.failure);
        else
            m_unsavedFavorites.erase(outcome.target);
    }
    if (!failures.empty())
        setErrorMessage(joinedReport("Favorites haven't been saved:\n", failures));
}

} // namespace library
