#pragma once

#include "core/Photo.h"
#include "core/PhotoMeta.h"

#include <QTimeZone>

#include <optional>

namespace library {

/// Reads what the library knows of a photo's capture from the file itself, without decoding
/// pixels. The pixel size comes from the header probe (RAW files at the RAW decoder's size, HEIF
/// files already upright) turned by the EXIF orientation; the capture fields come from EXIF
/// through exiv2, whose exceptions and log lines stay inside this reader.
///
/// A JPEG is read through one descriptor, only as far as its first scan (usually its first 64
/// KiB; see ImageHead.h), and its EXIF block is decoded from those bytes: on a cold disk that is
/// a small fraction of the file. Other formats go through `readPhotoMetaFromFile`.
///
/// Outside input is distrusted field by field (see MetadataText.h, ExifDate.h): a damaged field
/// is absent, the rest of the record stays. Nothing at all when the file is no image the probe
/// can measure. `mtime` and `size` are copied from `photo`; the schema version is the current one.
///
/// Thread safety: any thread; exiv2's process-wide set-up happens once on first use.
std::optional<core::PhotoMeta> readPhotoMeta(const core::Photo& photo,
                                             const QTimeZone& localZone = QTimeZone::systemTimeZone());

/// The same record for any format, read the general way: the header probe, then exiv2 opening
/// the file itself. For a JPEG it gives what `readPhotoMeta` gives, from more of the file.
std::optional<core::PhotoMeta> readPhotoMetaFromFile(const core::Photo& photo,
                                                     const QTimeZone& localZone = QTimeZone::systemTimeZone());

} // namespace library
