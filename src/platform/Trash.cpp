#include "platform/Trash.h"

#include "platform/MountTable.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

namespace fs = std::filesystem;

constexpr int kMaxNumbered = 1000; ///< names tried before a full Trash is given up

std::string causeOf(int error) { return std::error_code(error, std::generic_category()).message(); }

/// Makes `folder` (its parent must exist) readable by its owner only, unless it is there
/// already; 0 when it is a folder now, else the error. A folder of a volume's Trash must not
/// be a symbolic link (anyone may have made it), the home Trash may.
int ensureFolder(const fs::path& folder, bool linkAllowed)
{
    if (::mkdir(folder.c_str(), 0700) == 0)
        return 0;
    if (errno != EEXIST)
        return errno;
    struct stat facts {};
    if ((linkAllowed ? ::stat(folder.c_str(), &facts) : ::lstat(folder.c_str(), &facts)) != 0)
        return errno;
    return S_ISDIR(facts.st_mode) ? 0 : ENOTDIR;
}

std::string deletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

std::string infoText(const fs::path& recorded)
{
    const QByteArray path = QUrl::toPercentEncoding(QByteArray::fromStdString(recorded.native()), "/");
    return "[Trash Info]\nPath=" + path.toStdString() + "\nDeletionDate=" + deletionDate() + "\n";
}

bool writeAll(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

/// The n-th name for `name` in a Trash: "photo.jpg", "photo.2.jpg", "photo.3.jpg", …
std::string numberedName(const fs::path& name, int n)
{
    if (n == 1)
        return name.native();
    return name.stem().native() + "." + std::to_string(n) + name.extension().native();
}

/// Renames without replacing; where the file system cannot refuse an existing name itself, the
/// name was checked free just before.
int renameKeeping(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

/// Moves `file` into the Trash folder `trash` (made already), recording `recorded` as its
/// original path: the record first, under a name of its own taken exclusively, then the file
/// by one rename. On failure nothing of the attempt is left behind.
std::expected<fs::path, int> trashInto(const fs::path& file, const fs::path& trash, const fs::path& recorded)
{
    for (const char* part : {"files", "info"}) {
        if (const int error = ensureFolder(trash / part, false))
            return std::unexpected(error);
    }
    const std::string text = infoText(recorded);
    for (int n = 1; n <= kMaxNumbered; ++n) {
        const std::string name = numberedName(file.filename(), n);
        const fs::path info = trash / "info" / (name + ".trashinfo");
        const fs::path target = trash / "files" / name;
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return std::unexpected(errno);
        struct stat taken {};
        if (::lstat(target.c_str(), &taken) == 0) { // a file without its record: the name is used
            ::close(fd);
            ::unlink(info.c_str());
            continue;
        }
        const bool recordWritten = writeAll(fd, text);
        const int writeError = errno;
        if (::close(fd) != 0 || !recordWritten) {
            ::unlink(info.c_str());
            return std::unexpected(recordWritten ? errno : writeError);
        }
        const int error = renameKeeping(file, target);
        if (error == 0)
            return target;
        ::unlink(info.c_str());
        if (error != EEXIST)
            return std::unexpected(error);
    }
    return std::unexpected(EEXIST);
}

/// The mount point of the file system that holds `path`: the longest mount point above it.
fs::path topDirectoryOf(const fs::path& path)
{
    fs::path best = "/";
    std::size_t bestDepth = 0;
    for (const MountEntry& entry : currentMountEntries()) {
        const auto depth = static_cast<std::size_t>(std::distance(entry.point.begin(), entry.point.end()));
        const auto [inPoint, inPath] = std::mismatch(entry.point.begin(), entry.point.end(), path.begin(), path.end());
        (void)inPath;
        const bool contains = inPoint == entry.point.end() || (inPoint->empty() && std::next(inPoint) == entry.point.end());
        if (contains && depth > bestDepth) {
            best = entry.point;
            bestDepth = depth;
        }
    }
    return best;
}

/// Prepares the home Trash: its parents and itself, owner-only; the reason it cannot be used.
std::optional<std::string> homeTrashProblem(const fs::path& homeTrash)
{
    std::error_code error;
    fs::create_directories(homeTrash.parent_path(), error);
    const int made = error ? error.value() : ensureFolder(homeTrash, true);
    if (made == 0)
        return std::nullopt;
    return "The Trash folder “" + homeTrash.native() + "” can't be used: " + causeOf(made) + ".";
}

} // namespace

std::filesystem::path homeTrashFolder()
{
    return fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()) / "Trash";
}

std::expected<fs::path, std::string> moveToTrash(const fs::path& file, const fs::path& homeTrash)
{
    struct stat facts {};
    if (::lstat(file.c_str(), &facts) != 0)
        return std::unexpected(errno == ENOENT ? std::string("The file doesn't exist.") : causeOf(errno));
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::absolute(file, error).parent_path(), error);
    const fs::path absolute = folder / file.filename();

    // The home Trash takes files of its own file system; a rename refuses any other (EXDEV).
    std::string reason;
    const auto homeProblem = homeTrashProblem(homeTrash);
    if (!homeProblem) {
        auto moved = trashInto(absolute, homeTrash, absolute);
        if (moved)
            return *moved;
        if (moved.error() != EXDEV)
            return std::unexpected(causeOf(moved.error()));
        reason = causeOf(moved.error());
    } else {
        reason = *homeProblem;
    }

    const fs::path top = topDirectoryOf(folder);
    if (homeProblem && top == topDirectoryOf(fs::weakly_canonical(homeTrash, error)))
        return std::unexpected(reason); // the home Trash was the only place for it
    const std::string uid = std::to_string(::getuid());
    std::vector<fs::path> volumeTrashes;
    // An administrator's shared Trash counts only as a real, sticky folder (anyone can write there).
    struct stat shared {};
    if (::lstat((top / ".Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX))
        volumeTrashes.push_back(top / ".Trash" / uid);
    volumeTrashes.push_back(top / (".Trash-" + uid));
    const fs::path recorded = absolute.lexically_relative(top);
    for (const fs::path& trash : volumeTrashes) {
        if (const int made = ensureFolder(trash, false)) {
            reason = causeOf(made);
            continue;
        }
        auto moved = trashInto(absolute, trash, recorded);
        if (moved)
            return *moved;
        reason = causeOf(moved.error());
    }
    return std::unexpected(reason);
}

bool canRemoveAtOnce(const std::filesystem::path& file)
{
    struct stat entry {};
    if (::lstat(file.c_str(), &entry) != 0)
        return false;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    struct stat folderFacts {};
    if (::stat(folder.c_str(), &folderFacts) != 0)
        return false;
    // Write access is refused on a read-only mount for everyone, root included; the mount flag
    // is asked too, as some network file systems leave that to the server.
    struct statvfs volume {};
    if (::statvfs(folder.c_str(), &volume) != 0 || (volume.f_flag & ST_RDONLY) != 0)
        return false;
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    const uid_t user = ::geteuid();
    const bool sticky = (folderFacts.st_mode & S_ISVTX) != 0;
    return !sticky || user == 0 || entry.st_uid == user || folderFacts.st_uid == user;
}

} // namespace platform
