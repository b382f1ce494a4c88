/*
 * Tries three ways of moving a file, from the strictest to the most widely supported: a no-replace
 * rename, a hard link, then an exclusive placeholder. The next way is tried only when the error
 * says the file system lacks the current one; other errors, such as a taken name, go straight back
 * to the caller.
 */
#include "core/MoveWithoutReplacing.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace core {

namespace {

// Must run before another call can overwrite errno.
std::error_code lastError()
{
    return {errno, std::generic_category()};
}

bool isUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

std::expected<void, std::error_code> linkThenUnlink(const std::filesystem::path& temp,
                                                   const std::filesystem::path& output)
{
    if (::link(temp.c_str(), output.c_str()) != 0)
        return std::unexpected(lastError());
    ::unlink(temp.c_str());
    return {};
}

// For file systems without hard links: an exclusive create claims the name, and the rename then
// only ever replaces our own empty placeholder.
std::expected<void, std::error_code> claimThenRename(const std::filesystem::path& temp,
                                                    const std::filesystem::path& output)
{
    const int placeholder = ::open(output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (placeholder < 0)
        return std::unexpected(lastError());
    ::close(placeholder);
    if (::rename(temp.c_str(), output.c_str()) != 0) {
        // Saved first, since the unlink that removes the placeholder may change errno.
        const std::error_code error = lastError();
        ::unlink(output.c_str());
        return std::unexpected(error);
    }
    return {};
}

} // namespace

std::expected<void, std::error_code> moveWithoutReplacing(const std::filesystem::path& temp,
                                                         const std::filesystem::path& output)
{
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, output.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    if (!isUnsupported(errno))
        return std::unexpected(lastError());
    auto linked = linkThenUnlink(temp, output);
    // link() reports EPERM where the file system has no hard links, so here it also leads to the
    // fallback.
    if (linked || !(linked.error().value() == EPERM || isUnsupported(linked.error().value())))
        return linked;
    return claimThenRename(temp, output);
}

} // namespace core
