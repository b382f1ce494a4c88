/*
 * Finds a mosaic that some caller still holds by a key of path and `stat` data, and opens the file
 * only when there is none. Control runs from `stat` to a search under the lock, an open with the
 * lock released, and a store under the lock again.
 */
#include "pipeline/raw/SharedMosaics.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

namespace pipeline {
namespace {

/// What identifies one version of a file: rewriting it in place changes its times, replacing
/// it changes its inode.
struct FileVersion {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;

    auto tied() const { return std::tie(path, device, inode, size, modified, changed); }
    bool operator<(const FileVersion& other) const { return tied() < other.tied(); }
};

std::int64_t nanoseconds(const timespec& t)
{
    // The cast comes before the product so that it is computed in 64 bits: 2 s and 5 ns give
    // 2,000,000,005.
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::optional<FileVersion> versionOf(const std::filesystem::path& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileVersion{file.lexically_normal().string(), info.st_dev, info.st_ino, info.st_size,
                       nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

struct Registry {
    std::mutex mutex;
    std::map<FileVersion, std::weak_ptr<const RawMosaic>> mosaics;
};

Registry& registry()
{
    static Registry shared;
    return shared;
}

} // namespace

std::expected<std::shared_ptr<const RawMosaic>, RawError> openSharedMosaic(const std::filesystem::path& file)
{
    // Taken before the open: if the file is replaced in between, the new contents are stored under
    // the old version, which later calls no longer look up.
    const auto version = versionOf(file);
    if (!version)
        return RawMosaic::open(file);
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        if (const auto found = r.mosaics.find(*version); found != r.mosaics.end()) {
            // Null once the last holder has let go; the call then goes on to open the file again.
            if (auto mosaic = found->second.lock())
                return mosaic;
        }
    }
    auto opened = RawMosaic::open(file);
    if (!opened)
        return opened;
    std::lock_guard lock(r.mutex);
    // Sweeping at each store keeps versions nobody holds from piling up.
    std::erase_if(r.mosaics, [](const auto& entry) { return entry.second.expired(); });
    r.mosaics[*version] = *opened;
    return opened;
}

} // namespace pipeline
