#pragma once

#include "core/Adjustments.h"
#include "core/Cancellation.h"
#include "core/Date.h"
#include "core/Estimates.h"
#include "core/Photo.h"
#include "core/PhotoMeta.h"
#include "core/SortOrder.h"
#include "library/EditBatchHistory.h"
#include "library/FavoritesFile.h"
#include "library/LibraryTypes.h"
#include "library/Notice.h"
#include "library/PositionIndex.h"
#include "library/SidecarWrites.h"
#include "library/UnsavedReport.h"
#include "library/grid/EditDayGroups.h"
#include "library/grid/PhotoFilter.h"
#include "library/grid/PhotoSorting.h"
#include "library/grid/SearchQuery.h"
#include "library/EditorAccess.h"
#include "library/FileManagerReveal.h"
#include "library/LibraryCommands.h"
#include "library/LibraryKeys.h"
#include "library/LibraryStates.h"
#include "library/loading/FileChanges.h"
#include "library/loading/FolderLoad.h"
#include "platform/Clock.h"
#include "platform/MountTable.h"

#include <QDateTime>
#include <QObject>

#include <cstdint>
#include <deque>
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
namespace pipeline {
class SessionStore;
}
namespace platform {
class MountWatcher;
class SerialQueue;
class WorkItem;
}

namespace library {

using Path = std::filesystem::path;
template <typename Value>
class LibrarySlice;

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
        /// Which file system a folder lies on; tests hand in their own, null tells nothing.
        std::function<std::optional<platform::VolumeIdentity>(const Path&)> volumeOf;
        bool watchMounts = true;
        /// The wall clock of edit dates and day titles; tests hand in their own.
        std::function<QDateTime()> now = [] { return platform::wallDateTime(); };
        /// How photos are shown in the file manager.
        RevealServices reveal = RevealServices::standard();
        /// Makes the session cache the store owns; null gives the pipeline's own, with the
        /// budget above. Tests hand in a store over fake openers.
        std::function<std::shared_ptr<pipeline::SessionStore>(std::int64_t budgetBytes)> makeSessions;
        /// Background rendering gives way while the editor is open; the default tells the
        /// process's render gate and thumbnail loader.
        std::function<void(bool editing)> throttleForEditing;
        /// The canvas size in pixels the window would give the editor, for warming a selected
        /// photo before the canvas ever stored its size; nothing when no window shows.
        std::function<std::optional<core::PixelSize>()> estimatedCanvas = [] { return core::estimatedCanvasPixelSize(); };

