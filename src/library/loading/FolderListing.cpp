#include "library/loading/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cerrno>
#include <memory>
#include <string>

namespace library {

namespace fs = std::filesystem;

namespace {

/// Enough entries that a task's statx calls outweigh handing the task out.
constexpr std::size_t kEntriesPerTask = 256;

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
    // The names first, in the listing's order; then each photo's facts and its `Photo`, on all
    // cores: at 50 000 photos one statx and a few path allocations per photo on one thread held
    // the first grid back by a quarter of a second and more.
    std::vector<std::string> names;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (entry == nullptr)
            break;
        if (entry->d_name[0] != '.') // hidden entries, the sidecar folder among them
            names.emplace_back(entry->d_name);
    }
    if (errno != 0) // broke off half-way: a drive pulled out
        return std::nullopt;

    const int at = ::dirfd(directory.get());
    std::vector<std::optional<core::Photo>> made(names.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, names.size(), kEntriesPerTask),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t i = range.begin(); i != range.end(); ++i) {
                              const fs::path name(std::move(names[i]));
                              // The extension first, so that entries that are no photos are not asked.
                              if (core::isPhotoFileName(name))
                                  made[i] = core::Photo::fromDirectoryEntry(name, folder,
                                                                            core::readEntryFactsAt(at, name.c_str()));
                          }
                      });
    FolderListing listing;
    listing.device = *device;
    listing.photos.reserve(made.size());
    for (std::optional<core::Photo>& photo : made) {
        if (photo)
            listing.photos.push_back(std::move(*photo));
    }
    return listing;
}

} // namespace library
