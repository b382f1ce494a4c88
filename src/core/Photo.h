#pragma once

#include "core/Date.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace core {

/// What the file system reports about one directory entry. Each value may be unknown: a file
/// system without birth times leaves `created` empty, a failed read leaves everything empty.
struct EntryFacts {
    std::optional<bool> isRegularFile;
    std::optional<std::int64_t> size;
    std::optional<Date> modified;
    std::optional<Date> created;
};

/// Reads `entry`'s facts with one `statx` call, following a symbolic link to its target (a link
/// to a photo is a photo, as users keeping albums of links expect); the creation date is the
/// birth time where the file system keeps one. A link that leads nowhere (its target gone, or
/// links in a loop) is known not to be a regular file. Nothing when the call fails otherwise
/// (missing file, no permission). Opens nothing, so a FIFO or device named like a photo never
/// blocks it.
std::optional<EntryFacts> readEntryFacts(const std::filesystem::path& entry);

/// As `readEntryFacts`, for the entry `name` of the open folder `folder` (a descriptor, or
/// AT_FDCWD): a listing asks without the kernel walking the folder's path again per entry.
std::optional<EntryFacts> readEntryFactsAt(int folder, const char* name);

/// One photo file of the library. A plain value, copied freely between threads.
///
/// Its identity is `url` (see `id()`): lists, sets and maps of the application key photos by
/// it. Equality and hashing still take all six fields, so a photo whose file changed size or
/// date is a different value with the same identity.
struct Photo {
    std::filesystem::path url; ///< absolute path of the file: the scanned folder plus the file name
    std::string name;          ///< the file name without its extension ("IMG_0042" for IMG_0042.CR3)
    bool isRaw = false;        ///< the extension is one of the RAW extensions
    std::int64_t fileSize = 0; ///< bytes, 0 when unknown
    Date modified = Date::distantPast(); ///< content modification date
    Date created = Date::distantPast();  ///< creation (birth) date

    const std::filesystem::path& id() const { return url; }

    /// The photo named by a directory entry of `folder`, or nothing when the entry's extension
    /// is not a photo extension or the entry is known not to be a regular file (a folder named
    /// holiday.dng, a FIFO, a symbolic link to nothing). When the entry's facts cannot be read it is still a photo, with size 0 and
    /// both dates in the distant past. Only the entry's last path component is used, appended
    /// to `folder`.
    static std::optional<Photo> fromDirectoryEntry(const std::filesystem::path& entry,
                                                   const std::filesystem::path& folder);

    /// As `fromDirectoryEntry`, with the entry's facts already known (a null `facts` is a failed
    /// read). Reads no file.
    static std::optional<Photo> fromDirectoryEntry(const std::filesystem::path& entry,
                                                   const std::filesystem::path& folder,
                                                   const std::optional<EntryFacts>& facts);

    /// The key of this photo's thumbnails: "v4|<path>|<size>|<modified>", the modification date
    /// in seconds since 1970 as the shortest decimal text that reads back to the same double
    /// ("1700000000.0", "1700000000.25"). Any change of path, size or date gives a new key.
    std::string thumbnailIdentity() const;

    friend bool operator==(const Photo&, const Photo&) = default;
};

/// Whether `extension` (without the dot, any case) is one of the 22 RAW extensions.
bool isRawExtension(std::string_view extension);
/// Whether `extension` (without the dot, any case) is one of the 7 bitmap image extensions
/// (jpg, jpeg, heic, heif, png, tif, tiff).
bool isImageExtension(std::string_view extension);
/// Whether a file named `fileName` counts as a photo: its extension is a RAW or an image one.
/// A name without extension ("README", ".jpg") is not a photo.
bool isPhotoFileName(const std::filesystem::path& fileName);
/// Whether a file named `fileName` is developed as a RAW photo: its extension is a RAW one.
bool isRawFileName(const std::filesystem::path& fileName);

/// Hash over all six fields in declaration order, consistent with equality.
std::size_t hashValue(const Photo& photo);

} // namespace core

template <>
struct std::hash<core::Photo> {
    std::size_t operator()(const core::Photo& photo) const noexcept { return core::hashValue(photo); }
};
