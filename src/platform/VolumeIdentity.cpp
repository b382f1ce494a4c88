/*
 * Finds which file system a path lies on by asking several sources in a fixed order and taking the
 * first that yields an id. volumeIdentityOf looks up the path's device number and mount, then
 * tries udev's links and data, the device's own superblock, the kernel's file system id and last
 * the source of a network share. The first two both build "uuid:" ids, so either can recognise the
 * same card, while "fsid:" and "share:" ids stay apart from these.
 */
#include "platform/VolumeIdentity.h"

#include "platform/MountTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Where the layouts keep their serials and labels (offsets from the start of the device).
constexpr std::size_t kExtSuperblock = 1024;
constexpr std::uint32_t kExtMagic = 0xEF53;
// Compared only with the type statfs reports: btrfs keeps its superblock 64 KiB into the device,
// far past the bytes read here.
constexpr std::uint32_t kBtrfsMagic = 0x9123683E;
constexpr std::size_t kSuperblockBytes = 2048;

// Puts the lowest byte first: 53 EF gives 0xEF53. The caller must have checked that offset + width
// lies within the bytes, and width may not exceed 8.
std::uint64_t littleEndian(std::string_view bytes, std::size_t offset, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return value;
}

/// A fixed-width label field without its padding; nothing for FAT's placeholder.
std::string labelField(std::string_view bytes, std::size_t offset, std::size_t width)
{
    std::string label(bytes.substr(offset, width));
    label.erase(std::find(label.begin(), label.end(), '\0'), label.end());
    while (!label.empty() && label.back() == ' ')
        label.pop_back();
    return label == "NO NAME" ? std::string() : label;
}

/// The serial as the system's tools spell it ("6A1F-33C0"), so that every source agrees.
std::string fatSerial(std::uint64_t serial)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X-%04X", static_cast<unsigned>(serial >> 16) & 0xFFFF,
                  static_cast<unsigned>(serial) & 0xFFFF);
    return text;
}

// Sixteen bytes in disk order become 36 lowercase characters, with dashes after bytes 4, 6, 8 and
// 10.
std::string uuidText(std::string_view bytes, std::size_t offset)
{
    std::string text;
    for (std::size_t i = 0; i < 16; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[offset + i]));
        text += hex;
        if (i == 3 || i == 5 || i == 7 || i == 9)
            text += '-';
    }
    return text;
}

// Reads the start of a device. Nothing when it cannot be opened, as is usual without root rights;
// volumeIdentityOf then goes on to its next source.
std::optional<std::string> blockDeviceBytes(const std::string& device)
{
    const int descriptor = ::open(device.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return std::nullopt;
    std::string bytes(kSuperblockBytes, '\0');
    const ssize_t read = ::pread(descriptor, bytes.data(), bytes.size(), 0);
    ::close(descriptor);
    if (read < 512)
        return std::nullopt;
    // Shrinks to what was read, so that the length checks in identityFromSuperblock see real bytes
    // and not the zero filling.
    bytes.resize(static_cast<std::size_t>(read));
    return bytes;
}

/// The name of the entry in `folder` that is a link to the block device `device`.
std::optional<std::string> linkNamed(const fs::path& folder, dev_t device)
{
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        struct stat facts {};
        // stat follows the link to the device node, whose st_rdev is the device it stands for;
        // st_dev would be the file system holding the node.
        if (::stat(entry->path().c_str(), &facts) == 0 && S_ISBLK(facts.st_mode) && facts.st_rdev == device)
            return entry->path().filename().string();
    }
    return std::nullopt;
}

/// udev's names undo "\x20"-style escapes of spaces and the like.
std::string udevUnescaped(const std::string& name)
{
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned value = 0;
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x'
            && std::sscanf(name.substr(i + 2, 2).c_str(), "%2x", &value) == 1) {
            text.push_back(static_cast<char>(value));
            // With the loop's own step this passes the whole four-character escape: "MY\x20CARD"
            // gives "MY CARD".
            i += 3;
            continue;
        }
        text.push_back(name[i]);
    }
    return text;
}

// Prefers the links under /dev/disk and reads udev's record of the device when no link leads to
// it, as can happen to one of two devices with the same UUID.
std::optional<VolumeIdentity> fromDeviceDatabase(dev_t device)
{
    if (auto uuid = linkNamed("/dev/disk/by-uuid", device)) {
        const auto label = linkNamed("/dev/disk/by-label", device);
        return VolumeIdentity{"uuid:" + udevUnescaped(*uuid), label ? udevUnescaped(*label) : std::string()};
    }
    std::ifstream data("/run/udev/data/b" + std::to_string(major(device)) + ":" + std::to_string(minor(device)));
    VolumeIdentity identity;
    for (std::string line; std::getline(data, line);) {
        // The equals sign in the prefix keeps ID_FS_UUID_ENC from matching; 13 and 14 are the
        // lengths of the two prefixes.
        if (line.starts_with("E:ID_FS_UUID="))
            identity.id = "uuid:" + line.substr(13);
        else if (line.starts_with("E:ID_FS_LABEL="))
            identity.name = line.substr(14);
    }
    // "uuid:" alone is five characters, so an empty value counts as unknown, like a missing line
    // or file; otherwise unrelated devices would share one id.
    if (identity.id.size() <= 5)
        return std::nullopt;
    return identity;
}

