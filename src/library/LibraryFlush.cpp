// The quit-time flush: every pending edit and favourites file written before the answer.

#include "library/LibraryStore.h"

#include "library/LibraryPaths.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

namespace library {

namespace {

constexpr std::size_t kMaxReportLines = 10;

bool sameRevision(const RevisionMap& current, const RevisionMap& copied, const Path& key)
{
    const auto a = current.find(key);
    const auto b = copied.find(key);
    if (a == current.end() || b == copied.end())
        return (a == current.end()) == (b == copied.end());
    return a->second == b->second;
}

} // namespace

/// One pass of the flush: the copies it writes from and what became of them.
struct LibraryStore::FlushPass {
    PathMap<core::Adjustments> unsaved;
    RevisionMap editRevision;
    PathMap<core::Date> editDates;
    PathMap<PhotoSet> unsavedFavorites;
    RevisionMap favoriteRevision;
    FolderDevices devices;
    FolderVolumes volumes;

    std::vector<Path> writtenPhotos;
    std::vector<Path> writtenFolders;
    std::vector<std::string> failures; ///< edit lines first, then favourites lines
    std::set<core::SidecarError::Kind> causes;
    /// The reason each photo's edit failed for, which the question reports.
    std::vector<std::pair<Path, std::string>> failedEdits;
    std::function<void(std::optional<UnsavedReport>)> completion;
};

void LibraryStore::saveBeforeQuit(std::function<void(std::optional<UnsavedReport>)> completion)
{
    m_savingForQuit = true;
    // The open photo's last change is committed first, so this flush copies and writes it.
    if (hasEditor())
        m_editor->saveEdit();
    auto pass = std::make_shared<FlushPass>();
    pass->completion = std::move(completion);
    startFlushPass(std::move(pass));
}

void LibraryStore::startFlushPass(std::shared_ptr<FlushPass> pass)
{
    pass->unsaved = m_unsaved;
    pass->editRevision = m_editRevision;
    pass->editDates = m_editDates;
    pass->unsavedFavorites = m_unsavedFavorites;
    pass->favoriteRevision = m_favoriteRevision;
    pass->devices = devicesSnapshot();
    pass->volumes = volumesSnapshot();
    pass->writtenPhotos.clear();
    pass->writtenFolders.clear();
    pass->failures.clear();
    pass->causes.clear();
    pass->failedEdits.clear();

    // The store is held weakly by everything else, but the flush keeps it: the application
    // waits for this answer before it lets the store go.
    m_services.io->async([this, services = writerServices(), pass, now = currentDate()] {
        RememberedVolumeCheck sameDrive(services, pass->volumes);
        const auto otherDrive = [](const Path& folder) {
            return core::Sidecar::unavailableError(folder, "another drive is there now").message;
        };
        for (const auto& [photo, recipe] : pass->unsaved) {
            if (!sameDrive.holds(folderOf(photo))) {
                pass->failures.push_back(photo.filename().string() + ": " + otherDrive(folderOf(photo)));
                pass->causes.insert(core::SidecarError::Kind::folderUnavailable);
                continue;
            }
            const auto date = pass->editDates.find(photo);
            // A newer edit made elsewhere stays, as with every write; only a failure is news here.
            auto written = writeEditChecked(services, pass->devices, recipe, photo,
                                            date == pass->editDates.end() ? now : date->second)
                               .written;
            if (written) {
                pass->writtenPhotos.push_back(photo);
                continue;
            }
            pass->failures.push_back(photo.filename().string() + ": " + written.error().message);
            pass->causes.insert(written.error().kind);
            pass->failedEdits.emplace_back(photo, written.error().message);
        }
        for (const auto& [folder, favorites] : pass->unsavedFavorites) {
            if (!sameDrive.holds(folder)) {
                pass->failures.push_back("Favorites in " + folder.filename().string() + ": " + otherDrive(folder));
                pass->causes.insert(core::SidecarError::Kind::folderUnavailable);
                continue;
            }
            auto written = writeFavoritesGuarded(services, pass->devices, favorites, folder);
            if (written) {
                pass->writtenFolders.push_back(folder);
                continue;
            }
            pass->failures.push_back("Favorites in " + folder.filename().string() + ": " + written.error().message);
            pass->causes.insert(written.error().kind);
        }
        platform::mainQueue().async([this, pass] { settleFlushPass(pass); });
    });
}

void LibraryStore::settleFlushPass(std::shared_ptr<FlushPass> pass)
{
    for (const Path& photo : pass->writtenPhotos) {
        if (sameRevision(m_editRevision, pass->editRevision, photo))
            m_unsaved.erase(photo);
    }
    for (const Path& folder : pass->writtenFolders) {
        if (sameRevision(m_favoriteRevision, pass->favoriteRevision, folder))
            m_unsavedFavorites.erase(folder);
    }

    // Something committed while the pass ran (a moved revision, or an entry the pass never saw)
    // is writable and not yet written: answer only after another pass.
    const bool editChanged = std::any_of(m_unsaved.begin(), m_unsaved.end(), [&](const auto& entry) {
        return !pass->unsaved.contains(entry.first) || !sameRevision(m_editRevision, pass->editRevision, entry.first);
    });
    const bool favoritesChanged = std::any_of(m_unsavedFavorites.begin(), m_unsavedFavorites.end(), [&](const auto& entry) {
        return !pass->unsavedFavorites.contains(entry.first)
               || !sameRevision(m_favoriteRevision, pass->favoriteRevision, entry.first);
    });
    if (editChanged || favoritesChanged) {
        startFlushPass(std::move(pass));
        return;
    }

    // Changes set aside for a drive that is not there cannot be written; quitting says so.
    for (std::string& line : waitingLines()) {
        pass->failures.push_back(std::move(line));
        pass->causes.insert(core::SidecarError::Kind::folderUnavailable);
    }
    m_savingForQuit = false;
    // The question is these failures' alert: saves after a "Keep Open" stay quiet about them.
    for (const auto& [photo, cause] : pass->failedEdits)
        isNewCause(m_reportedSaveCauses, photo, cause);
    if (pass->failures.empty()) {
        pass->completion(std::nullopt);
        return;
    }
    UnsavedReport report;
    for (std::size_t i = 0; i < pass->failures.size() && i < kMaxReportLines; ++i)
        report.lines += (i == 0 ? "" : "\n") + pass->failures[i];
    report.causes = std::move(pass->causes);
    pass->completion(std::move(report));
}

} // namespace library
