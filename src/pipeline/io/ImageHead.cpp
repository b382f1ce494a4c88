/*
 * Reads just enough of a file to know its format and, for a JPEG, to walk its header. One block is
 * read and sniffed; any other format returns at once. For a JPEG, the marker walk and further
 * reads then take turns: the walk says how many bytes it lacks, the buffer grows, and the walk
 * starts again from the first byte.
 */
#include "pipeline/io/ImageHead.h"

#include "pipeline/io/FileBytes.h"
#include "pipeline/io/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pipeline::io {

namespace {

// Call this before anything else can overwrite errno, which supplies the system's words.
ImageFileError unreadable(const std::filesystem::path& file, const char* what)
{
    const std::string system = std::strerror(errno);
    return {ImageFileError::Kind::Unreadable, file.string() + ": " + what + ": " + system, system};
}

/// Appends bytes from offset `bytes.size()` until it holds `size` bytes or the file ends.
bool readUpTo(int fd, std::vector<std::uint8_t>& bytes, std::size_t size)
{
    std::size_t have = bytes.size();
    // The vector grows first so that pread can write straight into it; each exit trims it to the
    // bytes really read, so zero filling never passes for file data. `size` must not be below the
    // current length.
    bytes.resize(size);
    while (have < size) {
        const ssize_t got = ::pread(fd, bytes.data() + have, size - have, static_cast<off_t>(have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            bytes.resize(have);
            return false;
        }
        // The end of the file is a success with fewer bytes; callers compare lengths to notice it.
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    bytes.resize(have);
    return true;
}

} // namespace

std::expected<ImageHead, ImageFileError> readImageHead(const std::filesystem::path& file)
{
    const auto fd = openRegularFile(file);
    if (!fd)
        return std::unexpected(fd.error());
    struct stat status {};
    if (::fstat(fd->get(), &status) != 0)
        return std::unexpected(unreadable(file, "cannot read its size"));
    const auto fileSize = static_cast<std::uintmax_t>(status.st_size);
    ::posix_fadvise(fd->get(), 0, 0, POSIX_FADV_RANDOM); // a hint: failure changes nothing

    ImageHead head;
    if (!readUpTo(fd->get(), head.bytes, static_cast<std::size_t>(std::min<std::uintmax_t>(fileSize, kImageHeadBytes))))
        return std::unexpected(unreadable(file, "read error"));
    head.format = sniffImageFormat(head.bytes);
    if (head.format != ImageFormat::Jpeg)
        return head;

    head.jpeg = readJpegHeader(head.bytes);
    const std::uintmax_t limit = std::min(fileSize, kMaxFileBytes);
    // Doubling keeps the number of reads small for headers with many long segments.
    while (!head.jpeg.reachedScan && head.jpeg.bytesWanted > head.bytes.size() && head.bytes.size() < limit) {
        const std::size_t before = head.bytes.size();
        // With 65536 bytes held and 70000 wanted, this asks for 131072, or for the limit if that
        // is lower.
        const auto wanted = std::max<std::uintmax_t>(head.jpeg.bytesWanted, 2 * std::uintmax_t(before));
        if (!readUpTo(fd->get(), head.bytes, static_cast<std::size_t>(std::min(wanted, limit))))
            return std::unexpected(unreadable(file, "read error"));
        if (head.bytes.size() == before) // the file is shorter than it said
            break;
        // Growing the vector may move its storage, so the walk is repeated to make the spans in
        // `jpeg` point into the current buffer.
        head.jpeg = readJpegHeader(head.bytes);
    }
    return head;
}

} // namespace pipeline::io
