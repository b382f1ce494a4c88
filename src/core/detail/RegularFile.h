#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace core::detail {

/// Why the bytes of a file could not be read.
struct FileReadFailure {
    enum class Kind {
        missing,    ///< nothing at the path (or a folder on the way is missing)
        notRegular, ///< a folder, FIFO, socket or device: never opened for reading
        failed,     ///< it exists but opening or reading it failed (permissions, I/O error)
    };
    Kind kind;
    std::string reason; ///< for the log: the system's text, or what was found instead of a file
};

/// All bytes of the regular file at `file`, following symbolic links.
///
/// Reading never blocks on something that only looks like a file: the kind is checked before
/// opening (opening some devices has effects of its own), the file is opened without waiting
/// (a FIFO would wait for a writer), and the kind is checked again on the opened file in case
/// the path was swapped in between.
std::expected<std::string, FileReadFailure> readRegularFile(const std::filesystem::path& file);

} // namespace core::detail
