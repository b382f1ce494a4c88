// Photos whose files were replaced under their names while the program runs.

#include "library/LibraryStore.h"

#include "library/LibraryPaths.h"
#include "pipeline/session/SessionStore.h"
#include "platform/GlobalQueues.h"
#include "platform/MainQueue.h"

#include <QPointer>

namespace library {

// Compares files with the disk on a background queue and returns to the main queue to apply what
// it finds. Starting a check cancels the one before it, so only the latest reports.
void LibraryStore::checkShownFiles()
{
    if (m_fileCheck)
        m_fileCheck->cancel();
    auto cancellation = core::Cancellation::make();
    m_fileCheck = cancellation;
    std::optional<core::Photo> open;
    if (hasEditor())
        open = m_editor->shownPhoto();
    platform::globalQueue(platform::QualityOfService::utility)
        .async([shown = m_visible, open, cancellation, self = QPointer<LibraryStore>(this)] {
            std::vector<FileChange> changed;
            // The open photo goes first: if the visible list names it too, `takeChangedFiles`
            // keeps the first entry for a path, which is the editor's.
            if (open)
                changed = changedOnDisk(std::vector<core::Photo>{*open}, cancellation.get());
            auto more = changedOnDisk(*shown, cancellation.get());
            changed.insert(changed.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
            if (changed.empty() || cancellation->isCancelled())
                return;
            // Cancellation is tested again on the main queue because a newer check may have
            // started while this result waited there; `self` is null if the store is gone by then.
            platform::mainQueue().async([self, changed = std::move(changed), cancellation] {
                if (self && !cancellation->isCancelled())
                    self->takeChangedFiles(changed, true);
            });
        });
}

// Checks the one file at once, on the calling thread. A changed file updates the store's lists,
// but the editor is not shown it again; that is left to the caller.
core::Photo LibraryStore::currentFile(const core::Photo& photo)
{
    auto now = changedOnDisk(photo);
    if (!now)
        return photo;
    takeChangedFiles({FileChange{photo, *now}}, false);
    return *now;
}

// The result has one entry for each photo passed in, in the same order, so callers can match them
// by position. A photo with nothing new on disk is returned as given.
std::vector<core::Photo> LibraryStore::catchUpWithFiles(const std::vector<core::Photo>& photos)
{
    std::vector<core::Photo> current;
    current.reserve(photos.size());
    std::vector<FileChange> changes;
    PathSet losing;
    for (const core::Photo& photo : photos) {
        // Folders are gathered in a set, so three missing photos of one folder cause one reload. A
        // folder the store holds no listing for is skipped.
        if (photoFileGone(photo.url) && m_photosByFolder.contains(folderForm(folderOf(photo.url))))
            losing.insert(folderForm(folderOf(photo.url)));
        auto now = changedOnDisk(photo);
        // The copy must come before the move into `changes` below, which empties `now` of its
        // contents.
        current.push_back(now ? *now : photo);
        if (now)
            changes.push_back({photo, std::move(*now)});
    }
    if (!changes.empty())
        takeChangedFiles(changes, true);
    // A load that `takeChangedFiles` has just started for the same folder is cancelled by
    // `reloadFolder` and replaced by this one.
    for (const auto& folder : losing)
        reloadFolder(folder);
    return current;
}

void LibraryStore::takeChangedFiles(const std::vector<FileChange>& changes, bool reshowEditor)
{
    // Only a change found against the value held now counts: a reload that listed the file
    // meanwhile knows better than a check that started before it.
    PathMap<const FileChange*> byPhoto;
    // The map points into `changes`, so it is valid only as long as the caller's vector; nothing
    // here keeps it past the call.
    for (const FileChange& change : changes)
        byPhoto.try_emplace(change.now.url, &change);
    std::vector<core::Photo> taken;
    PathSet folders;
    for (auto& [folder, listed] : m_photosByFolder) {
        if (!listed)
            continue;
        std::shared_ptr<std::vector<core::Photo>> replaced;
        for (std::size_t i = 0; i < listed->size(); ++i) {
            const core::Photo& photo = (*listed)[i];
            const auto change = byPhoto.find(photo.url);
            if (change == byPhoto.end() || change->second->before != photo)
                continue;
            // Listings are shared with other holders, so the list is copied at its first match and
            // then swapped in whole: 3 changed photos in a folder of 500 cost one copy. Entries
            // are replaced in place, so index `i` fits both lists.
            if (!replaced)
                replaced = std::make_shared<std::vector<core::Photo>>(*listed);
            (*replaced)[i] = change->second->now;
            taken.push_back(change->second->now);
        }
        if (replaced) {
            listed = std::move(replaced);
            folders.insert(folder);
        }
    }
    if (taken.empty()) {
        // A reload may have taken the file in already; the editor still shows what it read.
        if (reshowEditor)
            reshowEditorPhoto(byPhoto);
        return;
    }
    photosByFolderChanged();

    // Whatever was read from the former file goes; the reload below reads the new one.
    auto meta = m_meta;
    for (const core::Photo& photo : taken) {
        meta.erase(photo.url);
        m_searchIndex.erase(photo.url);
    }
    setMeta(std::move(meta));
    if (m_sessions)
        m_sessions->dropOtherVersions(taken);
    rebuildVisible();
    publish();

    // Comes after the old records and sessions are dropped, so the editor does not pick up what
    // was read from the former file.
    if (reshowEditor)
        reshowEditorPhoto(byPhoto);
    for (const auto& folder : folders)
        reloadFolder(folder);
}

void LibraryStore::reshowEditorPhoto(const PathMap<const FileChange*>& byPhoto)
{
    if (!hasEditor())
        return;
    const auto shown = m_editor->shownPhoto();
    if (!shown)
        return;
    const auto change = byPhoto.find(shown->url);
    // The editor is touched only if it still shows exactly the version the change was found
    // against; one already showing the new file is left alone.
    if (change == byPhoto.end() || change->second->before != *shown)
        return;
    // Needed here as well, because `takeChangedFiles` can arrive without having dropped sessions
    // when no listing took the change.
    if (m_sessions)
        m_sessions->dropOtherVersions({change->second->now});
    m_editor->showPhoto(change->second->now);
}

} // namespace library
