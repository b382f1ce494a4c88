/*
 * Compares photos the library holds with their files on disk; the list version runs the single
 * check on each photo and pairs old and new values.
 */
#include "library/loading/FileChanges.h"

#include <sys/stat.h>

#include <cerrno>

namespace library {

std::optional<core::Photo> changedOnDisk(const core::Photo& photo)
{
    const auto facts = core::readEntryFacts(photo.url);
    if (!facts || facts->isRegularFile != true)
        return std::nullopt;
    // Described exactly as a listing describes it, so that a reload finds the same value.
    auto now = core::Photo::fromDirectoryEntry(photo.url, photo.url.parent_path(), facts);
    if (!now || *now == photo)
        return std::nullopt;
    return now;
}

bool photoFileGone(const std::filesystem::path& photo)
{
    struct stat status {};
    // Only ENOENT counts as absence; an error such as EACCES does not prove it. lstat does not
    // follow links, so a link whose target is missing still counts as there.
    if (::lstat(photo.c_str(), &status) == 0 || errno != ENOENT)
        return false;
    // ENOENT also comes from a missing folder, so the folder itself is checked.
    return ::stat(photo.parent_path().c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::vector<FileChange> changedOnDisk(const std::vector<core::Photo>& photos, const core::Cancellation* cancellation)
{
    std::vector<FileChange> changed;
    for (const core::Photo& photo : photos) {
        if (cancellation && cancellation->isCancelled())
            break;
        if (auto now = changedOnDisk(photo))
            changed.push_back({photo, std::move(*now)});
    }
    return changed;
}

} // namespace library
