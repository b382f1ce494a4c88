// Changes that wait for their own drive when another one is mounted in its place.
//
// Two cards of one camera mount at the same place and hold the same folder and file names, so
// a photo's path does not say which card it is on. Each folder remembers the file system its
// last listing saw. When a listing finds another one there, the folder's unsaved changes are
// set aside for their own drive, out of the tables the grid and the writers use, and the
// folder shows what the drive now there holds. When a listing finds their drive again, they
// come back and are written there.

#include "library/LibraryStore.h"

#include "core/CountPhrase.h"
#include "library/LibraryPaths.h"

#include <QString>

namespace library {

namespace {

QString quoted(const std::string& name) { return QStringLiteral("\u201C%1\u201D").arg(QString::fromStdString(name)); }

QString setAsideNotice(const Path& folder, const platform::VolumeIdentity& volume, std::size_t photos)
{
    const QString drive = quoted(volume.name.empty() ? std::string("its drive") : volume.name);
    const QString what = photos == 0 ? QStringLiteral("Unsaved favorites wait")
                                     : QStringLiteral("Unsaved changes to ")
                                           + core::countPhrase(std::int64_t(photos), u"photo", u"photos")
                                           + QStringLiteral(" wait");
    return QStringLiteral("%1 is on another drive now. %2 for %3.")
        .arg(quoted(folder.filename().string()), what, drive);
}

} // namespace

LibraryStore::VolumeSwitch LibraryStore::switchVolume(const FolderLoadResult& result)
{
    VolumeSwitch change;
    if (!result.photos)
        return change; // a missing folder tells nothing of which drive it belongs to
    const Path& folder = result.folder;
    const auto remembered = m_folderVolumes.find(folder);
    const bool wasKnown = remembered != m_folderVolumes.end();
    // Something that cannot be told apart from the remembered drive is not trusted to be it.
    if (wasKnown && (!result.volume || *result.volume != remembered->second))
        setAsideChanges(folder, remembered->second, change);
    if (result.volume) {
        m_folderVolumes.insert_or_assign(folder, *result.volume);
        restoreChanges(folder, *result.volume, change);
    } else {
        m_folderVolumes.erase(folder);
    }
    return change;
}

void LibraryStore::setAsideChanges(const Path& folder, const platform::VolumeIdentity& volume, VolumeSwitch& change)
{
    WaitingChanges waiting;
    waiting.volume = volume;
    for (auto entry = m_unsaved.begin(); entry != m_unsaved.end();) {
        if (!isInFolder(entry->first, folder)) {
            ++entry;
            continue;
        }
        const Path photo = entry->first;
        waiting.edits.insert_or_assign(photo, entry->second);
        if (const auto date = m_editDates.find(photo); date != m_editDates.end())
            waiting.editDates.insert_or_assign(photo, date->second);
        change.setAside.insert(photo);
        entry = m_unsaved.erase(entry);
    }
    if (!change.setAside.empty()) {
        auto edits = m_edits;
        auto dates = m_editDates;
        for (const auto& photo : change.setAside) {
            edits.erase(photo);
            dates.erase(photo);
        }
        setEdits(std::move(edits));
        setEditDates(std::move(dates));
    }
    if (const auto favorites = m_unsavedFavorites.find(folder); favorites != m_unsavedFavorites.end()) {
        waiting.favorites = favorites->second;
        change.favoritesSetAside = true;
        m_unsavedFavorites.erase(favorites);
    }
    if (waiting.edits.empty() && !waiting.favorites)
        return;
    const std::size_t photos = waiting.edits.size();
    auto& slot = m_waiting[folder][volume.id];
    // Changes that already waited for this drive and were made again meanwhile: the newer win.
    for (auto& [photo, recipe] : waiting.edits)
        slot.edits.insert_or_assign(photo, std::move(recipe));
    for (auto& [photo, date] : waiting.editDates)
        slot.editDates.insert_or_assign(photo, date);
    if (waiting.favorites)
        slot.favorites = std::move(waiting.favorites);
    slot.volume = volume;
    m_notice->show(setAsideNotice(folder, volume, photos), Notice::Kind::warning);
}

void LibraryStore::restoreChanges(const Path& folder, const platform::VolumeIdentity& volume, VolumeSwitch& change)
{
    const auto byFolder = m_waiting.find(folder);
    if (byFolder == m_waiting.end())
        return;
    const auto found = byFolder->second.find(volume.id);
    if (found == byFolder->second.end())
        return;
    WaitingChanges waiting = std::move(found->second);
    byFolder->second.erase(found);
    if (byFolder->second.empty())
        m_waiting.erase(byFolder);

    auto edits = m_edits;
    auto dates = m_editDates;
    for (const auto& [photo, recipe] : waiting.edits) {
        if (recipe.isDefaultEdit())
            edits.erase(photo);
        else
            edits.insert_or_assign(photo, recipe);
        if (const auto date = waiting.editDates.find(photo); date != waiting.editDates.end())
            dates.insert_or_assign(photo, date->second);
        else
            dates.erase(photo);
        // Pending again: the folder merge keeps it, and the commit re-saves it with its date.
        m_unsaved.insert_or_assign(photo, recipe);
        change.setAside.erase(photo);
        change.restored.emplace_back(photo, recipe);
    }
    setEdits(std::move(edits));
    setEditDates(std::move(dates));
    if (!waiting.favorites)
        return;
    PathSet favorites = m_favorites;
    std::erase_if(favorites, [&](const Path& photo) { return isInFolder(photo, folder); });
    favorites.insert(waiting.favorites->begin(), waiting.favorites->end());
    setFavorites(std::move(favorites));
    m_unsavedFavorites.insert_or_assign(folder, *waiting.favorites);
    change.favoritesRestored = true;
}

std::vector<std::string> LibraryStore::waitingLines() const
{
    std::vector<std::string> lines;
    for (const auto& [folder, byVolume] : m_waiting) {
        for (const auto& [id, waiting] : byVolume) {
            const std::string drive = "waiting for the drive \u201C" + waiting.volume.name + "\u201D";
            for (const auto& [photo, recipe] : waiting.edits)
                lines.push_back(Path(photo).filename().string() + ": " + drive);
            if (waiting.favorites)
                lines.push_back("Favorites in " + Path(folder).filename().string() + ": " + drive);
        }
    }
    return lines;
}

} // namespace library
