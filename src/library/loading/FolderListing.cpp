#include "library/loading/FolderListing.h"

namespace library {

namespace fs = std::filesystem;

std::optional<FolderListing> listFolder(const fs::path& folder, const FolderExpectation& expectation)
{
    const auto device = checkFolderAvailable(folder, expectation);
    if (!device)
        return std::nullopt;
    FolderListing listing;
    listing.device = *device;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return std::nullopt;
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::path& entry = entries->path();
        if (entry.filename().string().starts_with('.'))
            continue;
        if (auto photo = core::Photo::fromDirectoryEntry(entry, folder))
            listing.photos.push_back(std::move(*photo));
    }
    if (error) // broke off half-way: a drive pulled out
        return std::nullopt;
    return listing;
}

} // namespace library
