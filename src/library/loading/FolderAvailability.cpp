/*
 * Judges a folder by one stat call, then by the device and mount table in its expectation. The
 * checks run from plain to subtle: existence, kind, device, and last the empty leftover of an
 * unmounted drive, so the first reason that applies is the one returned.
 */
#include "library/loading/FolderAvailability.h"

#include <sys/stat.h>

#include <algorithm>

namespace library {

namespace fs = std::filesystem;

namespace {

bool isUnderUnmountedMountPoint(const fs::path& folder, const FolderExpectation& expectation)
{
    for (const fs::path& point : expectation.configured) {
        // "/" is a prefix of every absolute path and would tell nothing.
        if (point == "/" || expectation.mounted.contains(point))
            continue;
        // Compared by path component: /mnt/usb covers /mnt/usb/photos but not /mnt/usb2.
        const auto [folderEnd, pointEnd] = std::mismatch(folder.begin(), folder.end(), point.begin(), point.end());
        (void)folderEnd;
        if (pointEnd == point.end())
            return true;
    }
    return false;
}

bool isEmptyDirectory(const fs::path& folder)
{
    std::error_code error;
    const bool empty = fs::is_empty(folder, error);
    // A folder that can't be read doesn't count as empty.
    return !error && empty;
}

} // namespace

FolderExpectation currentExpectation(std::optional<dev_t> device)
{
    return {device, platform::currentMountPoints(), platform::configuredMountPoints()};
}

std::expected<dev_t, std::string> checkFolderAvailable(const fs::path& folder, const FolderExpectation& expectation)
{
    struct stat facts {};
    if (::stat(folder.c_str(), &facts) != 0)
        return std::unexpected("missing");
    if (!S_ISDIR(facts.st_mode))
        return std::unexpected("not a folder");
    if (expectation.device && *expectation.device != facts.st_dev)
        return std::unexpected("on another device than its last listing");
    if (isUnderUnmountedMountPoint(folder, expectation) && isEmptyDirectory(folder))
        return std::unexpected("an empty mount point of an unmounted drive");
    return facts.st_dev;
}

} // namespace library
