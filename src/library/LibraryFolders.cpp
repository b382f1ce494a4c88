// Folder list and folder loading of the library store.

#include "library/LibraryStore.h"

#include "core/settings/SettingsStore.h"
#include "library/LibraryPaths.h"
#include "library/detail/ReportLimits.h"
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

/// Sets each record of `records` in `meta`, replacing an entry of the same photo. Both maps are
/// in key order, so each insertion starts beside the previous one.
void addRecords(MetaByPhoto& meta, const MetaByPhoto& records)
{
    auto hint = records.empty() ? meta.end() : meta.lower_bound(records.begin()->first);
    for (const auto& [photo, record] : records) {
        while (hint != meta.end() && PathTextLess{}(hint->first, photo))
            ++hint;
        hint = std::next(meta.insert_or_assign(hint, photo, record));
    }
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

void LibraryStore::removeFolder(const Path& url)
{
    const Path folder = folderForm(url);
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
            // One immutable result serves both the merge and the second phase: no copy of the
            // folder's photos and records.
            auto first = std::make_shared<const FolderLoadResult>(std::move(*phase));
            platform::mainQueue().async([self, first] {
                if (self)
                    self->applyFolderLoad(*first);
            });
            if (!first->photos || first->photos->empty() || request.cancellation->isCancelled())
                return;
            platform::globalQueue(platform::QualityOfService::utility).async([self, services, first] {
                auto second = std::make_shared<FolderMetadataResult>(runSecondPhase(*first, services));
                platform::mainQueue().async([self, second] {
                    if (self)
                        self->applyFolderMetadata(std::move(*second));
                });
            });
        });
}

void LibraryStore::applyFolderLoad(const FolderLoadResult& result)
{
    if (result.cancellation->isCancelled())
        return;
    const Path& folder = result.folder;
    eraseInFolder(m_searchIndex, folder);
    if (result.photos) {
        m_missingFolders.erase(folder);
        m_photosByFolder[folder] = *result.photos;
        if (result.device)
            m_folderDevices[folder] = *result.device;
    } else {
        m_missingFolders.insert(folder);
        m_photosByFolder[folder] = {};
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

    // The map is taken over rather than copied, and the folder's records go in in key order,
    // each beside the last: at 50 000 photos a copy and a search per record held the grid back.
    MetaByPhoto meta = std::move(m_meta);
    eraseInFolder(meta, folder);
    addRecords(meta, result.cachedMeta);
    setMeta(std::move(meta));

    if (result.photos && !result.photos->empty()) {
        m_indexingFolders.insert(folder);
    } else {
        m_indexingFolders.erase(folder);
        m_pendingLoads.erase(folder);
    }
    rebuildVisible();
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
    PathSet listed;
    if (result.photos) {
        for (const core::Photo& photo : *result.photos)
            listed.insert(photo.url);
    }

    auto edits = m_edits;
    auto dates = m_editDates;
    for (const auto& photo : keys) {
        const bool isProtected = !released.contains(photo)
                                 && (revisionOf(m_editRevision, photo) != revisionOf(result.editRevisions, photo)
                                     || m_unsaved.contains(photo) || loaded.errors.contains(photo));
        if (isProtected)
            continue;
        const auto edit = loaded.edits.find(photo);
        if (listed.contains(photo) && edit != loaded.edits.end())
            edits.insert_or_assign(photo, edit->second);
        else
            edits.erase(photo);
        const auto date = loaded.editDates.find(photo);
        if (listed.contains(photo) && date != loaded.editDates.end())
            dates.insert_or_assign(photo, date->second);
        else
            dates.erase(photo);
    }
    setEdits(std::move(edits));
    setEditDates(std::move(dates));
}

void LibraryStore::reportReadErrors(const FolderLoadResult& result)
{
    if (!result.sidecars || result.sidecars->errors.empty())
        return;
    // std::map orders by path already, the order the message promises.
    std::string message = "Couldn't read some edits:\n";
    std::size_t lines = 0;
    for (const auto& [photo, text] : result.sidecars->errors) {
        if (lines == kMaxMessageLines)
            break;
        message += (lines++ == 0 ? "" : "\n") + photo.filename().string() + ": " + text;
    }
    setErrorMessage(message);
}

void LibraryStore::applyFolderMetadata(FolderMetadataResult result)
{
    if (result.cancellation->isCancelled())
        return;
    m_indexingFolders.erase(result.folder);
    m_pendingLoads.erase(result.folder);
    MetaByPhoto meta = std::move(m_meta);
    addRecords(meta, result.records);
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
