/*
 * Reads a file's leading bytes or its whole content into a vector. Both entry points open the
 * stream, take the size from that open stream and hand over to readPrefix; a failure at any step
 * is passed up as an ImageFileError. The size is a snapshot, so the bytes returned may be fewer if
 * the file shrinks meanwhile.
 */
#include "pipeline/io/FileBytes.h"

#include "pipeline/io/RegularFile.h"

#include <sys/stat.h>

#include <cstdio>

namespace pipeline::io {
namespace {

ImageFileError readFailure(const std::filesystem::path& file, const char* what)
{
    return {ImageFileError::Kind::Unreadable, file.string() + ": " + what};
}

std::expected<std::uintmax_t, ImageFileError> sizeOf(std::FILE* stream, const std::filesystem::path& file)
{
    struct stat status {};
    // Asking the open descriptor, not the path, gives the size of the very file being read, even
    // if the path is replaced in between.
    if (::fstat(::fileno(stream), &status) != 0)
        return std::unexpected(readFailure(file, "cannot read its size"));
    return static_cast<std::uintmax_t>(status.st_size);
}

// Never allocates more than the file holds: probes ask for generous prefixes of small files.
std::expected<std::vector<std::uint8_t>, ImageFileError> readPrefix(std::FILE* stream, std::uintmax_t size,
                                                                    std::size_t maxBytes,
                                                                    const std::filesystem::path& file)
{
    if (size < maxBytes)
        maxBytes = static_cast<std::size_t>(size);
    std::vector<std::uint8_t> bytes(maxBytes);
    const std::size_t got = std::fread(bytes.data(), 1, maxBytes, stream);
    // A short read is an error only when the stream says so; a plain end of file keeps what was
    // read, and the resize below drops the unfilled tail.
    if (got < maxBytes && std::ferror(stream))
        return std::unexpected(readFailure(file, "read error"));
    bytes.resize(got);
    return bytes;
}

} // namespace

std::expected<std::vector<std::uint8_t>, ImageFileError> readFilePrefix(
    const std::filesystem::path& file, std::size_t maxBytes)
{
    const auto stream = openRegularStream(file);
    if (!stream)
        return std::unexpected(stream.error());
    const auto size = sizeOf(stream->get(), file);
    if (!size)
        return std::unexpected(size.error());
    return readPrefix(stream->get(), *size, maxBytes, file);
}

std::expected<std::vector<std::uint8_t>, ImageFileError> readWholeFile(const std::filesystem::path& file)
{
    const auto stream = openRegularStream(file);
    if (!stream)
        return std::unexpected(stream.error());
    const auto size = sizeOf(stream->get(), file);
    if (!size)
        return std::unexpected(size.error());
    // The cap is checked before readPrefix allocates; a file of exactly kMaxFileBytes still
    // passes.
    if (*size > kMaxFileBytes)
        return std::unexpected(ImageFileError{ImageFileError::Kind::TooLarge,
            file.string() + ": file of " + std::to_string(*size) + " bytes is above the read cap"});
    return readPrefix(stream->get(), *size, static_cast<std::size_t>(*size), file);
}

} // namespace pipeline::io
