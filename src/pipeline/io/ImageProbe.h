#pragma once

#include "pipeline/io/ImageFileError.h"
#include "pipeline/io/ImageFormat.h"
#include "pipeline/io/JpegHeader.h"
#include "pipeline/io/Orientation.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace pipeline::io {

/// A photo's size and orientation read from its header alone: no pixel data is decoded.
struct ImageProbe {
    ImageFormat format = ImageFormat::Unknown;
    int storedWidth = 0;
    int storedHeight = 0;
    /// The orientation a decoder applies (1–8). HEIF files report 1 with their stored size
    /// already upright: libheif applies the container's rotation and mirroring itself, and
    /// their EXIF orientation, which repeats those transforms, is ignored.
    int orientation = 1;
    /// Bits per sample of the stored image (8 for JPEG, 16 for a 16-bit PNG or TIFF, the luma
    /// depth of HEIF); 0 where the header does not say (RAW).
    int bitDepth = 0;

    int width() const { return orientationSwapsAxes(orientation) ? storedHeight : storedWidth; }
    int height() const { return orientationSwapsAxes(orientation) ? storedWidth : storedHeight; }
};

/// Reads the header of a JPEG, PNG, TIFF, HEIF or RAW file. A RAW photo (format `Raw`) has the
/// size and orientation of the RAW decoder's development, read from LibRaw's header parsing; TIFF-
/// shaped RAW files are not measured by their first directory, which usually holds a small
/// preview. A TIFF-shaped file counts as RAW only when its extension names a RAW format: any
/// other is shown by the bitmap decoder, and measured as that decoder reads it. Errors: the file
/// cannot be read, it is none of those formats, or its header is damaged or ends before the
/// image size.
std::expected<ImageProbe, ImageFileError> probeImageFile(const std::filesystem::path& file);

/// The probe of a JPEG from its header walk (`readJpegHeader` over enough leading bytes): the
/// frame's size and the EXIF orientation. Error when the walk found no usable frame; `what` names
/// the file in it.
std::expected<ImageProbe, ImageFileError> probeJpegHeader(const JpegHeader& header, const std::string& what);

/// An oriented pixel size (width and height after the orientation is applied).
struct PixelSize {
    double width = 0;
    double height = 0;

    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

/// The oriented size of a probed image: (height, width) for the quarter-turn orientations.
PixelSize sourcePixelSize(const ImageProbe& probe);

/// The oriented pixel size of a file, or nothing when it cannot be probed; reads only the header.
std::optional<PixelSize> filePixelSize(const std::filesystem::path& file);

} // namespace pipeline::io
