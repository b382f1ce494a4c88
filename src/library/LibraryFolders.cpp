// Folder list and folder loading of the library store.

#include "library/LibraryStore.h"

#include "core/settings/SettingsStore.h"
#include "library/LibraryPaths.h"
#include "library/detail/LibraryLog.h"
#include "library/detail/ReportLimits.h"
#include "pipeline/session/SessionStore.h"
#include "platform/GlobalQueues.h"
#include "platform/MainQueue.h"

#include <QPointer>

#include <algorithm>

namespace library {

namespace {

template <typename Map>
void eraseInFolder(Map& map, const Path& folder)
{
    std::erase_if(map, [&](const auto& entry) { return isInFolder(entry.first, folder); });
}

std::int64_t revisionOf(const RevisionMap& revisions, const Path& key)
{
    const auto found = revisions.find(key);
    return found == revisions.end() ? 0 : found->second;
}

/// Moves each record of `records` into `meta`, replacing an entry of the same photo. The nodes
/// themselves move: no record or path is copied.
void takeRecords(MetaByPhoto& meta, MetaByPhoto&& records)
{
    // The first folder of a start finds the map empty: the whole tree is taken at once rather
    // than node by node, each searched for in a growing tree (15 ms at 50 000 photos).
    if (meta.empty()) {
        meta.swap(records);
        return;
    }
    meta.merge(records);
    for (auto& [photo, record] : records) // those whose photo `meta` held already
        meta.insert_or_assign(photo, std::move(record));
}

bool folderExists(const Path& folder, PathMap<bool>& cache)
{
    const auto [entry, inserted] = cache.try_emplace(folder, false);
    if (inserted) {
        std::error_code error;
        entry->second = std::filesystem::is_directory(folder, error);
    }
    return entry->second;
}

} // namespace

void LibraryStore::saveFolders()
{
    std::vector<std::string> paths;
    for (const Path& folder : m_folders)
        paths.push_back(folder.string());
    m_settings.setStringList("folders", paths);
}

void LibraryStore::addFolder(const Path& url)
{
    if (url.empty()) {
        qCWarning(lcLibrary, "an empty path names no folder: none added");
        return;
    }
    const Path folder = folderForm(url);
    if (std::find(m_folders.begin(), m_folders.end(), folder) == m_folders.end()) {
        std::vector<Path> folders = m_folders;
        folders.push_back(folder);
        setFoldersList(std::move(folders));
        saveFolders();
    }
    reloadFolder(folder);
    setScope(Scope::ofFolder(folder));
}

void LibraryStore::openFolders(const std::vector<Path>& folders, const std::vector<Path>& photos)
{
    if (folders.empty())
        return;
    std::optional<Path> edited;
    if (hasEditor()) {
        if (const auto shown = m_editor->shownPhoto())
            edited = shown->url;
        closeEditor();
    }
    m_handedPhotos.reset();
    for (const Path& folder : folders)
        addFolder(folder);
    const Path shown = folderForm(folders.back());
    std::vector<Path> wanted;
    for (const Path& photo : photos) {
        Path named = folderForm(folderOf(photo)) / photo.filename();
        if (isInFolder(named, shown))
            wanted.push_back(std::move(named));
    }
    if (wanted.empty() && edited && isInFolder(*edited, shown))
        wanted.push_back(*edited);
    if (wanted.empty())
        return;
    m_handedPhotos = HandedPhotos{shown, std::move(wanted), m_selection};
    revealHandedPhotos();
}

void LibraryStore::revealHandedPhotos()
{
    if (!m_handedPhotos)
        return;
    HandedPhotos& handed = *m_handedPhotos;
    if (m_scope != Scope::ofFolder(handed.folder) || m_selection != handed.selected || hasEditor()) {
        m_handedPhotos.reset();
        return;
    }
    PathSet found;
    std::optional<std::size_t> first;
    for (const Path& photo : handed.photos) {
        if (const auto position = visibleIndex().find(photo)) {
            found.insert(photo);
            first = std::min(first.value_or(*position), *position);
        }
    }
    if (!first)
        return;
    const Path anchor = visible()[*first].url;
    select(std::move(found), anchor);
    handed.selected = m_selection;
    // Cleared first: the grid scrolls to a target it took before and has scrolled away from since.
    m_scrollTarget.reset();
    publish();
    m_scrollTarget = anchor;
    publish();
}

void LibraryStore::removeFolder(const Path& url)
{
    const Path folder = folderForm(url);
    closeEditorLosing([&](const Path& shown) { return isInFolder(shown, folder); });
    std::vector<Path> folders = m_folders;
    std::erase(folders, folder);
    setFoldersList(std::move(folders));
    m_photosByFolder.erase(folder);
    photosByFolderChanged();
    eraseInFolder(m_searchIndex, folder);
    if (const auto load = m_folderLoads.find(folder); load != m_folderLoads.end()) {
        load->second->cancel();
        m_folderLoads.erase(load);
    }
    m_indexingFolders.erase(folder);
    m_missingFolders.erase(folder);
    m_folderDevices.erase(folder);
    m_folderVolumes.erase(folder);
    m_pendingLoads.erase(folder);
    dropNameOrdersWhenLoaded();
    auto edits = m_edits;
    eraseInFolder(edits, folder);
    setEdits(std::move(edits));
    auto dates = m_editDates;
    eraseInFolder(dates, folder);
    setEditDates(std::move(dates));
    auto meta = m_meta;
    eraseInFolder(meta, folder);
    setMeta(std::move(meta));
    auto favorites = m_favorites;
    std::erase_if(favorites, [&](const Path& photo) { return isInFolder(photo, folder); });
    setFavorites(std::move(favorites));
    if (m_scope == Scope::ofFolder(folder))
        setScope(Scope::all());
    saveFolders();
    rebuildVisible();
}

void LibraryStore::reloadFolder(const Path& url)
{
    const Path folder = folderForm(url);
    if (const auto running = m_folderLoads.find(folder); running != m_folderLoads.end())
        running->second->cancel();
    auto cancellation = core::Cancellation::make();
    m_folderLoads[folder] = cancellation;
    m_pendingLoads.insert(folder);

    FolderLoadRequest request{folder, cancellation, m_editRevision, revisionOf(m_favoriteRevision, folder), {}};
    if (const auto device = m_folderDevices.find(folder); device != m_folderDevices.end())
        request.expectedDevice = device->second;

    platform::globalQueue(platform::QualityOfService::userInitiated)
        .async([request = std::move(request), services = m_services, self = QPointer<LibraryStore>(this)] {
            auto phase = runFirstPhase(request, services);
            if (!phase)
                return;
            // The merge takes its result over (the cached records move into the store's map
            // without a copy); the second phase shares the photo list and the decoded cache file.
            const bool listedPhotos = phase->merge.photos && !phase->merge.photos->empty();
            auto merge = std::make_shared<FolderLoadResult>(std::move(phase->merge));
            platform::mainQueue().async([self, merge] {
                if (self)
                    self->applyFolderLoad(std::move(*merge));
            });
            if (!listedPhotos || request.cancellation->isCancelled())
                return;
            auto input = std::make_shared<const MetadataPhaseInput>(std::move(phase->metadata));
            platform::globalQueue(platform::QualityOfService::utility).async([self, services, input] {
                auto second = std::make_shared<FolderMetadataResult>(runSecondPhase(*input, services));
                platform::mainQueue().async([self, second] {
                    if (self)
                        self->applyFolderMetadata(std::move(*second));
                });
            });
        });
}

void LibraryStore::applyFolderLoad(FolderLoadResult&& result)
{
    if (result.cancellation->isCancelled())
        return;
    const Path& folder = result.folder;
    // A folder gone (its drive unmounted) or listed without the photo the editor shows.
    closeEditorLosing([&](const Path& shown) {
        return isInFolder(shown, folder)
               && (!result.photos || std::none_of(result.photos->begin(), result.photos->end(),
                                                  [&](const core::Photo& photo) { return photo.url == shown; }));
    });
    eraseInFolder(m_searchIndex, folder);
    if (result.photos) {
        m_missingFolders.erase(folder);
        m_photosByFolder[folder] = result.photos;
        if (result.nameOrder)
            m_nameOrders[folder] = std::move(result.nameOrder);
        if (result.device)
            m_folderDevices[folder] = *result.device;
    } else {
        m_missingFolders.insert(folder);
        m_photosByFolder[folder] = std::make_shared<const std::vector<core::Photo>>();
    }
    photosByFolderChanged();
    publish();
    const VolumeSwitch switched = switchVolume(result);

    if (result.sidecars)
        mergeEdits(result, switched.setAside);
    reportReadErrors(result);
    if (result.folderError)
        setErrorMessage(result.folderError);

    // Favourites set aside for another drive leave memory with their drive, whatever the
    // revision says: the file of the drive now there is what this folder holds.
    const bool favoritesCurrent = revisionOf(m_favoriteRevision, folder) == result.favoriteRevisionAtStart
                                  || switched.favoritesSetAside;
    if (result.folderFavorites && favoritesCurrent && !m_unsavedFavorites.contains(folder)) {
        PathSet favorites = m_favorites;
        std::erase_if(favorites, [&](const Path& photo) { return isInFolder(photo, folder); });
        favorites.insert(result.folderFavorites->begin(), result.folderFavorites->end());
        setFavorites(std::move(favorites));
    }
    if (!switched.restored.empty())
        commitEdit(switched.restored);
    if (switched.favoritesRestored)
        saveFavorites({folder});

    // The map is taken over rather than copied, and the folder's cached records move into it
    // node by node (nothing of the folder is left in it to collide with): at 50 000 photos a
    // copy of each record held the grid back.
    MetaByPhoto meta = std::move(m_meta);
    eraseInFolder(meta, folder);
    takeRecords(meta, std::move(result.cachedMeta));
    setMeta(std::move(meta));

    if (result.photos && !result.photos->empty()) {
        m_indexingFolders.insert(folder);
    } else {
        m_indexingFolders.erase(folder);
        m_pendingLoads.erase(folder);
    }
    rebuildVisible();
    dropNameOrdersWhenLoaded();
    // After the records: what was read of a former file is gone before the editor asks.
    if (result.photos)
        reshowChangedEditorPhoto(result.photos);
    if (m_handedPhotos && m_handedPhotos->folder == folder) {
        revealHandedPhotos();
        m_handedPhotos.reset();
    }
}

void LibraryStore::reshowChangedEditorPhoto(const FolderPhotos& listed)
{
    if (!hasEditor())
        return;
    const auto shown = m_editor->shownPhoto();
    if (!shown)
        return;
    const auto same = std::find_if(listed->begin(), listed->end(),
                                   [&](const core::Photo& photo) { return photo.url == shown->url; });
    if (same != listed->end() && *same != *shown) {
        if (m_sessions)
            m_sessions->dropOtherVersions({*same});
        m_editor->showPhoto(*same);
    }
}

void LibraryStore::mergeEdits(const FolderLoadResult& result, const PathSet& released)
{
    const auto& loaded = *result.sidecars;
    PathSet keys;
    for (const auto& [photo, recipe] : m_edits) {
        if (isInFolder(photo, result.folder))
            keys.insert(photo);
    }
    for (const auto& [photo, recipe] : loaded.edits)
        keys.insert(photo);
    if (keys.empty()) { // still assigned, as after any merge
        setEdits(m_edits);
        setEditDates(m_editDates);
        return;
    }
    // The listed paths as sorted views into the listing: a set of 50 000 keys of their own cost
    // the first grid an allocation per photo, where only the few edited photos are looked up.
    std::vector<std::string_view> listedPaths;
    if (result.photos) {
        listedPaths.reserve(result.photos->size());
        for (const core::Photo& photo : *result.photos)
            listedPaths.push_back(photo.url.native());
        std::sort(listedPaths.begin(), listedPaths.end());
    }
    const auto isListed = [&](const PathKey& photo) {
        return std::binary_search(listedPaths.begin(), listedPaths.end(), photo.native());
    };

    auto edits = m_edits;
    auto dates = m_editDates;
    for (const auto& photo : keys) {
        const bool isProtected = !released.contains(photo)
                                 && (revisionOf(m_editRevision, photo) != revisionOf(result.editRevisions, photo)
                                     || m_unsaved.contains(photo) || loaded.errors.contains(photo));
        if (isProtected)
            continue;
        const bool listed = isListed(photo);
        const auto edit = loaded.edits.find(photo);
        if (listed && edit != loaded.edits.end())
            edits.insert_or_assign(photo, edit->second);
        else
            edits.erase(photo);
        const auto date = loaded.editDates.find(photo);
        if (listed && date != loaded.editDates.end())
            dates.insert_or_assign(photo, date->second);
        else
            dates.erase(photo);
    }
    setEdits(std::move(edits));
    setEditDates(std::move(dates));
}

void LibraryStore::reportReadErrors(const FolderLoadResult& result)
{
    if (!result.sidecars)
        return;
    // A file read well now has had its cause mended; saves would report a new one afresh.
    std::erase_if(m_reportedReadCauses, [&](const auto& entry) {
        return isInFolder(entry.first, result.folder) && !result.sidecars->errors.contains(entry.first);
    });
    // std::map orders by path already, the order the message promises.
    std::string message = "Couldn't read some edits:\n";
    std::size_t lines = 0;
    for (const auto& [photo, text] : result.sidecars->errors) {
        if (!isNewCause(m_reportedReadCauses, photo, text) || lines == kMaxMessageLines)
            continue;
        message += (lines++ == 0 ? "" : "\n") + photo.filename().string() + ": " + text;
    }
    if (lines > 0)
        setErrorMessage(message);
}

void LibraryStore::applyFolderMetadata(FolderMetadataResult result)
{
    if (result.cancellation->isCancelled())
        return;
    m_indexingFolders.erase(result.folder);
    m_pendingLoads.erase(result.folder);
    dropNameOrdersWhenLoaded();
    MetaByPhoto meta = std::move(m_meta);
    takeRecords(meta, std::move(result.records));
    setMeta(std::move(meta));
    for (auto& [photo, text] : result.searchTexts)
        m_searchIndex.insert_or_assign(photo, std::move(text));
    rebuildVisible();
}

void LibraryStore::folderUnmounted()
{
    for (const Path& folder : std::vector<Path>(m_folders))
        reloadFolder(folder);
}

void LibraryStore::folderMounted()
{
    for (const Path& folder : std::vector<Path>(m_folders))
        reloadFolder(folder);

    PathMap<bool> exists;
    std::vector<std::pair<Path, core::Adjustments>> pending;
    for (const auto& [photo, recipe] : m_unsaved) {
        if (folderExists(folderOf(photo), exists))
            pending.emplace_back(photo, recipe);
    }
    if (!pending.empty())
        commitEdit(pending);

    PathSet folders;
    for (const auto& [folder, favorites] : m_unsavedFavorites) {
        if (folderExists(folder, exists))
            folders.insert(folder);
    }
    if (!folders.empty())
        saveFavorites(folders);
}

void LibraryStore::onMountTableChanged(const platform::MountPoints& mounted, const platform::MountPoints& unmounted)
{
    const auto touchesLibrary = [this](const Path& point) {
        return std::any_of(m_folders.begin(), m_folders.end(),
                           [&](const Path& folder) { return platform::mountTouches(point, folder); });
    };
    bool anyMounted = false;
    for (const Path& point : mounted) {
        if (!touchesLibrary(point))
            continue;
        anyMounted = true;
        // A fresh mount: the folders there may now rightly be on another device.
        std::erase_if(m_folderDevices, [&](const auto& entry) { return platform::mountTouches(point, entry.first); });
    }
    const bool anyUnmounted = std::any_of(unmounted.begin(), unmounted.end(), touchesLibrary);
    if (anyMounted)
        folderMounted();
    else if (anyUnmounted)
        folderUnmounted();
}

} // namespace library
