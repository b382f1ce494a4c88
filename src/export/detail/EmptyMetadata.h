#pragma once

#include <exiv2/exiv2.hpp>

namespace exporting::detail {

/// What an export leaves out because it says nothing: a metadata block with nothing in it is
/// left out rather than written empty, so a written file carries no empty field or block that a
/// reader would take for a fault. Pure; exiv2's exceptions pass to the caller.

/// A field that holds no value: nothing stored, text of only NULs and blanks, a comment (user
/// comment, GPS processing method or area) with no text after its character code, or numbers
/// that are all undefined (0/0, as a GPS receiver without a fix writes them).
bool isVoid(const Exiv2::Exifdatum& datum);

/// A dataset with no value: nothing stored, or text of only NULs and blanks.
bool isVoid(const Exiv2::Iptcdatum& datum);

/// Removes every void field, and of the GPS fields also those that say nothing by themselves: a
/// position of latitude and longitude 0 (a receiver without a fix) and a reference (hemisphere,
/// sea-level side, north) without its value. When the GPS block is then left with nothing but its
/// version, the whole block goes: it says nothing, and some readers require more of a GPS block
/// than the source held. A GPS block that holds anything more (a date and time, an altitude, a
/// direction, with or without a position) keeps every field it has.
void dropEmptyExif(Exiv2::ExifData& exif);

/// The source's IPTC records without void datasets; empty when none of the application record
/// holds anything besides its version (the envelope alone describes no photo).
Exiv2::IptcData meaningfulIptc(const Exiv2::IptcData& iptc);

} // namespace exporting::detail
