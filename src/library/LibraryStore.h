#pragma once

#include "core/Adjustments.h"
#include "core/Cancellation.h"
#include "core/Date.h"
#include "core/Photo.h"
#include "core/PhotoMeta.h"
#include "core/SortOrder.h"
#include "library/FavoritesFile.h"
#include "library/LibraryTypes.h"
#include "library/Notice.h"
#include "library/SidecarWrites.h"
#include "library/loading/FolderLoad.h"
#include "platform/MountTable.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace core {
class SettingsStore;
}
namespace platform {
class MountWatcher;
class SerialQueue;
class WorkItem;
}

namespace library {

using Path = std::filesystem::path;

/// The session cache budget for a machine with `physicalMemoryBytes`: a sixty-fourth of it,
/// at most 256 MiB.
std::int64_t sessionCacheBudget(std::uint64_t physicalMemoryBytes);

/// The photo library's one model: the folder list and each folder's photos, their edits, edit
/// dates, favourites and capture metadata, what the grid shows, a few persisted view settings,
/// and the serial sidecar queue on which every edit and favourites file is read and written.
///
/// Main thread only: every field is read and written there. Background work (folder loads, file
/// writes) receives copies and hands results back on the main queue, where they are checked
/// against cancellation flags and revision counters before use; results that arrive after the
/// store is gone are dropped. Each assignment of a published field emits `changed()` once.
///
/// Owned by the application for the life of the process. Destruction cancels running loads;
/// writes already queued on the sidecar queue still finish.
class LibraryStore final : public QObject {
    Q_OBJECT
public:
    /// What the store is built on; `standard()` is the process's own.
    struct Setup {
        core::SettingsStore* settings = nullptr;
        core::Sidecar sidecar;
        Path metadataCacheFolder;
        std::uint64_t physicalMemoryBytes = 0;
        /// The mount table; tests hand in their own.
        std::function<FolderExpectation(std::optional<dev_t>)> expectation;
        bool watchMounts = true;

        static Setup standard();
    };

    explicit LibraryStore(Setup setup = Setup::standard(), QObject* parent = nullptr);
    ~LibraryStore() override;

