#pragma once

#include "export/ExportFormat.h"

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace export_test {

/// What a written file says about itself, read back with the format's own library.
struct FileFacts {
    int width = 0;
    int height = 0;
    int bitsPerChannel = 0;
    int channels = 0;
    std::vector<std::uint8_t> iccProfile;
    std::vector<std::uint8_t> exif; ///< TIFF-structured EXIF block, when the file has one
    std::string xmp;                ///< the XMP packet, when the file has one (HEIF only)
};

std::optional<FileFacts> readJpeg(const std::filesystem::path& file);
std::optional<FileFacts> readPng(const std::filesystem::path& file);
std::optional<FileFacts> readTiff(const std::filesystem::path& file);
/// The primary image of a HEIF file.
std::optional<FileFacts> readHeic(const std::filesystem::path& file);
/// The one of the four above that reads `format`.
std::optional<FileFacts> readWritten(const std::filesystem::path& file, exporting::ExportFormat format);

/// The pixels of a HEIF file's primary image as 8-bit RGB, decoded by libheif; null when it
/// cannot be decoded.
QImage heicPixels(const std::filesystem::path& file);

/// The types of a PNG file's chunks in file order ("IHDR", "iCCP", …); empty when it is no PNG.
std::vector<std::string> pngChunkTypes(const std::filesystem::path& file);

/// The description text of an ICC profile, empty when it cannot be read.
std::string profileDescription(const std::vector<std::uint8_t>& profile);

/// The names in `folder`, sorted.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);

} // namespace export_test
