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

    if (result.sidecars)
        mergeEdits(result);
    reportReadErrors(result);
    if (result.folderError)
        setErrorMessage(result.folderError);

    if (result.folderFavorites && revisionOf(m_favoriteRevision, folder) == result.favoriteRevisionAtStart
        && !m_unsavedFavorites.contains(folder)) {
        PathSet favorites = m_favorites;
        std::erase_if(favorites, [&](const Path& photo) { return isInFolder(photo, folder); });
        favorites.insert(result.folderFavorites->begin(), result.folderFavorites->end());
        setFavorites(std::move(favorites));
    }

    MetaByPhoto meta = m_meta;
    eraseInFolder(meta, folder);
    for (const auto& [photo, record] : result.cachedMeta)
        meta.insert_or_assign(photo, record);
    setMeta(std::move(meta));

    if (result.photos && !result.photos->empty()) {
        m_indexingFolders.insert(folder);
    } else {
        m_indexingFolders.erase(folder);
        m_pendingLoads.erase(folder);
    }
    rebuildVisible();
}

void LibraryStore::mergeEdits(const FolderLoadResult& result)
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
        const bool isProtected = revisionOf(m_editRevision, photo) != revisionOf(result.editRevisions, photo)
                                 || m_unsaved.contains(photo) || loaded.errors.contains(photo);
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
    MetaByPhoto meta = m_meta;
    for (auto& [photo, record] : result.records)
        meta.insert_or_assign(photo, std::move(record));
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