    // ---- Published state -------------------------------------------------------------------
    const std::vector<Path>& folders() const { return m_folders; }
    const PathSet& missingFolders() const { return m_missingFolders; }
    const PathSet& indexingFolders() const { return m_indexingFolders; }
    const std::vector<core::Photo>& visible() const { return m_visible; }
    const PathMap<core::Adjustments>& edits() const { return m_edits; }
    const PathMap<core::Date>& editDates() const { return m_editDates; }
    const PathSet& favorites() const { return m_favorites; }
    const MetaByPhoto& meta() const { return m_meta; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(std::optional<std::string> message);
    const Scope& scope() const { return m_scope; }
    void setScope(const Scope& scope);
    const core::SortOrder& sortOrder() const { return m_sortOrder; }
    void setSortOrder(const core::SortOrder& order);
    double thumbSize() const { return m_thumbSize; }
    void setThumbSize(double points);
    bool showsFilmstrip() const { return m_showsFilmstrip; }
    void setShowsFilmstrip(bool shown);
    AppearanceMode appearance() const { return m_appearance; }
    void setAppearance(AppearanceMode mode);
    bool isEditing() const { return m_isEditing; }

    // ---- Silent state ------------------------------------------------------------------------
    std::int64_t version() const { return m_version; }
    const PathMap<std::vector<core::Photo>>& photosByFolder() const { return m_photosByFolder; }
    const PathMap<std::string>& searchIndex() const { return m_searchIndex; }
    const PathMap<core::Adjustments>& unsaved() const { return m_unsaved; }
    const PathMap<PhotoSet>& unsavedFavorites() const { return m_unsavedFavorites; }
    const RevisionMap& editRevision() const { return m_editRevision; }
    const RevisionMap& favoriteRevision() const { return m_favoriteRevision; }
    std::int64_t sessionBudgetBytes() const { return m_sessionBudgetBytes; }
    Notice& notice() { return *m_notice; }
    /// Whether the latest load of some folder has not merged all its phases yet.
    bool isLoading() const { return !m_pendingLoads.empty(); }
    const std::shared_ptr<platform::SerialQueue>& io() const { return m_services.io; }

    // ---- Folders -----------------------------------------------------------------------------
    void addFolder(const Path& folder);
    void removeFolder(const Path& folder);
    /// Starts loading `folder` in the background; a running load of it is cancelled.
    void reloadFolder(const Path& folder);
    void folderUnmounted();
    void folderMounted();
    /// The mount table changed: reacts only to mount points that contain or lie under a folder
    /// of the library. A new mount there also forgets the device those folders were listed on.
    void onMountTableChanged(const platform::MountPoints& mounted, const platform::MountPoints& unmounted);

    // ---- Edits and favourites ----------------------------------------------------------------
    /// Commits recipes: memory at once, files later on the sidecar queue.
    void commitEdit(const std::vector<std::pair<Path, core::Adjustments>>& changes);
    /// Turns favourites on or off and queues their folders' files.
    void setFavorite(const std::vector<Path>& photos, bool favorite);
    /// Queues the favourites files of `folders` from their `unsavedFavorites` entries.
    void saveFavorites(const PathSet& folders);

    /// Recomputes what the grid shows. For now the scope's photos in folder order.
    void rebuildVisible();

    // ---- Quit --------------------------------------------------------------------------------
    /// Writes everything pending and calls `completion` once, on the main thread: with nothing
    /// when all is written, else with at most ten failure lines joined by line feeds. When an
    /// edit or favourite changes while a pass runs, another pass follows before the answer.
    /// The caller keeps the store alive until the answer (the application defers quitting).
    void saveBeforeQuit(std::function<void(std::optional<std::string>)> completion);
    /// Runs before the flush takes its copies: the editor commits its open photo's last change.
    void setBeforeQuitSave(std::function<void()> save) { m_beforeQuitSave = std::move(save); }

Q_SIGNALS:
    /// Any published field was assigned.
    void changed();
    /// The local calendar day moved on (the edited scope's day titles change).
    void dayChanged();
    /// The appearance to apply to the application.
    void appearanceChanged(library::AppearanceMode mode);

private:
    struct FlushPass;

    void readSettings();
    void saveFolders();
    void publish();
    void setFoldersList(std::vector<Path> folders);
    void setEdits(PathMap<core::Adjustments> edits);
    void setEditDates(PathMap<core::Date> dates);
    void setFavorites(PathSet favorites);
    void setMeta(MetaByPhoto meta);
    void photosByFolderChanged();

    void applyFolderLoad(const FolderLoadResult& result);
    void mergeEdits(const FolderLoadResult& result);
    void reportReadErrors(const FolderLoadResult& result);
    void applyFolderMetadata(FolderMetadataResult result);

    struct EditChange {
        Path photo;
        core::Adjustments recipe;
        std::int64_t revision = 0;
    };
    struct WriteOutcome {
        Path target;
        std::int64_t revision = 0;
        std::optional<std::string> failure;
    };
    void finishEditWrites(const std::vector<WriteOutcome>& outcomes);
    void finishFavoriteWrites(const std::vector<WriteOutcome>& outcomes, const RevisionMap& revisions);
    FolderDevices devicesSnapshot() const { return m_folderDevices; }
    /// The services for work queued on the sidecar queue: without the queue itself, so that
    /// such work never holds the last reference to the queue it runs on.
    LoadServices writerServices() const
    {
        LoadServices services = m_services;
        services.io.reset();
        return services;
    }

    void startFlushPass(std::shared_ptr<FlushPass> pass);
    void settleFlushPass(std::shared_ptr<FlushPass> pass);

    void scheduleDayChange();

    core::SettingsStore& m_settings;
    LoadServices m_services;
    std::unique_ptr<Notice> m_notice;

    std::vector<Path> m_folders;
    PathSet m_missingFolders;
    PathSet m_indexingFolders;
    std::vector<core::Photo> m_visible;
    PathMap<core::Adjustments> m_edits;
    PathMap<core::Date> m_editDates;
    PathSet m_favorites;
    RevisionMap m_favoriteRevision;
    PathMap<PhotoSet> m_unsavedFavorites;
    MetaByPhoto m_meta;
    PathMap<std::string> m_searchIndex;
    std::optional<std::string> m_errorMessage;
    std::int64_t m_version = 0;
    Scope m_scope;
    core::SortOrder m_sortOrder{core::SortKey::name, true};
    double m_thumbSize = 220;
    bool m_showsFilmstrip = true;
    AppearanceMode m_appearance = AppearanceMode::system;
    bool m_isEditing = false;
    std::int64_t m_sessionBudgetBytes = 0;

    PathMap<std::vector<core::Photo>> m_photosByFolder;
    PathMap<std::shared_ptr<core::Cancellation>> m_folderLoads;
    PathSet m_pendingLoads; ///< folders whose latest load has a phase still to merge
    RevisionMap m_editRevision;
    PathMap<core::Adjustments> m_unsaved;
    FolderDevices m_folderDevices;

    std::function<void()> m_beforeQuitSave;
    std::shared_ptr<platform::WorkItem> m_dayChange;
    std::unique_ptr<platform::MountWatcher> m_mountWatcher;
};

} // namespace library
