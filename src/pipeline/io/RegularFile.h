#pragma once

#include "pipeline/io/ImageFileError.h"

#include <cstdio>
#include <expected>
#include <filesystem>
#include <memory>

namespace pipeline::io {

/// A file descriptor that closes itself; -1 holds nothing.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept
        : m_fd(other.release())
    {
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    /// Hands the descriptor over; this object then holds nothing.
    int release();

private:
    int m_fd = -1;
};

struct StreamCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using StreamPtr = std::unique_ptr<std::FILE, StreamCloser>;

// Photos come from drives anyone can write to: a FIFO, socket or device named like a photo must
// never block a reader (opening a FIFO waits for a writer, reading a device may never end) or
// touch hardware. Only regular files (after symbolic links) are read.

/// Whether `file` names a regular file now. For libraries that open files by path themselves;
/// errors: missing (Unreadable) or not a regular file (Unsupported).
std::expected<void, ImageFileError> checkRegularFile(const std::filesystem::path& file);

/// `file` opened for reading, only when it is a regular file. The kind is checked before opening
/// and again on the open descriptor (opened non-blocking), so a swap in between cannot block.
std::expected<FileDescriptor, ImageFileError> openRegularFile(const std::filesystem::path& file);

/// `openRegularFile` as a buffered stream.
std::expected<StreamPtr, ImageFileError> openRegularStream(const std::filesystem::path& file);

} // namespace pipeline::io
