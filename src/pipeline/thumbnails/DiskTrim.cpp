#include "pipeline/thumbnails/DiskTrim.h"

#include "core/Photo.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace pipeline {
namespace {

/// One file of the thumbnail disk tier as the trim sees it.
struct ThumbnailDiskEntry {
    std::string name; ///< within the tier's folder
    std::uintmax_t sizeBytes = 0;
    core::Date modified = core::Date::distantPast();
};

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

bool isThumbnailName(std::string_view name)
{
    // As `path::extension` has it: a name that is only the extension (".jpg") has none.
    constexpr std::string_view kExtension = ".jpg";
    return name.size() > kExtension.size() && name.ends_with(kExtension);
}

// The regular ".jpg" files of the open folder, with their sizes and dates: one listing and one
// status call per file (the tier holds tens of thousands, and a trim runs at every start). A
// file whose facts cannot be read is left out. Nothing when the listing broke off.
std::optional<std::vector<ThumbnailDiskEntry>> thumbnailDiskEntries(DIR* directory)
{
    const int at = ::dirfd(directory);
    std::vector<ThumbnailDiskEntry> entries;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(directory);
        if (entry == nullptr)
            break;
        if (!isThumbnailName(entry->d_name))
            continue;
        const auto facts = core::readEntryFactsAt(at, entry->d_name);
        if (!facts || facts->isRegularFile != true)
            continue;
        entries.push_back({entry->d_name, static_cast<std::uintmax_t>(facts->size.value_or(0)),
                           facts->modified.value_or(core::Date::distantPast())});
    }
    if (errno != 0)
        return std::nullopt;
    return entries;
}

} // namespace

std::uintmax_t trimThumbnailFolder(const fs::path& folder, std::uintmax_t limitBytes)
{
    const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(folder.c_str()));
    if (!directory)
        return 0;
    auto entries = thumbnailDiskEntries(directory.get());
    if (!entries)
        return 0;
    std::stable_sort(entries->begin(), entries->end(),
                     [](const auto& a, const auto& b) { return a.modified < b.modified; });
    std::uintmax_t total = 0;
    for (const auto& entry : *entries)
        total += entry.sizeBytes;
    const int at = ::dirfd(directory.get());
    for (const auto& entry : *entries) {
        if (total <= limitBytes)
            break;
        if (::unlinkat(at, entry.name.c_str(), 0) == 0)
            total -= entry.sizeBytes;
    }
    return total;
}

} // namespace pipeline
