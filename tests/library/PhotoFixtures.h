#pragma once

#include <exiv2/exiv2.hpp>

#include <filesystem>
#include <functional>
#include <string>

namespace library_testing {

/// The bytes of a small grey baseline JPEG of `width` × `height` pixels, without metadata.
std::string plainJpeg(int width, int height);

/// Writes a JPEG of that size to `file` and stores the EXIF that `fill` sets on it.
void writeJpegWithExif(const std::filesystem::path& file, int width, int height,
                       const std::function<void(Exiv2::ExifData&)>& fill);

/// EXIF a camera would write: make, model, lens, date with offset, exposure numbers.
void fillCameraExif(Exiv2::ExifData& exif);

/// 2023-05-01 12:30:05 UTC: the capture time fillCameraExif writes (14:30:05 at +02:00).
inline constexpr double kMayFirstAtNoonThirtyUtc = 1682944205;

} // namespace library_testing
