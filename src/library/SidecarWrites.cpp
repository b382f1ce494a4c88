#include "library/SidecarWrites.h"

#include "library/loading/FileChanges.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace library {

namespace {

/// An advisory lock on a sidecar folder for as long as it lives; nothing when the folder is not
/// there yet (there is then no file to race for either, but for the first one written).
class SidecarFolderLock {
public:
    explicit SidecarFolderLock(const std::filesystem::path& folder)
        : m_descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_descriptor >= 0)
            ::flock(m_descriptor, LOCK_EX);
    }
    ~SidecarFolderLock()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor); // closing releases the lock
    }
    SidecarFolderLock(const SidecarFolderLock&) = delete;
    SidecarFolderLock& operator=(const SidecarFolderLock&) = delete;

private:
    int m_descriptor = -1;
};

std::expected<void, core::SidecarError> requireSameFolder(const LoadServices& services, const FolderDevices& devices,
                                                          const std::filesystem::path& folder)
{
    const auto known = devices.find(folder);
    const auto available = checkFolderAvailable(
        folder, services.expectation(known == devices.end() ? std::nullopt : std::optional<dev_t>(known->second)));
    if (!available)
        return std::unexpected(core::Sidecar::unavailableError(folder, available.error()));
    return {};
}

} // namespace

bool RememberedVolumeCheck::holds(const std::filesystem::path& folder)
{
    const auto remembered = m_volumes.find(folder);
    if (remembered == m_volumes.end())
        return true;
    const auto [answer, isNew] = m_answers.try_emplace(folder, false);
    if (isNew) {
        const auto now = m_services.volumeAt(folder);
        // A folder that is gone is the writers' own refusal to report; one that is there on a
        // file system that cannot be told apart from the remembered one is not trusted.
        std::error_code error;
        answer->second = now ? *now == remembered->second : !std::filesystem::is_directory(folder, error);
    }
    return answer->second;
}

std::expected<core::SidecarWritten, core::SidecarError> writeEditGuarded(const LoadServices& services,
                                                                        const FolderDevices& devices,
                                                                        const core::Adjustments& recipe,
                                                                        const std::filesystem::path& photo,
                                                                        core::Date editedAt)
{
    if (auto same = requireSameFolder(services, devices, photo.parent_path()); !same)
        return std::unexpected(same.error());
    return services.sidecar.write(recipe, photo, editedAt);
}

CheckedEditWrite writeEditChecked(const LoadServices& services, const FolderDevices& devices,
                                  const core::Adjustments& recipe, const std::filesystem::path& photo,
                                  core::Date editedAt)
{
    CheckedEditWrite result;
    // A photo deleted or moved away while it was being edited leaves no edit behind: the file
    // would stand for no photo, and would land on the next one given its name. Its folder must
    // be the one listed, else the photo may only be away with its drive.
    if (requireSameFolder(services, devices, photo.parent_path()) && photoFileGone(photo)) {
        result.written = core::SidecarWritten{};
        result.photoGone = true;
        return result;
    }
    SidecarLedger& ledger = *services.ledger;
    if (const auto known = ledger.knownEditFile(photo)) {
        // An unreadable file is left to the write, which refuses it with the same error.
        if (const auto onDisk = services.sidecar.readEdit(photo)) {
            const std::optional<core::Date> now = *onDisk ? (*onDisk)->editedAt : std::nullopt;
            const bool fileNow = onDisk->has_value();
            const bool changed = fileNow != known->has_value() || (fileNow && now != *known);
            if (changed && fileNow && now && *now > editedAt) {
                result.written = {};
                result.conflict = CheckedEditWrite::Conflict::keptNewerOnDisk;
                result.onDiskAfter = now;
                result.kept = **onDisk;
                ledger.editFiles.insert_or_assign(photo, now);
                return result;
            }
            if (changed)
                result.conflict = CheckedEditWrite::Conflict::replacedOlderOnDisk;
        }
    }
    result.written = writeEditGuarded(services, devices, recipe, photo, editedAt);
    if (!result.written)
        return result;
    if (!recipe.isDefaultEdit())
        result.onDiskAfter = editedAt;
    ledger.editFiles.insert_or_assign(photo, result.onDiskAfter);
    return result;
}

PhotoSet mergedFavorites(const PhotoSet& onDisk, const PhotoSet& base, const PhotoSet& ours)
{
    PhotoSet merged = onDisk;
    for (const auto& photo : ours) {
        if (!base.contains(photo))
            merged.insert(photo);
    }
    for (const auto& photo : base) {
        if (!ours.contains(photo))
            merged.erase(photo);
    }
    return merged;
}

std::expected<PhotoSet, core::SidecarError> writeFavoritesGuarded(const LoadServices& services,
                                                                  const FolderDevices& devices,
                                                                  const PhotoSet& favorites,
                                                                  const std::filesystem::path& folder)
{
    if (auto same = requireSameFolder(services, devices, folder); !same)
        return std::unexpected(same.error());
    // Another process of this program writes the same file under the same lock, so no change of
    // its lands between our read and our write.
    const SidecarFolderLock lock(services.sidecar.directory(folder));
    auto onDisk = services.favoritesFile.read(folder);
    if (!onDisk)
        return std::unexpected(onDisk.error());
    const auto base = services.ledger->favorites.find(folder);
    PhotoSet merged = mergedFavorites(*onDisk, base == services.ledger->favorites.end() ? PhotoSet{} : base->second,
                                      favorites);
    if (auto written = services.favoritesFile.write(merged, folder); !written)
        return std::unexpected(written.error());
    services.ledger->favorites.insert_or_assign(folder, merged);
    return merged;
}

} // namespace library
