#include "library/loading/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <memory>

namespace library {

namespace fs = std::filesystem;

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

} // namespace

std::optional<FolderListing> listFolder(const fs::path& folder, const FolderExpectation& expectation)
{
    const auto device = checkFolderAvailable(folder, expectation);
    if (!device)
        return std::nullopt;
    // One pass over the directory's entries (getdents underneath), each photo's facts asked of
    // the open folder by name: no path is walked again and no entry that is no photo is asked.
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    const std::unique_ptr<DIR, DirectoryCloser> directory(::fdopendir(descriptor));
    if (!directory) {
        ::close(descriptor);
        return std::nullopt;
    }
    FolderListing listing;
    listing.device = *device;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (entry == nullptr)
            break;
        if (entry->d_name[0] == '.') // hidden entries, the sidecar folder among them
            continue;
        const fs::path name(entry->d_name);
        if (!core::isPhotoFileName(name))
            continue;
        if (auto photo = core::Photo::fromDirectoryEntry(name, folder,
                                                         core::readEntryFactsAt(::dirfd(directory.get()), entry->d_name)))
            listing.photos.push_back(std::move(*photo));
    }
    if (errno != 0) // broke off half-way: a drive pulled out
        return std::nullopt;
    return listing;
}

} // namespace library
