#pragma once

#include "core/RegularFile.h"
#include "pipeline/io/ImageFileError.h"

#include <cstdio>
#include <expected>
#include <filesystem>
#include <memory>

namespace pipeline::io {

// The image readers' face of core's regular-file opening (see core/RegularFile.h): the same
// checks, with failures as image-file errors: a missing or unopenable file is Unreadable, a
// folder, pipe, socket or device Unsupported.

struct StreamCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using StreamPtr = std::unique_ptr<std::FILE, StreamCloser>;

/// Whether `file` names a regular file now. For libraries that open files by path themselves.
std::expected<void, ImageFileError> checkRegularFile(const std::filesystem::path& file);

/// `file` opened for reading, only when it is a regular file.
std::expected<core::FileDescriptor, ImageFileError> openRegularFile(const std::filesystem::path& file);

/// `openRegularFile` as a buffered stream.
std::expected<StreamPtr, ImageFileError> openRegularStream(const std::filesystem::path& file);

} // namespace pipeline::io
