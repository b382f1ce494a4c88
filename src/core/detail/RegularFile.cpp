/*
 * Reads a whole file into memory, provided it is a regular one. The path is checked, opened and
 * checked again through the descriptor before its bytes are read in chunks. Each failed step
 * returns at once with a kind and a reason, and a small owner closes the descriptor.
 */
#include "core/detail/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace core::detail {
namespace {

using Kind = FileReadFailure::Kind;

std::unexpected<FileReadFailure> failure(Kind kind, std::string reason)
{
    return std::unexpected(FileReadFailure{kind, std::move(reason)});
}

std::unexpected<FileReadFailure> systemFailure(int error)
{
    // ENOTDIR means that something on the way to the file is not a folder, so nothing can exist at
    // that path.
    const Kind kind = (error == ENOENT || error == ENOTDIR) ? Kind::missing : Kind::failed;
    return failure(kind, std::strerror(error));
}

std::unexpected<FileReadFailure> notRegular(mode_t mode)
{
    return failure(Kind::notRegular, S_ISDIR(mode) ? "a folder, not a file" : "not a regular file");
}

/// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        // A failed open leaves a negative value here, which must not be closed.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

std::expected<std::string, FileReadFailure> readAll(int fd)
{
    std::string bytes;
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // Zero marks the end of the file, so an empty file gives an empty string, not a failure.
        if (got == 0)
            return bytes;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return systemFailure(errno);
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

} // namespace

std::expected<std::string, FileReadFailure> readRegularFile(const std::filesystem::path& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return systemFailure(errno);
    if (!S_ISREG(info.st_mode))
        return notRegular(info.st_mode);

    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return systemFailure(errno);
    // This asks about the opened file itself, which a later change to the path cannot alter.
    if (::fstat(fd.get(), &info) != 0)
        return systemFailure(errno);
    if (!S_ISREG(info.st_mode))
        return notRegular(info.st_mode);
    return readAll(fd.get());
}

} // namespace core::detail
