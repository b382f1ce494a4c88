#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace core {

// Photos, sidecars and settings live on drives anyone can write to: a FIFO, socket or device named
// like a file must never block a reader (opening a FIFO waits for a writer, reading a device may
// never end) or touch hardware. Only regular files (after symbolic links) are opened: the kind is
// checked before opening (opening some devices has effects of its own), the file is opened without
// waiting, and the kind is checked again on the open descriptor in case the path was swapped.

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

/// Why a regular file could not be opened or read.
struct RegularFileFailure {
    enum class Kind {
        missing,    ///< nothing at the path (or a folder on the way is missing)
        notRegular, ///< a folder, FIFO, socket or device: never opened for reading
        failed,     ///< it exists but opening or reading it failed (permissions, I/O error)
        tooLarge,   ///< larger than the reader's bound: not read at all
    };
    Kind kind;
    std::string reason; ///< for the log: the system's text, or what was found instead of a file
};

/// Whether `file` names a regular file now. For libraries that open files by path themselves.
std::expected<void, RegularFileFailure> checkRegularFile(const std::filesystem::path& file);

/// `file` opened read-only, only when it is a regular file both before and after opening. The
/// descriptor is in blocking mode again, for libraries that check.
std::expected<FileDescriptor, RegularFileFailure> openRegularFile(const std::filesystem::path& file);

/// All bytes of the regular file at `file`.
std::expected<std::string, RegularFileFailure> readRegularFile(const std::filesystem::path& file);

/// All bytes of the regular file at `file`, refused as `tooLarge` when it holds more than
/// `maxBytes`: told from its size before anything is read, and again while reading (a file that
/// grows meanwhile), so that at most `maxBytes` and one buffer are ever held.
std::expected<std::string, RegularFileFailure> readRegularFile(const std::filesystem::path& file,
                                                               std::size_t maxBytes);

} // namespace core
