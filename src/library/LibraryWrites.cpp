// Committing edits and favourites in memory and writing them on the sidecar queue.

#include "library/LibraryStore.h"

#include "library/LibraryPaths.h"
#include "library/detail/LibraryLog.h"
#include "library/detail/ReportLimits.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

#include <QDateTime>
#include <QPointer>

namespace library {

namespace {

/// The report line of a failed write, `name` then the error's text; the log gets the details
/// (which file, which step), since the report names only the photo or folder.
std::string failureLine(const std::string& name, const core::SidecarError& error)
{
    qCWarning(lcLibrary, "%s not saved: %s (%s)", name.c_str(), error.message.c_str(), error.detail.c_str());
    return name + ": " + error.message;
}

// The heading must bring its own line break: "H:\n" with lines a and b gives "H:\na\nb". Lines
// past `kMaxMessageLines` are dropped without a mark.
std::string joinedReport(const std::string& heading, const std::vector<std::string>& lines)
{
    std::string text = heading;
    for (std::size_t i = 0; i < lines.size() && i < kMaxMessageLines; ++i)
        text += (i == 0 ? "" : "\n") + lines[i];
    return text;
}

} // namespace

// Works on copies of the edits and dates, publishes both, then queues the files, so memory shows
// the new recipes before any write has run. The outcomes come back to `finishEditWrites` on the
// main queue. A date in `keptDates` is used in place of the current time.
void LibraryStore::commitEdit(const std::vector<std::pair<Path, core::Adjustments>>& changes,
                              const PathMap<core::Date>& keptDates)
{
    auto edits = m_edits;
    auto dates = m_editDates;
    std::vector<EditChange> records;
    for (const auto& [photo, recipe] : changes) {
        const core::Adjustments updated = recipe.sanitized();
        const auto stored = edits.find(photo);
        // A photo without an entry has the default recipe, so a default commit on an unedited
        // photo counts as unchanged.
        const core::Adjustments current = stored == edits.end() ? core::Adjustments{} : stored->second;
        const bool isSame = updated == current;
        // An unchanged recipe is normally skipped, but one whose write is still pending goes
        // through again, which makes a repeated commit a retry. Its date and the batch history are
        // left alone then.
        if (isSame && !m_unsaved.contains(photo))
            continue;
        if (!isSame) {
            const auto kept = keptDates.find(photo);
            if (updated.isDefaultEdit())
                dates.erase(photo);
            else
                dates.insert_or_assign(photo, kept == keptDates.end() ? currentDate() : kept->second);
            // The history's steps would put back an edit over this newer one.
            if (!m_replayingEditBatch && m_editBatches.touches(photo))
                m_editBatches.clear();
        }
        // Default recipes are removed rather than stored, so presence in the map means the photo
        // is edited; the Edited scope and the search both test just that.
        if (updated.isDefaultEdit())
            edits.erase(photo);
        else
            edits.insert_or_assign(photo, updated);
        // The number ties a write to its commit. If a photo goes from 4 to 5 and is committed
        // again as 6 before the first write reports, the outcome carrying 5 no longer matches and
        // `finishEditWrites` leaves the pending entry for 6.
        const std::int64_t revision = ++m_editRevision[photo];
        m_unsaved.insert_or_assign(photo, updated);
        records.push_back({photo, updated, revision});
    }
    if (records.empty())
        return;
    // Both setters run before the job is built, because its capture of `m_editDates` must already
    // hold the dates chosen above.
    setEdits(std::move(edits));
    setEditDates(std::move(dates));

    // The job works on copies taken here, so later commits can change the store's maps while it
    // runs. The `QPointer` is looked at only back on the main queue: if the store is gone by then
    // the files have still been written, and just the reporting is dropped.
    m_services.io->async([services = writerServices(), devices = devicesSnapshot(), volumes = volumesSnapshot(),
                          records, dates = m_editDates, fallbackDate = currentDate(),
                          self = QPointer<LibraryStore>(this)] {
        std::vector<WriteOutcome> outcomes;
        RememberedVolumeCheck sameDrive(services, volumes);
        for (const EditChange& change : records) {
            // A photo whose folder fails the drive check is not written at all. Its outcome has no
            // failure text, so no alert is raised for it.
            if (!sameDrive.holds(folderOf(change.photo))) {
                outcomes.push_back({change.photo, change.revision, std::nullopt, true});
                continue;
            }
            const auto date = dates.find(change.photo);
            // A photo reset to the default recipe has no entry in `dates`, so its write takes the
            // time of the commit instead.
            auto written = writeEditChecked(services, devices, change.recipe, change.photo,
                                            date == dates.end() ? fallbackDate : date->second);
            WriteOutcome outcome{change.photo, change.revision};
            if (!written.written) {
                outcome.failure = failureLine(change.photo.filename().string(), written.written.error());
                outcome.cause = written.written.error().message;
            } else {
                outcome.damagedBackup = written.written->damagedBackup;
            }
            outcome.conflict = written.conflict;
            outcome.photoGone = written.photoGone;
            outcome.kept = std::move(written.kept);
            outcomes.push_back(std::move(outcome));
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
    if (m_scope.kind == Scope::Kind::edited || !m_query.isEmpty())
        rebuildVisible();
}

// Settles each outcome against the current state. Messages and folder reloads are gathered in the
// loop and issued after it, so a batch raises one message and reloads a folder once however many
// of its photos are gone.
void LibraryStore::finishEditWrites(const std::vector<WriteOutcome>& outcomes)
{
    std::vector<std::string> failures;
    std::vector<std::string> conflicts;
    std::vector<std::string> kept;
    PathSet losing;
    for (const WriteOutcome& outcome : outcomes) {
        const std::string name = outcome.target.filename().string();
        // The folder's listing takes a photo that is gone out of the lists, and out of the editor.
        if (outcome.photoGone && m_photosByFolder.contains(folderForm(folderOf(outcome.target))))
            losing.insert(folderForm(folderOf(outcome.target)));
        // A damaged file's bytes were kept even when a newer commit supersedes this write.
        if (outcome.damagedBackup)
            kept.push_back(name + ": the damaged file was kept as " + outcome.damagedBackup->string());
        // The missing photo and the damaged backup are handled above this test because they are
        // true of the disk whichever commit is newest. Everything below changes pending state and
        // belongs to the latest revision alone.
        const auto revision = m_editRevision.find(outcome.target);
        if (revision == m_editRevision.end() || revision->second != outcome.revision)
            continue; // superseded: the newer commit's own write is queued behind this one
        if (outcome.waitsForDrive)
            continue; // stays pending; the folder's next listing sets it aside for its drive
        // A failed photo stays in `m_unsaved`, so committing the same recipe tries again.
        // `isNewCause` has to be the first operand below: it records the cause even during a quit,
        // which keeps the same cause from alerting again afterwards.
        if (outcome.failure) {
            // The quit's question reports it, and counts as its alert.
            if (isNewCause(m_reportedSaveCauses, outcome.target, outcome.cause) && !m_savingForQuit)
                failures.push_back(*outcome.failure);
            continue;
        }
        // Forgetting the reported causes after a success lets the same cause be reported afresh if
        // a later write fails.
        m_reportedReadCauses.erase(outcome.target);
        m_reportedSaveCauses.erase(outcome.target);
        m_unsaved.erase(outcome.target);
        if (outcome.conflict == CheckedEditWrite::Conflict::keptNewerOnDisk && outcome.kept) {
            adoptKeptEdit(outcome.target, *outcome.kept);
            conflicts.push_back(name + ": the newer edit, made elsewhere, was kept");
        } else if (outcome.conflict == CheckedEditWrite::Conflict::replacedOlderOnDisk) {
            conflicts.push_back(name + ": this newer edit replaced one made elsewhere");
        }
    }
    // A failure is the more urgent news; a conflict never goes unreported.
    std::optional<std::string> message;
    // The sections are joined into one text and set once, failures first, then conflicts, then
    // damaged files, with a blank line between those that are present.
    if (!failures.empty())
        message = joinedReport("Edits haven't been saved:\n", failures);
    if (!conflicts.empty()) {
        const std::string report = joinedReport("Edits were changed elsewhere at the same time:\n", conflicts);
        message = message ? *message + "\n\n" + report : report;
    }
    if (!kept.empty()) {
        const std::string report = joinedReport("Damaged edit files were replaced by the new edits:\n", kept);
        message = message ? *message + "\n\n" + report : report;
    }
    if (message)
        setErrorMessage(message);
    for (const auto& folder : losing)
        reloadFolder(folder);
}

// Remembers just the latest cause for a photo. Causes A, A, B, A in turn give true, false, true,
// true: a repeat is quiet, while a return to an earlier cause counts as new.
bool LibraryStore::isNewCause(PathMap<std::string>& reportedCauses, const Path& photo, const std::string& cause)
{
    const auto [reported, isNew] = reportedCauses.try_emplace(photo, cause);
    if (isNew)
        return true;
    if (reported->second == cause)
        return false;
    reported->second = cause;
    return true;
}

// Takes the recipe found on disk into memory through the setters, not `commitEdit`, so this step
// adds no revision and queues no write. When the stored edit has no date, the date already held
// for the photo stays.
void LibraryStore::adoptKeptEdit(const Path& photo, const core::Sidecar::StoredEdit& kept)
{
    auto edits = m_edits;
    auto dates = m_editDates;
    edits.insert_or_assign(photo, kept.recipe);
    if (kept.editedAt)
        dates.insert_or_assign(photo, *kept.editedAt);
    setEdits(std::move(edits));
    setEditDates(std::move(dates));
    // The editor shows what stayed; one undo step brings this window's own edit back.
    if (m_editor) {
        if (const auto shown = m_editor->shownPhoto(); shown && shown->url == photo)
            m_editor->applyAdjustments(kept.recipe);
    }
}

// Changes the favourites in memory, then records each touched folder's complete set as pending,
// since a folder is written as a whole and not as a list of changes.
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
    // This reads `m_favorites` after the setter, so the sets include the change. Removing a
    // folder's last favourite leaves an empty set here, and that entry is still needed for the
    // removal to be written.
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
        // The revision rises before the map is copied into the job, so the copy holds the number
        // of this very save.
        ++m_favoriteRevision[folder];
        if (const auto entry = m_unsavedFavorites.find(folder); entry != m_unsavedFavorites.end())
            pending.insert(*entry);
    }
    m_services.io->async([services = writerServices(), devices = devicesSnapshot(), volumes = volumesSnapshot(),
                          pending, revisions = m_favoriteRevision, self = QPointer<LibraryStore>(this)] {
        std::vector<WriteOutcome> outcomes;
        RememberedVolumeCheck sameDrive(services, volumes);
        for (const auto& [folder, favorites] : pending) {
            if (!sameDrive.holds(folder)) {
                // The 0 is a filler: favourites are checked against the copied revision map, not
                // the outcome's own number.
                outcomes.push_back({folder, 0, std::nullopt, true});
                continue;
            }
            auto written = writeFavoritesGuarded(services, devices, favorites, folder);
            WriteOutcome outcome{folder, 0};
            if (written)
                outcome.favoritesWritten = std::move(*written);
            else
                outcome.failure = failureLine(folder.filename().string(), written.error());
            outcomes.push_back(std::move(outcome));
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
        // Current means the folder is in both maps with equal numbers, or in neither. With 3 in
        // the copy and 4 in the store a newer save is queued, so this outcome is ignored and the
        // newer set stays pending. The first comparison also guards the second from reading
        // `copied` at its end.
        const bool isCurrent = (current == m_favoriteRevision.end()) == (copied == revisions.end())
                               && (current == m_favoriteRevision.end() || current->second == copied->second);
        if (!isCurrent || outcome.waitsForDrive)
            continue;
        if (outcome.failure) {
            failures.push_back(*outcome.failure);
            continue;
        }
        m_unsavedFavorites.erase(outcome.target);
        if (outcome.favoritesWritten)
            adoptWrittenFavorites(outcome.target, *outcome.favoritesWritten);
    }
    if (!failures.empty())
        setErrorMessage(joinedReport("Favorites haven't been saved:\n", failures));
}

// Replaces the folder's favourites with the set that was written and leaves other folders' alone.
// With a and b in memory and b and c written, a goes and c comes in; entries outside the folder
// are ignored.
void LibraryStore::adoptWrittenFavorites(const Path& folder, const PhotoSet& written)
{
    PathSet favorites = m_favorites;
    std::erase_if(favorites, [&](const Path& photo) { return isInFolder(photo, folder); });
    for (const auto& photo : written) {
        if (isInFolder(photo, folder))
            favorites.insert(photo);
    }
    // In the usual case nothing differs, and returning here spares a publish and a rebuild.
    if (favorites == m_favorites)
        return;
    // Favourites set elsewhere meanwhile came in with the file.
    setFavorites(std::move(favorites));
    // Favourites affect the list through their own scope or through a search, which can test for
    // them.
    if (!hasEditor() && (m_scope.kind == Scope::Kind::favorites || !parseQuery(m_searchText).isEmpty()))
        rebuildVisible();
}

} // namespace library
