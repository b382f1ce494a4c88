/*
 * Turns POSIX file calls into whole-file reads that report failures as values. Both read overloads
 * end in the bounded one, which opens the path through the kind checks and then loops over the
 * descriptor until end of file. The descriptor object owns the handle throughout, so every early
 * return closes it.
 */
#include "core/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

namespace core {
namespace {

using Kind = RegularFileFailure::Kind;

std::unexpected<RegularFileFailure> systemFailure(int error)
{
    // A dangling symbolic link also gives ENOENT and so counts as missing; the sidecar folder
    // listing skips that kind silently but reports failed ones.
    const Kind kind = (error == ENOENT || error == ENOTDIR) ? Kind::missing : Kind::failed;
    return std::unexpected(RegularFileFailure{kind, std::strerror(error)});
}

std::expected<void, RegularFileFailure> requireRegular(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    return std::unexpected(
        RegularFileFailure{Kind::notRegular, S_ISDIR(mode) ? "a folder, not a file" : "not a regular file"});
}

std::unexpected<RegularFileFailure> tooLarge(std::size_t maxBytes)
{
    return std::unexpected(RegularFileFailure{Kind::tooLarge, "larger than " + std::to_string(maxBytes) + " bytes"});
}

std::expected<std::string, RegularFileFailure> readAll(int fd, std::size_t maxBytes)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return systemFailure(errno);
    // The sign test comes first because a negative size would become huge in the unsigned cast. A
    // reported size of 0 is not trusted as empty; the loop below finds the real end.
    if (status.st_size > 0 && static_cast<std::uintmax_t>(status.st_size) > maxBytes)
        return tooLarge(maxBytes);
    std::string bytes;
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        // With a limit of 100000, a first read of 65536 bytes passes, and a second full one makes
        // 131072 and is refused here. Exactly 100000 bytes pass, as the next read returns 0.
        if (bytes.size() > maxBytes)
            return tooLarge(maxBytes);
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got == 0)
            return bytes;
        if (got < 0) {
            // A signal interrupted the read before any data arrived, so nothing is lost by trying
            // again.
            if (errno == EINTR)
                continue;
            return systemFailure(errno);
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

} // namespace

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    // Without this test, a self-move would close the descriptor and then keep its stale number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

int FileDescriptor::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

std::expected<void, RegularFileFailure> checkRegularFile(const std::filesystem::path& file)
{
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return systemFailure(errno);
    return requireRegular(status.st_mode);
}

std::expected<FileDescriptor, RegularFileFailure> openRegularFile(const std::filesystem::path& file)
{
    if (auto regular = checkRegularFile(file); !regular)
        return std::unexpected(regular.error());
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return systemFailure(errno);
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return systemFailure(errno);
    if (auto regular = requireRegular(status.st_mode); !regular)
        return std::unexpected(regular.error());
    // Reads of a regular file ignore the flag; cleared all the same, for libraries that check it.
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::expected<std::string, RegularFileFailure> readRegularFile(const std::filesystem::path& file)
{
    // No size can exceed this limit, so the bound never triggers.
    return readRegularFile(file, std::numeric_limits<std::size_t>::max());
}

std::expected<std::string, RegularFileFailure> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes)
{
    const auto fd = openRegularFile(file);
    if (!fd)
        return std::unexpected(fd.error());
    return readAll(fd->get(), maxBytes);
}

} // namespace core
