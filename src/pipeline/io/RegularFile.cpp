#include "pipeline/io/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace pipeline::io {
namespace {

ImageFileError unreadable(const std::filesystem::path& file, int error)
{
    return {ImageFileError::Kind::Unreadable, file.string() + ": cannot open: " + std::strerror(error)};
}

ImageFileError notRegular(const std::filesystem::path& file)
{
    return {ImageFileError::Kind::Unsupported,
            file.string() + ": not a regular file (a folder, pipe, socket or device)"};
}

} // namespace

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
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

std::expected<void, ImageFileError> checkRegularFile(const std::filesystem::path& file)
{
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return std::unexpected(unreadable(file, errno));
    if (!S_ISREG(status.st_mode))
        return std::unexpected(notRegular(file));
    return {};
}

std::expected<FileDescriptor, ImageFileError> openRegularFile(const std::filesystem::path& file)
{
    // Checked first so that a device is never opened at all (opening some has side effects).
    if (auto regular = checkRegularFile(file); !regular)
        return std::unexpected(regular.error());
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return std::unexpected(unreadable(file, errno));
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::unexpected(notRegular(file));
    // Reads of a regular file ignore the flag; cleared all the same, for libraries that check it.
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::expected<StreamPtr, ImageFileError> openRegularStream(const std::filesystem::path& file)
{
    auto fd = openRegularFile(file);
    if (!fd)
        return std::unexpected(fd.error());
    StreamPtr stream(::fdopen(fd->get(), "rb"));
    if (!stream)
        return std::unexpected(unreadable(file, errno));
    fd->release(); // the stream closes it now
    return stream;
}

} // namespace pipeline::io
