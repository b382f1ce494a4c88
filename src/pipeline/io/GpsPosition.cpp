/*
 * Turns the GPS fields of an EXIF block into decimal degrees. gpsPosition asks gpsDegrees for each
 * coordinate, which sums up to three elements that finiteNumberAt converts; one unusable element
 * discards the coordinate, and one unusable coordinate discards the position.
 */
#include "pipeline/io/GpsPosition.h"

#include <algorithm>
#include <cmath>

namespace pipeline::io {

namespace {

/// Element `index` of a numeric value; rationals are divided in double precision, so 0/0 and
/// n/0 come out not finite. Text and undefined bytes are no number.
std::optional<double> finiteNumberAt(const Exiv2::Value& value, long index)
{
    double number = 0;
    switch (value.typeId()) {
    case Exiv2::unsignedRational: case Exiv2::signedRational: {
        const Exiv2::Rational ratio = value.toRational(index);
        number = static_cast<double>(ratio.first) / static_cast<double>(ratio.second);
        break;
    }
    case Exiv2::unsignedByte: case Exiv2::unsignedShort: case Exiv2::unsignedLong:
    case Exiv2::signedByte: case Exiv2::signedShort: case Exiv2::signedLong:
        number = static_cast<double>(value.toLong(index));
        break;
    case Exiv2::tiffFloat: case Exiv2::tiffDouble:
        number = static_cast<double>(value.toFloat(index));
        break;
    default:
        return std::nullopt;
    }
    return std::isfinite(number) ? std::optional(number) : std::nullopt;
}

} // namespace

std::optional<double> gpsDegrees(const Exiv2::ExifData& exif, const char* key)
{
    const auto datum = exif.findKey(Exiv2::ExifKey(key));
    if (datum == exif.end() || datum->count() < 1)
        return std::nullopt;
    double degrees = 0;
    double unit = 1;
    // The divisor grows 1, 60, 3600 with the index: 48/1, 51/1, 30/1 gives 48 + 51/60 + 30/3600,
    // about 48.8583. Elements past the third are ignored.
    for (long index = 0; index < std::min<long>(datum->count(), 3); ++index, unit *= 60) {
        const auto part = finiteNumberAt(datum->value(), index);
        if (!part)
            return std::nullopt;
        degrees += *part / unit;
    }
    return std::isfinite(degrees) ? std::optional(degrees) : std::nullopt;
}

std::optional<GpsDegrees> gpsPosition(const Exiv2::ExifData& exif)
{
    const auto latitude = gpsDegrees(exif, "Exif.GPSInfo.GPSLatitude");
    const auto longitude = gpsDegrees(exif, "Exif.GPSInfo.GPSLongitude");
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
        return std::nullopt;
    // Only the exact pair is refused: a point on the equator or on the prime meridian has one zero
    // and stays valid.
    if (*latitude == 0 && *longitude == 0)
        return std::nullopt;
    return GpsDegrees{*latitude, *longitude};
}

} // namespace pipeline::io
