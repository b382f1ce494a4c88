#pragma once

#include <exiv2/exiv2.hpp>

#include <filesystem>
#include <memory>

namespace exporting::detail {

/// Opens `file` with exiv2 and reads its metadata; nothing when the file cannot be read or parsed.
/// Every exiv2 exception is caught and logged here. Readers of HEIF files are enabled, XMP is
/// initialised for concurrent use, and exiv2's own warnings go to our log instead of stderr.
std::unique_ptr<Exiv2::Image> openMetadata(const std::filesystem::path& file);

} // namespace exporting::detail
