#pragma once

#include "pipeline/io/LensRecord.h"

#include <exiv2/exiv2.hpp>

#include <cstdint>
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

/// A lens name the maker notes hold (a bare lens number, "n/a" or "Unknown…" is no name), not
/// yet trimmed or checked for UTF-8: a name the camera wrote as text, or the name exiv2's table
/// gives the lens number, kept only when it agrees with the rest of the record (`agreesWith`):
/// one number stands for several lenses, and the table names only one of them.
std::optional<std::string> fallbackLensName(const Exiv2::ExifData& exif);

/// What the file says of a lens that no name holds for (`focalRangeText` writes it as "16–35 mm"):
/// the focal range recorded beside a lens number that names no lens that agrees, else the standard
/// LensSpecification's. Nothing when neither is recorded and sound. A maker note without a lens
/// number ("n/a": a built-in lens) gives no range of its own.
std::optional<FocalRange> fallbackLensRange(const Exiv2::ExifData& exif);

/// Canon's APEX encoding, of a signed 16-bit value: 1/32 steps, where the codes 0x0c and 0x14
/// stand for a third and two thirds of a step.
double canonApex(std::int16_t raw);

/// The conventional f-number of the APEX aperture value `apex` (see `fallbackFNumber`); off the
/// third and half stops, 2^(apex/2) to two significant digits.
double nominalFNumber(double apex);

/// Removes what exiv2 makes up when it reads a Canon CRW file: it turns the shot information
/// into Exif.Photo.FNumber and Exif.Photo.ExposureTime, reading the signed shutter value as
/// unsigned (a 5 s exposure comes out as 1 s or less) and keeping the exact APEX aperture. The
/// shot information itself stays, for the fallbacks to read. Other formats are left alone.
void dropSynthesizedCiffValues(Exiv2::Image& image);

} // namespace pipeline::io
