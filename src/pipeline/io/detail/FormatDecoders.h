#pragma once

#include "pipeline/io/ImageFileError.h"
#include "pipeline/io/ImageProbe.h"
#include "pipeline/io/StoredImage.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

// One probe and one decoder per container format. Each refuses sizes beyond the caps of
// ImageLimits.h before allocating, turns every library error into an ImageFileError and leaves
// the orientation to apply in StoredImage::orientation.
namespace pipeline::io::detail {

std::expected<ImageProbe, ImageFileError> probeJpeg(const std::filesystem::path& file);
std::expected<ImageProbe, ImageFileError> probePng(const std::filesystem::path& file);
std::expected<ImageProbe, ImageFileError> probeTiff(const std::filesystem::path& file);
std::expected<ImageProbe, ImageFileError> probeHeif(const std::filesystem::path& file);

enum class RawProbeKinds {
    any,         ///< every file LibRaw identifies as a RAW photo
    mosaicOrDng, ///< only DNGs and colour-filter mosaics: what a TIFF-shaped file must be to count
};

struct RawProbe {
    ImageProbe probe; ///< format Raw
    bool isDng = false;
};

/// The size of a RAW photo as LibRaw's header reading gives it (the developed area, with its
/// orientation), or nothing when LibRaw does not take the file for a RAW photo of `kinds`.
/// No pixel data is read or unpacked.
std::optional<RawProbe> probeRaw(const std::filesystem::path& file, RawProbeKinds kinds);

/// Decodes a JPEG held in memory. With minimumLongEdge > 0 the library's DCT scaling picks the
/// smallest size (down to 1/8) whose long edge is not below it. `what` names the file in errors.
std::expected<StoredImage, ImageFileError> decodeJpeg(std::span<const std::uint8_t> bytes, int minimumLongEdge,
                                                      const std::string& what);
/// The EXIF thumbnail of a JPEG file's bytes (a JPEG itself), empty when there is none.
std::span<const std::uint8_t> jpegExifThumbnail(std::span<const std::uint8_t> bytes);

std::expected<StoredImage, ImageFileError> decodePng(const std::filesystem::path& file);
std::expected<StoredImage, ImageFileError> decodeTiff(const std::filesystem::path& file);
/// Decodes the first image, or the second (IFD1) when `previewMinimumLongEdge` > 0 and that is a
/// reduced copy of the first at least that long with its shape; `usedPreview` says which.
/// `fullWidth` and `fullHeight` receive the first image's upright size either way.
/// `beforeImage` (may be empty) runs right before the first image's pixels are decoded.
std::expected<StoredImage, ImageFileError> decodeTiff(const std::filesystem::path& file, int previewMinimumLongEdge,
                                                      bool& usedPreview, int& fullWidth, int& fullHeight,
                                                      const std::function<void()>& beforeImage = {});

/// Decodes the primary image, or its embedded thumbnail when `thumbnailMinimumLongEdge` > 0 and a
/// thumbnail at least that long (with the image's aspect ratio) exists; `usedThumbnail` says which.
/// `fullWidth` and `fullHeight` receive the primary image's upright size either way.
/// `beforeImage` (may be empty) runs right before the primary image's pixels are decoded.
std::expected<StoredImage, ImageFileError> decodeHeif(const std::filesystem::path& file,
                                                      int thumbnailMinimumLongEdge, bool& usedThumbnail,
                                                      int& fullWidth, int& fullHeight,
                                                      const std::function<void()>& beforeImage = {});

/// Whether a thumbnail of width × height can stand for an image of the full size: same aspect
/// ratio within 2% (EXIF thumbnails are often 4:3 with black bars around a 3:2 photo).
bool thumbnailMatchesAspect(int width, int height, int fullWidth, int fullHeight);

} // namespace pipeline::io::detail
