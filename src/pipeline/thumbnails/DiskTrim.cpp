#include "pipeline/thumbnails/DiskTrim.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace pipeline {

std::vector<ThumbnailDiskEntry> thumbnailDiskEntries(const std::vector<fs::path>& files)
{
    std::vector<ThumbnailDiskEntry> entries;
    entries.reserve(files.size());
    for (const auto& file : files) {
        std::error_code error;
        const auto status = fs::status(file, error);
        if (error || !fs::is_regular_file(status))
            continue;
        ThumbnailDiskEntry entry{file};
        if (const auto size = fs::file_size(file, error); !error)
            entry.sizeBytes = size;
        if (const auto modified = fs::last_write_time(file, error); !error)
            entry.modified = modified;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::uintmax_t trimThumbnailFolder(const fs::path& folder, std::uintmax_t limitBytes)
{
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    if (error)
        return 0;
    std::vector<fs::path> files;
    for (; listing != fs::directory_iterator(); listing.increment(error)) {
        if (listing->path().extension() == ".jpg")
            files.push_back(listing->path());
    }
    if (error)
        return 0;

    auto entries = thumbnailDiskEntries(files);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.modified < b.modified; });
    std::uintmax_t total = 0;
    for (const auto& entry : entries)
        total += entry.sizeBytes;
    for (const auto& entry : entries) {
        if (total <= limitBytes)
            break;
        if (fs::remove(entry.file, error) && !error)
            total -= entry.sizeBytes;
    }
    return total;
}

} // namespace pipeline
