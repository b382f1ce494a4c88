#pragma once

#include <exiv2/exiv2.hpp>

#include <optional>
#include <string>

namespace pipeline::io {

/// Where a camera wrote its capture values when not in the standard EXIF tags (ExposureTime,
/// FNumber, ISOSpeedRatings, FocalLength, LensModel): in its maker notes, found through exiv2's
/// easy-access lookups and read as exiv2 interprets them; in Canon's shot information (all a CRW
/// file holds); or as the APEX values ShutterSpeedValue and ApertureValue.
///
/// Each function is meant for when the standard tag gave nothing: it never reads that tag, and
/// it looks keys up one by one, which costs more than the one pass a caller makes over the
/// standard tags. Every value is positive and finite, or nothing; a datum exiv2 cannot interpret
/// gives nothing, never an exception. Any thread.

/// Seconds.
std::optional<double> fallbackExposureTime(const Exiv2::ExifData& exif);

/// The f-number as the camera shows it: an APEX value on a third or half stop gives the
/// conventional number of that stop (APEX 7 is f/11, not 11.3; APEX 5 is f/5.6).
std::optional<double> fallbackFNumber(const Exiv2::ExifData& exif);

std::optional<double> fallbackIsoSpeed(const Exiv2::ExifData& exif);

/// Millimetres.
std::optional<double> fallbackFocalLength(const Exiv2::ExifData& exif);

/// A lens name the maker notes spell out (a bare lens number, "n/a" or "Unknown…" is no name),
/// not yet trimmed or checked for UTF-8.
std::optional<std::string> fallbackLensName(const Exiv2::ExifData& exif);

/// The conventional f-number of the APEX aperture value `apex` (see `fallbackFNumber`); off the
/// third and half stops, 2^(apex/2) to two significant digits.
double nominalFNumber(double apex);

/// Removes what exiv2 makes up when it reads a Canon CRW file: it turns the shot information
/// into Exif.Photo.FNumber and Exif.Photo.ExposureTime, reading the signed shutter value as
/// unsigned (a 5 s exposure comes out as 1 s or less) and keeping the exact APEX aperture. The
/// shot information itself stays, for the fallbacks to read. Other formats are left alone.
void dropSynthesizedCiffValues(Exiv2::Image& image);

} // namespace pipeline::io
