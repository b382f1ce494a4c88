#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// Which file system a folder lies on, told apart from every other one that may be mounted at
/// the same place: two memory cards of one camera share the mount point, the folder names, the
/// file names, often the volume label, and, in the same reader, the kernel's device number.
/// What stays with the card is its file system's serial or UUID.
struct VolumeIdentity {
    /// Stable across mounts, readers and machines ("uuid:6A1F-33C0"); compared, never shown.
    std::string id;
    /// What people call the drive: its label, else its mount point's name.
    std::string name;

    friend bool operator==(const VolumeIdentity& a, const VolumeIdentity& b) { return a.id == b.id; }
};

/// The identity of the file system holding `path`, from the first source that knows it: the
/// system's device database (/dev/disk/by-uuid, the udev data), the block device's own
/// superblock when it can be read (FAT, exFAT, NTFS, ext2/3/4), a file system id that the
/// kernel derives from the UUID (ext4, btrfs), or the source of a network share. Nothing when
/// none of them can tell (a tmpfs, an overlay); callers then fall back to the device number.
///
/// Plain file-system reads; any thread. Costs a stat, a read of /proc/self/mountinfo and a few
/// small reads; meant for a folder listing or a write, not for a loop over photos.
std::optional<VolumeIdentity> volumeIdentityOf(const std::filesystem::path& path);

/// The identity a boot sector or superblock holds: `bytes` from offset 0 of a block device
/// (at least 2 KiB for ext). Nothing for a layout it does not know.
std::optional<VolumeIdentity> identityFromSuperblock(std::string_view bytes);

} // namespace platform
