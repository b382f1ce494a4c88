#pragma once

#include "pipeline/raw/RawError.h"
#include "pipeline/raw/RawMosaic.h"

#include <expected>
#include <filesystem>
#include <memory>

namespace pipeline {

/// The mosaic of `file`, shared with every decoder that still holds the same file unchanged:
/// a photo session's display source, its refinement and its full-resolution load then read and
/// unpack the file once between them. The file counts as unchanged while its device, inode,
/// size and modification and change times are; a file replaced or rewritten since is opened
/// anew (a rewrite of the same size within one tick of the file system's clock goes unseen).
/// Anything but a regular file is opened as `RawMosaic::open` does, unshared.
///
/// Thread contract: any thread; the registry holds only weak references under a mutex, and the
/// open itself runs outside it (two threads opening one file at once may both unpack it).
std::expected<std::shared_ptr<const RawMosaic>, RawError> openSharedMosaic(const std::filesystem::path& file);

} // namespace pipeline