        static Setup standard();
    };

    explicit LibraryStore(Setup setup = Setup::standard(), QObject* parent = nullptr);
    ~LibraryStore() override;

    // ---- Published state -------------------------------------------------------------------
    const std::vector<Path>& folders() const { return m_folders; }
    const PathSet& missingFolders() const { return m_missingFolders; }
    const PathSet& indexingFolders() const { return m_indexingFolders; }
    const std::vector<core::Photo>& visible() const { return *m_visible; }
    /// The visible list as a shared, unchanging value: a view keeps the list it shows alive
    /// until it takes the next one. A rebuild replaces the list, never changes it in place.
    const std::shared_ptr<const std::vector<core::Photo>>& visibleList() const { return m_visible; }
    const PathMap<core::Adjustments>& edits() const { return m_edits; }
    const PathMap<core::Date>& editDates() const { return m_editDates; }
    const PathSet& favorites() const { return m_favorites; }
    const MetaByPhoto& meta() const { return m_meta; }
    /// The error shown to the user now. Errors queue: one set while another is shown waits
    /// behind it (a text already shown or waiting is not queued twice), and clearing the shown
    /// one (the user dismissed it) brings the next.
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
    const std::vector<PhotoGroup>& groups() const { return m_groups; }
    const PhotoFilter& filter() const { return m_filter; }
    /// Rebuilds the visible list only when the filter differs.
    void setFilter(const PhotoFilter& filter);
    const std::vector<std::string>& cameraOptions() const { return m_filterOptions.cameras; }
    const std::vector<std::string>& lensOptions() const { return m_filterOptions.lenses; }
    const std::vector<double>& focalOptions() const { return m_filterOptions.focals; }
    const QString& searchText() const { return m_searchText; }
    /// Rebuilds the visible list only when the text parses into other tokens.
    void setSearchText(const QString& text);
    const PathSet& selection() const { return m_selection; }
    void setSelection(PathSet selection);
    const std::optional<Path>& anchor() const { return m_anchor; }
    void setAnchor(std::optional<Path> anchor) { m_anchor = std::move(anchor); }
    const std::optional<core::Adjustments>& clipboard() const { return m_clipboard; }
    void setClipboard(std::optional<core::Adjustments> recipe);
    std::int64_t copies() const { return m_copies; }
    std::int64_t pastes() const { return m_pastes; }
    const std::optional<std::vector<core::Photo>>& exportRequest() const { return m_exportRequest; }
    void setExportRequest(std::optional<std::vector<core::Photo>> photos);

    // ---- Silent state ------------------------------------------------------------------------
    std::int64_t version() const { return m_version; }
    /// Each loaded folder's photos in listing order; a list is replaced, never changed in place.
    const PathMap<FolderPhotos>& photosByFolder() const { return m_photosByFolder; }
    const PathMap<std::string>& searchIndex() const { return m_searchIndex; }
    const PathMap<core::Adjustments>& unsaved() const { return m_unsaved; }
    const PathMap<PhotoSet>& unsavedFavorites() const { return m_unsavedFavorites; }
    const RevisionMap& editRevision() const { return m_editRevision; }
    const RevisionMap& favoriteRevision() const { return m_favoriteRevision; }
    /// Changes made to a folder on a drive that has since been replaced at the same place by
    /// another one: kept here, out of `edits`, `unsaved` and `unsavedFavorites`, until a listing
    /// of the folder finds their own drive again, and then written there.
    struct WaitingChanges {
        platform::VolumeIdentity volume;
        PathMap<core::Adjustments> edits;
        PathMap<core::Date> editDates;
        std::optional<PhotoSet> favorites;
    };
    /// Per folder, per volume id, what waits for that drive.
    const PathMap<std::map<std::string, WaitingChanges>>& waitingForDrive() const { return m_waiting; }
    std::int64_t sessionBudgetBytes() const { return m_sessionBudgetBytes; }
    /// The cache of opened photo sessions, which the editor borrows.
    pipeline::SessionStore& sessions();
    Notice& notice() { return *m_notice; }
    /// Whether the latest load of some folder has not merged all its phases yet.
    bool isLoading() const { return !m_pendingLoads.empty(); }
    const std::shared_ptr<platform::SerialQueue>& io() const { return m_services.io; }
    /// Position of each visible photo.
    const PositionIndex& visibleIndex() const;
    /// The sorted photos of the scope before filter and search, computed when stale.
    const std::vector<core::Photo>& scopedOrder();
    /// The grid window's subtitle: "12 Photos · 3 selected · reading photo info…".
    QString gridSubtitleText() const;

    std::int64_t searchFocus() const { return m_searchFocus; }
    /// The Search Photos command: the search field takes the focus.
    void focusSearch();

    // ---- State slices (views observe these, not the store) -----------------------------------
    LibrarySlice<RootState>& rootState();
    LibrarySlice<CommandState>& commandState();
    LibrarySlice<SidebarState>& sidebarState();
    LibrarySlice<GridToolsState>& gridToolsState();
    LibrarySlice<SearchState>& searchState();
    LibrarySlice<FilterState>& filterState();
    LibrarySlice<QString>& gridSubtitle();
    LibrarySlice<EditorToolsState>& editorTools();
    LibrarySlice<bool>& filmstripShown();
    LibrarySlice<std::int64_t>& pasteCount();
    LibrarySlice<std::int64_t>& copyCount();
    LibrarySlice<PathSet>& exportTargets();

    static RootState makeRootState(const LibraryStore& store);
    static CommandState makeCommandState(const LibraryStore& store);
    static SidebarState makeSidebarState(const LibraryStore& store);
    static GridToolsState makeGridToolsState(const LibraryStore& store);
    static SearchState makeSearchState(const LibraryStore& store);
    static FilterState makeFilterState(const LibraryStore& store);
    static EditorToolsState makeEditorToolsState(const LibraryStore& store);
    /// "All Files", "Edited", "Favorites" or the folder's name.
    QString scopeTitle() const;
    bool canCopy() const;
    bool canPaste() const;
    bool hasTargets() const;

    // ---- Editor ------------------------------------------------------------------------------
    /// Makes the editor session at the first opening; the editor subsystem installs it.
    using EditorFactory = std::function<std::unique_ptr<EditorAccess>(LibraryStore&)>;
    void setEditorFactory(EditorFactory factory) { m_editorFactory = std::move(factory); }
    /// The editor session, kept once made; null before the first opening.
    EditorAccess* editor() const { return m_editor.get(); }
    void setEditing(bool editing);
    /// Selects exactly `photo`, makes the editor if needed and shows the photo in it.
    void openInEditor(const core::Photo& photo);
    /// Leaves the editor; the grid scrolls to the photo that was open.
    void closeEditor();
    /// Opens the visible photo `delta` places from the open one; nothing past either end.
    void step(int delta);
    /// Up to two visible neighbours of `photo`, the one in the direction of `delta` first.
    std::vector<core::Photo> neighbours(const Path& photo, int delta) const;
    /// Replaces the selection; without `anchor` the old anchor stays when still selected.
    void select(PathSet urls, std::optional<Path> anchor = std::nullopt);
    void selectAll();
    const std::optional<Path>& scrollTarget() const { return m_scrollTarget; }
    /// The selected visible photos in visible order; in the editor the open photo when no
    /// visible photo is selected.
    std::vector<core::Photo> targetPhotos() const;

    // ---- Commands ----------------------------------------------------------------------------
    /// The editor's live recipe for the open photo, else the stored edit, else the default.
    core::Adjustments currentAdjustments(const Path& photo) const;
    /// The context menu's copy: the photo's current recipe onto the clipboard, with a notice.
    void copyAdjustments(const Path& photo);
    /// The Copy Adjustments command: the editor's live recipe while editing (no notice), else
    /// the anchor's or the first selected photo's; raises `copies`. Nothing without a photo.
    void copyAdjustmentsCommand();
    /// The clipboard merged into each target (crop and masks stay the target's); one commit for
    /// all photos not open in the editor. Nothing without a clipboard or targets.
    void pasteAdjustments(const std::vector<Path>& targets);
    /// The Paste Adjustments command: `pasteAdjustments` onto `targetPhotos`.
    void pasteToTargets();
    /// Each target back to the default recipe, in one commit.
    void revertToOriginal(const std::vector<Path>& targets);
    /// The grid's Undo and Redo: the edits the last Revert to Original or Paste Adjustments
    /// outside the editor replaced come back (or go again), with their edit dates, in one
    /// commit. Nothing once one of those photos changed since, nor while the editor is shown.
    void undoEditBatch();
    void redoEditBatch();
    /// The command the grid's Undo (Redo) would take back (do again); nothing when there is none.
    std::optional<QString> editBatchUndoTitle() const;
    std::optional<QString> editBatchRedoTitle() const;
    /// Asks the grid to show the photo's information popover; every request is new.
    void requestInfo(const core::Photo& photo);
    struct InfoRequest {
        Path url;
        std::int64_t token = 0;
        friend bool operator==(const InfoRequest&, const InfoRequest&) = default;
    };
    const std::optional<InfoRequest>& infoRequest() const { return m_infoRequest; }
    /// The grid served the request: it is not shown again.
    void infoShown();
    /// The quick preview of the selection: all visible photos from the selected one, or just the
    /// selected ones. Nothing in the editor or without a selection.
    void openQuickPreview();
    /// The preview of one photo stepped to `photo`: the grid's selection follows.
    void previewMoved(const core::Photo& photo);
    /// Makes the photos favourites, or removes them all when all of them already are.
    void toggleFavorites(const std::vector<Path>& photos);
    /// Shows the photos selected in the file manager (the menu's reveal item).
    void revealInFileManager(const std::vector<core::Photo>& photos) const;
    /// The photo context menu for `clicked` acting on `targets`.
    std::vector<LibraryMenuItem> contextMenu(const core::Photo& clicked, const std::vector<core::Photo>& targets,
                                             bool showsOpen) const;

    // ---- Trash -------------------------------------------------------------------------------
    /// Moves the photos to the Trash (or deletes them) in the background; photos of a run still
    /// going are skipped. Failures of a move come back as `trashFailed`. True when a run started
    /// (`trashFinished` announces its end); false when every photo was skipped.
    bool trashPhotos(const std::vector<core::Photo>& photos, bool deleteImmediately);
    void removeTrashedPhotos(const PathSet& moved);
    /// Asks, through `trashConfirmationRequested`, whether to move the photos to the Trash; in
    /// the editor the open photo's edit is saved first. Nothing for an empty list.
    void confirmTrash(const std::vector<core::Photo>& photos);

    // ---- Keys --------------------------------------------------------------------------------
    /// The single-key shortcuts of grid and editor; true when the key was acted on.
    bool handleKeyDown(const KeyPress& key);
    /// Whether `handleKeyDown` would act on the key, without acting: such a key goes to the
    /// library before any menu shortcut bound to it.
    bool claimsKeyDown(const KeyPress& key);
    /// A key release; true when it ended holding the original (backslash).
    bool handleKeyUp(const KeyPress& key);
    /// The keyboard went elsewhere (the window or the application lost the focus): a held
    /// backslash, whose release this window will never see, ends.
    void endKeyHolds();
    /// Whether something above the library holds the keys now (the profile's welcome or page).
    void setKeysHeldElsewhere(std::function<bool()> held) { m_keysHeldElsewhere = std::move(held); }

    // ---- Folders -----------------------------------------------------------------------------
    /// Adds `folder` to the list (once), loads it and shows it. An empty path names no folder (a
    /// chooser that gave nothing): it changes nothing.
    void addFolder(const Path& folder);
    /// Folders and photos opened from outside (the program's arguments, a later start handing
    /// them over, a file manager): the editor closes as its back button closes it (its edit
    /// saved), each folder is added and loaded, and the last one is shown. The photos named in it
    /// are selected, the first of them scrolled to, as soon as its listing holds them; with none
    /// named, the photo the editor showed stays selected when it lies there. A choice the user
    /// makes before the listing arrives (another selection or scope) wins. No folders: nothing.
    void openFolders(const std::vector<Path>& folders, const std::vector<Path>& photos);
    /// Removes the folder from the library; an editor showing one of its photos closes first.
    void removeFolder(const Path& folder);
    /// Starts loading `folder` in the background; a running load of it is cancelled.
    void reloadFolder(const Path& folder);
    void folderUnmounted();
    void folderMounted();
    /// The mount table changed: reacts only to mount points that contain or lie under a folder
    /// of the library. A new mount there also forgets the device those folders were listed on.
    void onMountTableChanged(const platform::MountPoints& mounted, const platform::MountPoints& unmounted);

    // ---- Files changed on disk ---------------------------------------------------------------
    /// Asks, in the background, whether the files of the photos shown (the grid's and the
    /// editor's) are still those the library described. A photo whose file was replaced under
    /// its name becomes its new value: its sessions and capture record go, the grid and the
    /// editor show the new file (its thumbnails are keyed by the value) and its folder is read
    /// again. Run when the window becomes active and whenever a scope is shown; the photo the
    /// editor opens is asked at once. Edits stay with the name.
    void checkShownFiles();
    /// `photos` as their files are now, asked at once: a file replaced under its name is taken
    /// in as `checkShownFiles` takes it, and the editor shows it anew before this returns. What
    /// is about to act on photos (an export, a saved edit) asks first, so that it never acts
    /// on a picture other than the one on screen. A photo gone from its folder has the folder
    /// read again, whose listing takes it away (and out of the editor).
    std::vector<core::Photo> catchUpWithFiles(const std::vector<core::Photo>& photos);

    // ---- Edits and favourites ----------------------------------------------------------------
    /// Commits recipes: memory at once, files later on the sidecar queue. In the grid the
    /// visible list is rebuilt in the Edited scope or while a search is active; while the editor
    /// is in front it is left alone until the editor closes. A changed photo is dated now, or
    /// with its date in `keptDates` (history bringing an edit back brings its date back). A
    /// change of a photo the grid's undo history holds drops that history.
    void commitEdit(const std::vector<std::pair<Path, core::Adjustments>>& changes,
                    const PathMap<core::Date>& keptDates = {});
    /// Turns favourites on or off and queues their folders' files.
    void setFavorite(const std::vector<Path>& photos, bool favorite);
    /// Queues the favourites files of `folders` from their `unsavedFavorites` entries.
    void saveFavorites(const PathSet& folders);

    /// Recomputes what the grid shows: the scope's sorted photos that pass the filter and match
    /// the search, and the Edited scope's day groups.
    void rebuildVisible();

    // ---- Quit --------------------------------------------------------------------------------
    /// Writes everything pending and calls `completion` once, on the main thread: with nothing
    /// when all is written, else with what could not be written and why. When an edit or
    /// favourite changes while a pass runs, another pass follows before the answer.
    /// The caller keeps the store alive until the answer (the application defers quitting).
    /// In the editor, the open photo's last change is saved before the copies are taken.
    /// Until the answer, failed writes raise no error alert of their own: the quit's question
    /// reports them, and counts as their one alert.
    void saveBeforeQuit(std::function<void(std::optional<UnsavedReport>)> completion);

