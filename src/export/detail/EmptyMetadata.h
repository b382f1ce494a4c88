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

/// Removes every void field and, unless the GPS fields that remain hold a position, every GPS
/// field: a GPS block that says nowhere (only its version, or a time without a place) says
/// nothing, and some readers require more of a GPS block than the source held.
void dropEmptyExif(Exiv2::ExifData& exif);

/// The source's IPTC records without void datasets; empty when none of the application record
/// holds anything besides its version (the envelope alone describes no photo).
Exiv2::IptcData meaningfulIptc(const Exiv2::IptcData& iptc);

} // namespace exporting::detail
