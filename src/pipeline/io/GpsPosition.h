#pragma once

#include <exiv2/exiv2.hpp>

#include <optional>

namespace pipeline::io {

/// Unsigned degrees of a GPS position; the hemisphere references (N/S, E/W) are the caller's.
struct GpsDegrees {
    double latitude = 0;
    double longitude = 0;
};

/// A GPS coordinate in degrees from its degrees, minutes and seconds rationals (fewer elements
/// are allowed: "48/1" alone is 48°). Nothing when missing, not numeric or not finite (a part
/// over 0, as cameras without a fix write). Any thread.
std::optional<double> gpsDegrees(const Exiv2::ExifData& exif, const char* key);

/// The position an EXIF block's GPS fields hold: latitude and longitude both readable, within
/// 90° and 180°, and not both exactly 0 (what a receiver without a fix writes). Nothing
/// otherwise: a GPS block without a position says nowhere. Any thread.
std::optional<GpsDegrees> gpsPosition(const Exiv2::ExifData& exif);

} // namespace pipeline::io