Q_SIGNALS:
    /// Any published field was assigned.
    void changed();
    /// The local calendar day moved on (the edited scope's day titles change).
    void dayChanged();
    /// The appearance to apply to the application.
    void appearanceChanged(library::AppearanceMode mode);
    /// Some photos could not be moved to the Trash; the shell asks whether to delete them.
    void trashFailed(const library::TrashFailure& failure);
    /// A trash run finished (whether or not something failed).
    void trashFinished();
    /// The shell shows this question as a sheet (unless one is up already).
    void trashConfirmationRequested(const library::TrashQuestion& question);
    /// The shell opens the quick preview on `photos` at `index`; with `followsSelection` the
    /// preview reports each photo it steps to through `previewMoved`.
    void quickPreviewRequested(const std::vector<core::Photo>& photos, int index, bool followsSelection);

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
    /// Lets the folders' name orders go once no load is left to merge: their keys serve the
    /// rankings of a start's merges, and would otherwise stay as heap for nothing.
    void dropNameOrdersWhenLoaded();

    void applyFolderLoad(FolderLoadResult&& result);
    /// `photo` as its file is now; a change is taken in first (the editor is left to the caller).
    core::Photo currentFile(const core::Photo& photo);
    /// Takes in the changes still found against the values held; with `reshowEditor` the editor
    /// shows a changed photo of its own anew.
    void takeChangedFiles(const std::vector<FileChange>& changes, bool reshowEditor);
    /// The editor shows its photo anew when `byPhoto` holds a change of the very value it shows.
    void reshowEditorPhoto(const PathMap<const FileChange*>& byPhoto);
    /// The editor shows `listed`'s own photo anew when the listing found its file changed.
    void reshowChangedEditorPhoto(const FolderPhotos& listed);
    /// Photos and folder whose pending changes went to or came back from `waitingForDrive`.
    struct VolumeSwitch {
        PathSet setAside;
        bool favoritesSetAside = false;
        std::vector<std::pair<Path, core::Adjustments>> restored;
        bool favoritesRestored = false;
    };
    VolumeSwitch switchVolume(const FolderLoadResult& result);
    void setAsideChanges(const Path& folder, const platform::VolumeIdentity& volume, VolumeSwitch& change);
    void restoreChanges(const Path& folder, const platform::VolumeIdentity& volume, VolumeSwitch& change);
    void mergeEdits(const FolderLoadResult& result, const PathSet& released);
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
        /// Not written: the folder is on another drive than the one the change was made on.
        bool waitsForDrive = false;
        /// The failure's reason alone: what `m_reportedSaveCauses` compares.
        std::string cause;
        /// Written over a damaged file, whose bytes were kept under this name.
        std::optional<Path> damagedBackup;
        /// An edit file changed elsewhere since it was read, and the edit kept on disk.
        CheckedEditWrite::Conflict conflict = CheckedEditWrite::Conflict::none;
        std::optional<core::Sidecar::StoredEdit> kept;
        /// The favourites written, merged with the file's.
        std::optional<PhotoSet> favoritesWritten;
        /// Not written: the photo is gone from its folder.
        bool photoGone = false;
    };
    /// Takes in an edit kept on disk because it was newer than this store's.
    void adoptKeptEdit(const Path& photo, const core::Sidecar::StoredEdit& kept);
    /// Takes in a folder's favourites as written, merged with what the file held.
    void adoptWrittenFavorites(const Path& folder, const PhotoSet& written);
    void finishEditWrites(const std::vector<WriteOutcome>& outcomes);
    void finishFavoriteWrites(const std::vector<WriteOutcome>& outcomes, const RevisionMap& revisions);
    FolderDevices devicesSnapshot() const { return m_folderDevices; }
    FolderVolumes volumesSnapshot() const { return m_folderVolumes; }
    /// The quit-time lines of changes still waiting for their drive.
    std::vector<std::string> waitingLines() const;
    /// Whether a failure of `photo`'s edit file for `cause` is news: not when that cause was
    /// the last one reported for it in `reported`. Records it as reported.
    static bool isNewCause(PathMap<std::string>& reported, const Path& photo, const std::string& cause);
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
    void dropScopedOrder()
    {
        m_scopedOrder.reset();
        m_scopedSearchTexts.reset();
        m_scopedMeta.reset();
        m_visibleRows.reset();
    }
    void computeScopedOrder();
    /// Each photo's search text, in step with `scopedOrder()`; made with it on first search.
    const std::vector<std::string>& scopedSearchTexts();
    /// Each photo's record in `m_meta` (null: none), in step with `scopedOrder()`; made on first
    /// filtering.
    const std::vector<const core::PhotoMeta*>& scopedMeta();
    /// Makes `m_visible` the photos of the scoped order at `rows`; `rows` is left holding scratch.
    void showRows(std::vector<std::uint32_t>& rows);
    void pruneSelection();
    core::Date currentDate() const;
    /// Records the way back from a command that committed `changes` over the edits and dates
    /// `before` held, for the photos whose recipe it changed.
    void recordEditBatch(EditBatchHistory::Command command,
                         const std::vector<std::pair<Path, core::Adjustments>>& changes,
                         const PathMap<core::Adjustments>& beforeEdits, const PathMap<core::Date>& beforeDates);
    /// Whether `step` may still be taken: each photo's recipe is the one it left it with.
    bool editBatchHolds(const EditBatchHistory::Step& step, bool forward) const;
    /// Commits one side of `step`: its recipes and dates before the command, or after it.
    void replayEditBatch(const EditBatchHistory::Step& step, bool forward);
    bool hasEditor() const { return m_isEditing && m_editor != nullptr; }
    /// The editor never shows a photo its photo bar (the visible list) does not hold: before a
    /// change takes the shown photo away, the editor closes as its back button closes it, its
    /// edit saved. `leaves` tells whether the change takes that photo away.
    void closeEditorLosing(const std::function<bool(const Path& shown)>& leaves);
    /// Selects the photos `openFolders` was handed once they are visible, and scrolls to them.
    void revealHandedPhotos();
    void selectionChanged(const PathSet& previous);
    void schedulePrewarm(const core::Photo& photo);
    void cancelPrewarm();
    void prewarm(const core::Photo& photo);
    /// What a key does now, decided from the current state and run later (or never, when only
    /// asked); empty when the key is not the library's.
    using KeyAction = std::function<void()>;
    KeyAction keyDownAction(const KeyPress& key);
    KeyAction editorKeyAction(const KeyPress& key);
    /// The photo the editor moves to when its own photo is trashed: the next one not trashed,
    /// else the nearest before it; nothing outside the editor or when none remains.
    std::optional<core::Photo> editorPhotoAfterTrash(const PathSet& moved) const;
    KeyAction maskKeyAction(const KeyPress& key);
    void finishTrash(const PathSet& moved, const std::vector<std::pair<core::Photo, std::string>>& failures,
                     bool deleteImmediately);

    core::SettingsStore& m_settings;
    LoadServices m_services;
    std::unique_ptr<Notice> m_notice;

    std::vector<Path> m_folders;
    PathSet m_missingFolders;
    PathSet m_indexingFolders;
    std::shared_ptr<const std::vector<core::Photo>> m_visible = std::make_shared<const std::vector<core::Photo>>();
    PathMap<core::Adjustments> m_edits;
    PathMap<core::Date> m_editDates;
    PathSet m_favorites;
    RevisionMap m_favoriteRevision;
    PathMap<PhotoSet> m_unsavedFavorites;
    MetaByPhoto m_meta;
    PathMap<std::string> m_searchIndex;
    std::optional<std::string> m_errorMessage;
    std::deque<std::string> m_waitingErrors; // behind m_errorMessage, oldest first
    /// The cause last reported for each photo whose edit file could not be read, and for each
    /// whose edit could not be saved. Every save and every photo switch tries again; the same
    /// cause is not reported again until it changes or the edit is written. Apart, because
    /// hearing that an edit could not be read does not tell that the new work is not saved.
    PathMap<std::string> m_reportedReadCauses;
    PathMap<std::string> m_reportedSaveCauses;
    /// A quit's flush is under way: its question reports what fails.
    bool m_savingForQuit = false;
    std::int64_t m_version = 0;
    Scope m_scope;
    core::SortOrder m_sortOrder{core::SortKey::name, true};
    double m_thumbSize = 220;
    bool m_showsFilmstrip = true;
    AppearanceMode m_appearance = AppearanceMode::system;
    bool m_isEditing = false;
    std::int64_t m_sessionBudgetBytes = 0;

    PathMap<FolderPhotos> m_photosByFolder;
    PathMap<std::shared_ptr<core::Cancellation>> m_folderLoads;
    PathSet m_pendingLoads; ///< folders whose latest load has a phase still to merge
    std::shared_ptr<core::Cancellation> m_fileCheck; ///< the latest check of the shown files
    RevisionMap m_editRevision;
    PathMap<core::Adjustments> m_unsaved;
    FolderDevices m_folderDevices;
    FolderVolumes m_folderVolumes;
    PathMap<std::map<std::string, WaitingChanges>> m_waiting;

    std::function<QDateTime()> m_now;
    RevealServices m_reveal;
    std::vector<PhotoGroup> m_groups;
    PhotoFilter m_filter;
    FilterOptions m_filterOptions;
    QString m_searchText;
    SearchQuery m_query; ///< `m_searchText` parsed
    PathSet m_selection;
    std::optional<Path> m_anchor;
    std::optional<core::Adjustments> m_clipboard;
    EditBatchHistory m_editBatches;
    bool m_replayingEditBatch = false; ///< a commit of the history's own: it keeps the history
    std::int64_t m_copies = 0;
    std::int64_t m_pastes = 0;
    double m_favoriteToggledAt = 0;
    std::optional<std::vector<core::Photo>> m_exportRequest;
    /// Shared with `m_visible` while every photo of the scope shows.
    std::shared_ptr<const std::vector<core::Photo>> m_scopedOrder;
    std::optional<NameRanks> m_nameRanks;
    /// Each folder's name order as its load made it; dropped with the listing it was made from.
    PathMap<std::shared_ptr<const ListingNameOrder>> m_nameOrders;
    std::unique_ptr<NameOrder> m_names;
    std::optional<std::vector<std::string>> m_scopedSearchTexts;
    std::optional<std::vector<const core::PhotoMeta*>> m_scopedMeta;
    /// The positions in `m_scopedOrder` of the photos of `m_visible`, while it was made from it.
    std::optional<std::vector<std::uint32_t>> m_visibleRows;
    std::vector<std::uint32_t> m_rowsScratch;
    /// Made on first use after each change of `visible`: a keystroke need not pay for it.
    mutable std::optional<PositionIndex> m_visibleIndex;
    PathSet m_trashing; ///< photos of trash runs still going
    std::int64_t m_searchFocus = 0;
    std::optional<InfoRequest> m_infoRequest;
    std::int64_t m_infoToken = 0;
    struct Slices;
    std::unique_ptr<Slices> m_slices;
    std::function<std::shared_ptr<pipeline::SessionStore>(std::int64_t)> m_makeSessions;
    std::shared_ptr<pipeline::SessionStore> m_sessions;
    std::function<void(bool)> m_throttleForEditing;
    std::function<std::optional<core::PixelSize>()> m_estimatedCanvas;
    std::shared_ptr<platform::WorkItem> m_selectionPrewarm;
    std::unique_ptr<EditorAccess> m_editor;
    EditorFactory m_editorFactory;
    std::optional<Path> m_scrollTarget;
    /// Photos handed to `openFolders`, waiting for their folder's listing.
    struct HandedPhotos {
        Path folder;
        std::vector<Path> photos;
        PathSet selected; ///< the selection the hand-over left; another one is the user's
    };
    std::optional<HandedPhotos> m_handedPhotos;
    std::function<bool()> m_keysHeldElsewhere;
    /// The original shows because the backslash is down.
    bool m_compareKeyHeld = false;

    std::shared_ptr<platform::WorkItem> m_dayChange;
    std::unique_ptr<platform::MountWatcher> m_mountWatcher;
};

} // namespace library
