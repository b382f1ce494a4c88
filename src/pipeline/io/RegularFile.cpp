/*
 * Hands each request to core and passes its failures through one translator, so the same cause
 * gives the same error whether the caller wants a check, a descriptor or a stream; only wrapping
 * the descriptor as a stream can fail here by itself.
 */
#include "pipeline/io/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace pipeline::io {
namespace {

ImageFileError unreadable(const std::filesystem::path& file, const std::string& reason)
{
    return {ImageFileError::Kind::Unreadable, file.string() + ": cannot open: " + reason, reason};
}

ImageFileError imageFileError(const std::filesystem::path& file, const core::RegularFileFailure& failure)
{
    // Every other failure kind becomes Unreadable, and only there is the bare reason kept beside
    // the message.
    if (failure.kind == core::RegularFileFailure::Kind::notRegular)
        return {ImageFileError::Kind::Unsupported,
                file.string() + ": not a regular file (a folder, pipe, socket or device)"};
    return unreadable(file, failure.reason);
}

} // namespace

std::expected<void, ImageFileError> checkRegularFile(const std::filesystem::path& file)
{
    if (auto regular = core::checkRegularFile(file); !regular)
        return std::unexpected(imageFileError(file, regular.error()));
    return {};
}

std::expected<core::FileDescriptor, ImageFileError> openRegularFile(const std::filesystem::path& file)
{
    auto fd = core::openRegularFile(file);
    if (!fd)
        return std::unexpected(imageFileError(file, fd.error()));
    return std::move(*fd);
}

std::expected<StreamPtr, ImageFileError> openRegularStream(const std::filesystem::path& file)
{
    auto fd = core::openRegularFile(file);
    if (!fd)
        return std::unexpected(imageFileError(file, fd.error()));
    StreamPtr stream(::fdopen(fd->get(), "rb"));
    // fdopen takes the descriptor over only when it succeeds, so after a failure fd still owns it.
    if (!stream)
        return std::unexpected(unreadable(file, std::strerror(errno)));
    fd->release(); // the stream closes it now
    return stream;
}

} // namespace pipeline::io
