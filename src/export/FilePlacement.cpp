#include "export/FilePlacement.h"

#include "core/Uuid.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace exporting {

namespace {

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// The 8-4-4-4-12 form `core::Uuid` writes: upper-case hexadecimal digits and hyphens.
bool isUpperCaseUuid(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return text.size() == 36;
}

/// Whether a temporary file's writer holds it. `unknown` where the file system keeps no locks.
enum class WriterLock { held, taken, unknown };

// An open-file-description lock: tied to the open file, not the process, so a second open of
// the same file in this very process conflicts with it too, and it goes when the writer's last
// descriptor closes or the writer dies. A write lock while writing; a sweep asks for a read
// lock, which only a writer's lock refuses.
WriterLock lock(int descriptor, short type, int command)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET; // the whole file, whatever it grows to
    int result = 0;
    do
        result = ::fcntl(descriptor, command, &range);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return WriterLock::held;
    return errno == EAGAIN || errno == EACCES ? WriterLock::taken : WriterLock::unknown;
}

// Only a sweep looking at the new file can stand in the way, and only for a moment.
WriterLock lockWhileWriting(int descriptor) { return lock(descriptor, F_WRLCK, F_OFD_SETLKW); }

WriterLock tryLockAsSweep(int descriptor) { return lock(descriptor, F_RDLCK, F_OFD_SETLK); }

/// Whether `path` still names the file open as `descriptor`.
bool namesOpenFile(const std::filesystem::path& path, int descriptor)
{
    struct stat named {};
    struct stat open {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(descriptor, &open) == 0 && named.st_dev == open.st_dev
        && named.st_ino == open.st_ino;
}

/// Removes the temporary file at `path` when it is a plain file of ours that no writer holds
/// (or, where nothing can tell, one last modified before `cutoff`).
bool removeIfLeftOver(const std::filesystem::path& path, std::time_t cutoff)
{
    // Opened without following a link or waiting on a FIFO; read-only is enough for a read lock.
    const core::FileDescriptor descriptor(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat facts {};
    if (descriptor.get() < 0 || ::fstat(descriptor.get(), &facts) != 0 || !S_ISREG(facts.st_mode)
        || facts.st_uid != ::geteuid())
        return false;
    switch (tryLockAsSweep(descriptor.get())) {
    case WriterLock::taken: return false;
    case WriterLock::unknown:
        if (facts.st_mtime >= cutoff)
            return false;
        break;
    case WriterLock::held: break;
    }
    // Held, the file cannot be taken up by a writer again; the name must still be this file.
    return namesOpenFile(path, descriptor.get()) && ::unlink(path.c_str()) == 0;
}

} // namespace

std::filesystem::path tempFileFor(const std::filesystem::path& output, ExportFormat format)
{
    std::string name(kTempFilePrefix);
    name += core::Uuid::random().toString();
    name += '.';
    name += fileExtension(format);
    return output.parent_path() / name;
}

std::expected<core::FileDescriptor, std::error_code> createTempFile(const std::filesystem::path& path,
                                                                    const std::filesystem::path& replaced)
{
    // A sweep in another process may find the file between its creation and its lock, take it
    // for a dead writer's and remove it; the name is then made again, this time locked first.
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        core::FileDescriptor descriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (descriptor.get() < 0)
            return std::unexpected(lastError());
        const WriterLock lock = lockWhileWriting(descriptor.get());
        if (lock == WriterLock::held && !namesOpenFile(path, descriptor.get())) {
            if (attempt < kAttempts)
                continue;
            return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
        }
        struct stat existing {};
        if (!replaced.empty() && ::lstat(replaced.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
            && ::fchmod(descriptor.get(), existing.st_mode & 07777) != 0) {
            const std::error_code error = lastError();
            ::unlink(path.c_str());
            return std::unexpected(error);
        }
        return descriptor;
    }
}

std::expected<void, std::error_code> moveReplacing(const std::filesystem::path& temp,
                                                  const std::filesystem::path& output)
{
    if (::rename(temp.c_str(), output.c_str()) != 0)
        return std::unexpected(lastError());
    return {};
}

void removeTempFile(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

bool isTempFileName(std::string_view name)
{
    if (!name.starts_with(kTempFilePrefix))
        return false;
    name.remove_prefix(kTempFilePrefix.size());
    constexpr std::size_t kUuidLength = 36;
    if (name.size() < kUuidLength + 2 || name[kUuidLength] != '.')
        return false;
    if (!isUpperCaseUuid(name.substr(0, kUuidLength)))
        return false;
    const std::string_view extension = name.substr(kUuidLength + 1);
    return std::ranges::any_of(kAllFormats, [extension](ExportFormat format) { return fileExtension(format) == extension; });
}

int removeLeftoverTempFiles(const std::filesystem::path& folder, std::chrono::system_clock::time_point now)
{
    const std::time_t cutoff = std::chrono::system_clock::to_time_t(now - kStaleTempFileAge);
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    int removed = 0;
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::path& path = entries->path();
        if (isTempFileName(path.filename().string()) && removeIfLeftOver(path, cutoff))
            ++removed;
    }
    return removed;
}

} // namespace exporting
