#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What stands in for the workspace's volume list: the kernel's mount table of this process and
// the mount points the system is configured to use.

using MountPoints = std::set<std::filesystem::path>;

/// One line of /proc/self/mountinfo: which device is mounted where, as what.
struct MountEntry {
    unsigned deviceMajor = 0;
    unsigned deviceMinor = 0;
    std::filesystem::path point;
    std::string fileSystem; ///< "vfat", "ext4", "nfs4", …
    std::string source;     ///< "/dev/sdb1", "nas:/photos", …
};

/// The entries of a /proc/self/mountinfo text, escapes undone; malformed lines are skipped.
std::vector<MountEntry> parseMountEntries(std::string_view text);

/// `parseMountEntries` of this process's /proc/self/mountinfo; empty when it cannot be read.
std::vector<MountEntry> currentMountEntries();

/// The mount points listed in a /proc/self/mountinfo text (field 5 of each line, with the
/// kernel's octal escapes such as "\040" for a space undone). Malformed lines are skipped.
MountPoints parseMountInfo(std::string_view text);

/// The mount targets of an /etc/fstab text (field 2), comments, "none" and swap left out.
MountPoints parseFstabTargets(std::string_view text);

/// `parseMountInfo` of this process's /proc/self/mountinfo; empty when it cannot be read.
MountPoints currentMountPoints();

/// `parseFstabTargets` of /etc/fstab; empty when it cannot be read.
MountPoints configuredMountPoints();

/// Whether `mountPoint` contains `path` or lies under it (or is it): the mounts that matter to
/// a folder.
bool mountTouches(const std::filesystem::path& mountPoint, const std::filesystem::path& path);

} // namespace platform
