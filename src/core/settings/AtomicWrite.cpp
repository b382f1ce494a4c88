#include "core/settings/AtomicWrite.h"

#include "core/MoveWithoutReplacing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace core {
namespace {

// mkostemp replaces these six characters with letters and digits.
constexpr std::string_view kTemplateSuffix = "XXXXXX";

AtomicWriteError failure(std::string_view step, const std::filesystem::path& path, int error)
{
    const std::string cause = std::strerror(error);
    return {std::string(step) + " " + path.string() + ": " + cause, cause};
}

/// Writes all of `bytes` to `fd`, retrying short writes and interruptions.
bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

/// The process's file-creation mask, read without changing it (umask() itself would have to set
/// it, racing with other threads creating files).
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:"))
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

/// The permissions the new file gets: those of the file it replaces, else what an ordinary
/// create would give. mkostemp alone would make every file readable by its owner only.
mode_t permissionsFor(const std::filesystem::path& file)
{
    struct stat existing {};
    if (::stat(file.c_str(), &existing) == 0)
        return existing.st_mode & 07777;
    return 0666 & ~currentUmask();
}

/// Makes the rename itself durable; a failure here does not undo a finished replacement.
void syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

std::filesystem::path folderOf(const std::filesystem::path& file)
{
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

/// Writes `bytes` to a synced temporary file beside `file`, with the permissions `file` would get;
/// gives the temporary's path.
std::expected<std::string, AtomicWriteError> writeTemporaryBeside(const std::filesystem::path& file,
                                                                  std::string_view bytes)
{
    const std::filesystem::path folder = folderOf(file);
    // A leading dot keeps half-written files out of sight of anyone listing the folder.
    std::string temporary = (folder / ("." + file.filename().string() + "." + std::string(kTemplateSuffix))).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(failure("cannot create a temporary file beside", file, errno));

    const bool written = ::fchmod(fd, permissionsFor(file)) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        return std::unexpected(failure("cannot write", temporary, written ? errno : writeError));
    }
    return temporary;
}

} // namespace

std::expected<void, AtomicWriteError> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes)
{
    auto temporary = writeTemporaryBeside(file, bytes);
    if (!temporary)
        return std::unexpected(temporary.error());
    if (::rename(temporary->c_str(), file.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary->c_str());
        return std::unexpected(failure("cannot replace", file, renameError));
    }
    syncFolder(folderOf(file));
    return {};
}

std::expected<void, AtomicWriteError> createFileAtomically(const std::filesystem::path& file, std::string_view bytes)
{
    auto temporary = writeTemporaryBeside(file, bytes);
    if (!temporary)
        return std::unexpected(temporary.error());
    if (const auto moved = moveWithoutReplacing(*temporary, file); !moved) {
        ::unlink(temporary->c_str());
        AtomicWriteError error = failure("cannot create", file, moved.error().value());
        error.exists = moved.error() == std::errc::file_exists;
        return std::unexpected(std::move(error));
    }
    syncFolder(folderOf(file));
    return {};
}

bool isAtomicWriteTemporary(std::string_view name, std::optional<std::string_view> target)
{
    const std::size_t suffix = 1 + kTemplateSuffix.size();
    if (name.size() < 1 + 1 + suffix || name.front() != '.' || name[name.size() - suffix] != '.')
        return false;
    const auto random = name.substr(name.size() - kTemplateSuffix.size());
    if (!std::all_of(random.begin(), random.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        return false;
    return !target || name.substr(1, name.size() - 1 - suffix) == *target;
}

bool removeIfStaleTemporary(const std::filesystem::path& file, std::optional<std::string_view> target,
                            std::chrono::seconds age)
{
    namespace fs = std::filesystem;
    if (!isAtomicWriteTemporary(file.filename().native(), target))
        return false;
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(file, error)) || error)
        return false;
    const auto changed = fs::last_write_time(file, error);
    if (error || changed > fs::file_time_type::clock::now() - age)
        return false;
    return fs::remove(file, error);
}

int removeStaleTemporaries(const std::filesystem::path& folder, std::optional<std::string_view> target,
                           std::chrono::seconds age)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    int removed = 0;
    for (; !error && listing != fs::directory_iterator(); listing.increment(error))
        removed += removeIfStaleTemporary(listing->path(), target, age) ? 1 : 0;
    return removed;
}

} // namespace core
