#pragma once

#include "core/Photo.h"
#include "library/metadata/PhotoInfo.h"
#include "pipeline/io/ImageProbe.h"

#include <QLocale>
#include <QTimeZone>

#include <exiv2/exiv2.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace library {

/// Everything `PhotoInfo::load` reads of a file's first image, in one read: the EXIF fields
/// (TIFF, Exif and GPS groups), the lens name of the XMP "aux" schema, the upright pixel size,
/// the embedded colour profile's name and the stored bit depth. Each part is empty when unread.
struct ImageProperties {
    Exiv2::ExifData exif;
    std::optional<std::string> auxLensModel;
    std::optional<pipeline::io::PixelSize> pixelSize;
    std::optional<std::string> profileName;
    std::optional<int> depth;
};

/// Reads `file`'s properties; a file that cannot be opened or parsed gives empty parts, never an
/// exception. Decodes no pixels. Any thread.
ImageProperties readImageProperties(const std::filesystem::path& file);

/// The panel's record from `properties` and the file fields of `photo`, with numbers and dates
/// written for `locale` and dates shown in `zone`. Pure.
PhotoInfo photoInfoFrom(const core::Photo& photo, const ImageProperties& properties, const QLocale& locale,
                        const QTimeZone& zone);

/// A number of one EXIF entry: its value when it holds a single number, else its first element
/// when it holds several; nothing when the entry is missing, holds no number (text, undefined
/// bytes), or the value is not finite (a rational over 0).
std::optional<double> finiteMetadataNumber(const Exiv2::ExifData& exif, const Exiv2::ExifKey& key);

/// A text of one EXIF entry: only an ASCII entry counts; cut at its first NUL, decoded as UTF-8
/// and trimmed of white space, line breaks and control characters at both ends. Nothing when no
/// text remains.
std::optional<std::string> cleanMetadataString(const Exiv2::ExifData& exif, const Exiv2::ExifKey& key);

} // namespace library