/// The mount holding `device`, the deepest one containing `path` when it is mounted twice.
std::optional<MountEntry> mountOf(dev_t device, const fs::path& path)
{
    std::optional<MountEntry> best;
    for (MountEntry& entry : currentMountEntries()) {
        if (entry.deviceMajor != major(device) || entry.deviceMinor != minor(device))
            continue;
        const bool contains = mountTouches(entry.point, path);
        if (!best || (contains && entry.point.native().size() > best->point.native().size()))
            best = std::move(entry);
    }
    return best;
}

bool isNetworkFileSystem(const std::string& type)
{
    return type.starts_with("nfs") || type == "cifs" || type == "smb3" || type == "smbfs" || type == "fuse.sshfs"
           || type == "9p" || type == "ceph" || type == "glusterfs";
}

/// ext4 and btrfs make their file system id from the UUID; most others from the device number,
/// which is no identity.
std::optional<std::string> uuidDerivedFsid(const fs::path& path)
{
    struct statfs facts {};
    if (::statfs(path.c_str(), &facts) != 0)
        return std::nullopt;
    const auto type = static_cast<std::uint32_t>(facts.f_type);
    if (type != kExtMagic && type != kBtrfsMagic)
        return std::nullopt;
    char text[40];
    std::snprintf(text, sizeof text, "fsid:%08x%08x", static_cast<unsigned>(facts.f_fsid.__val[0]),
                  static_cast<unsigned>(facts.f_fsid.__val[1]));
    return std::string(text);
}

} // namespace

// Tests ext first because ext leaves its first 1024 bytes to boot code, where a 0xAA55 signature
// may stand too. The other layouts are boot sectors and need that signature at byte 510.
std::optional<VolumeIdentity> identityFromSuperblock(std::string_view bytes)
{
    if (bytes.size() >= kExtSuperblock + 0x88 && littleEndian(bytes, kExtSuperblock + 0x38, 2) == kExtMagic)
        return VolumeIdentity{"uuid:" + uuidText(bytes, kExtSuperblock + 0x68), labelField(bytes, kExtSuperblock + 0x78, 16)};
    if (bytes.size() < 512 || littleEndian(bytes, 510, 2) != 0xAA55)
        return std::nullopt;
    if (bytes.substr(3, 8) == "EXFAT   ")
        return VolumeIdentity{"uuid:" + fatSerial(littleEndian(bytes, 100, 4)), {}};
    if (bytes.substr(3, 8) == "NTFS    ") {
        char text[24];
        std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(littleEndian(bytes, 0x48, 8)));
        return VolumeIdentity{std::string("uuid:") + text, {}};
    }
    // FAT32 keeps its serial and label 28 bytes further on than FAT12 and FAT16 do. In both, 0x29
    // in the byte before the serial says that these fields are present.
    if (bytes.substr(0x52, 5) == "FAT32" && static_cast<unsigned char>(bytes[0x42]) == 0x29)
        return VolumeIdentity{"uuid:" + fatSerial(littleEndian(bytes, 0x43, 4)), labelField(bytes, 0x47, 11)};
    if (bytes.substr(0x36, 3) == "FAT" && static_cast<unsigned char>(bytes[0x26]) == 0x29)
        return VolumeIdentity{"uuid:" + fatSerial(littleEndian(bytes, 0x27, 4)), labelField(bytes, 0x2B, 11)};
    return std::nullopt;
}

std::optional<VolumeIdentity> volumeIdentityOf(const fs::path& path)
{
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0)
        return std::nullopt;
    const auto mount = mountOf(facts.st_dev, path);
    const std::string mountName = mount ? mount->point.filename().string() : std::string();
    // Replaces only an empty name. The root mount "/" has no last path component, so there the
    // name stays empty.
    const auto named = [&](VolumeIdentity identity) {
        if (identity.name.empty())
            identity.name = mountName;
        return identity;
    };

    if (auto known = fromDeviceDatabase(facts.st_dev))
        return named(std::move(*known));
    if (mount && mount->source.starts_with("/dev/")) {
        if (const auto bytes = blockDeviceBytes(mount->source)) {
            if (auto read = identityFromSuperblock(*bytes))
                return named(std::move(*read));
        }
    }
    if (auto fsid = uuidDerivedFsid(path))
        return named({std::move(*fsid), {}});
    // A share has no local block device to read; type "nfs4" with source "nas:/photos" gives
    // "share:nfs4:nas:/photos".
    if (mount && isNetworkFileSystem(mount->fileSystem))
        return named({"share:" + mount->fileSystem + ":" + mount->source, {}});
    return std::nullopt;
}

} // namespace platform
