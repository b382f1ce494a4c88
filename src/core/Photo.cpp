#include "core/Photo.h"

#include <array>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unordered_set>

namespace core {
namespace {

using ExtensionSet = std::unordered_set<std::string_view>;

const ExtensionSet& rawExtensions()
{
    static const ExtensionSet set{"arw", "srf", "sr2", "cr2", "cr3", "crw", "nef", "nrw",
                                  "raf", "rw2", "rwl", "orf", "dng", "pef", "srw", "3fr",
                                  "fff", "iiq", "erf", "mos", "mrw", "x3f"};
    return set;
}

const ExtensionSet& imageExtensions()
{
    static const ExtensionSet set{"jpg", "jpeg", "heic", "heif", "png", "tif", "tiff"};
    return set;
}

// Every extension in the sets is ASCII, so ASCII folding is all the comparison needs.
std::string lowerCased(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The extension without its dot; empty for "README" and for dot files such as ".jpg".
std::string extensionOf(const std::filesystem::path& fileName)
{
    const std::string extension = fileName.filename().extension().string();
    return extension.empty() ? std::string() : extension.substr(1);
}

/// Whether `name` in `folder` is a symbolic link that leads to nothing (its target is gone, or
/// links loop).
bool isLinkToNothing(int folder, const char* name)
{
    struct stat link {};
    return ::fstatat(folder, name, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode);
}

Date dateOf(const struct statx_timestamp& stamp)
{
    return Date{static_cast<double>(stamp.tv_sec) + static_cast<double>(stamp.tv_nsec) * 1e-9};
}

// Seconds since 1970 as the shortest text that reads back to the same double, with ".0" on an
// integral value so that 1700000000 and 1700000000.0 can never name different keys.
std::string shortestDecimalText(double seconds)
{
    std::array<char, 400> buffer{}; // fixed notation of the largest double needs 309 digits
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds,
                                      std::chars_format::fixed);
    std::string text(buffer.data(), result.ptr);
    if (std::isfinite(seconds) && text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

std::size_t combinedHash(std::size_t seed, std::size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace

bool isRawExtension(std::string_view extension)
{
    return rawExtensions().contains(lowerCased(extension));
}

bool isImageExtension(std::string_view extension)
{
    return imageExtensions().contains(lowerCased(extension));
}

bool isPhotoFileName(const std::filesystem::path& fileName)
{
    const std::string extension = extensionOf(fileName);
    return isRawExtension(extension) || isImageExtension(extension);
}

bool isRawFileName(const std::filesystem::path& fileName)
{
    return isRawExtension(extensionOf(fileName));
}

std::optional<EntryFacts> readEntryFacts(const std::filesystem::path& entry)
{
    return readEntryFactsAt(AT_FDCWD, entry.c_str());
}

std::optional<EntryFacts> readEntryFactsAt(int folder, const char* name)
{
    struct statx info {};
    const unsigned wanted = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME;
    if (statx(folder, name, AT_NO_AUTOMOUNT, wanted, &info) != 0)
        return isLinkToNothing(folder, name) ? std::optional(EntryFacts{.isRegularFile = false}) : std::nullopt;

    EntryFacts facts;
    if (info.stx_mask & STATX_TYPE)
        facts.isRegularFile = S_ISREG(info.stx_mode);
    if (info.stx_mask & STATX_SIZE)
        facts.size = static_cast<std::int64_t>(info.stx_size);
    if (info.stx_mask & STATX_MTIME)
        facts.modified = dateOf(info.stx_mtime);
    // Many file systems (older ext4 inodes, tmpfs on old kernels, network mounts) keep no birth
    // time and leave the bit out of the mask. Some report the bit with a zero time instead
    // (folders made when an image was unpacked, some FUSE drivers): that is unknown too.
    const bool hasBirthTime = (info.stx_mask & STATX_BTIME)
                              && (info.stx_btime.tv_sec != 0 || info.stx_btime.tv_nsec != 0);
    if (hasBirthTime)
        facts.created = dateOf(info.stx_btime);
    return facts;
}

std::optional<Photo> Photo::fromDirectoryEntry(const std::filesystem::path& entry,
                                               const std::filesystem::path& folder)
{
    // The extension decides first, so that entries that are no photos cost no file system call.
    if (!isPhotoFileName(entry))
        return std::nullopt;
    return fromDirectoryEntry(entry, folder, readEntryFacts(entry));
}

std::optional<Photo> Photo::fromDirectoryEntry(const std::filesystem::path& entry,
                                               const std::filesystem::path& folder,
                                               const std::optional<EntryFacts>& facts)
{
    const std::string extension = extensionOf(entry);
    const bool isRaw = isRawExtension(extension);
    if (!isRaw && !isImageExtension(extension))
        return std::nullopt;

    const EntryFacts known = facts.value_or(EntryFacts{});
    if (known.isRegularFile == false)
        return std::nullopt;

    const std::filesystem::path fileName = entry.filename();
    Photo photo;
    photo.url = folder / fileName;
    photo.name = fileName.stem().string();
    photo.isRaw = isRaw;
    photo.fileSize = known.size.value_or(0);
    photo.modified = known.modified.value_or(Date::distantPast());
    photo.created = known.created.value_or(Date::distantPast());
    return photo;
}

std::string Photo::thumbnailIdentity() const
{
    return "v4|" + url.string() + "|" + std::to_string(fileSize) + "|"
           + shortestDecimalText(modified.secondsSince1970);
}

std::size_t hashValue(const Photo& photo)
{
    // hash_value agrees with path equality, which compares component by component.
    std::size_t seed = std::filesystem::hash_value(photo.url);
    seed = combinedHash(seed, std::hash<std::string>{}(photo.name));
    seed = combinedHash(seed, std::hash<bool>{}(photo.isRaw));
    seed = combinedHash(seed, std::hash<std::int64_t>{}(photo.fileSize));
    seed = combinedHash(seed, std::hash<double>{}(photo.modified.secondsSince1970));
    seed = combinedHash(seed, std::hash<double>{}(photo.created.secondsSince1970));
    return seed;
}

} // namespace core
