#pragma once

#include <exiv2/exiv2.hpp>

namespace library {

/// The datum stored under `key`, or null when `exif` has none.
inline const Exiv2::Exifdatum* findDatum(const Exiv2::ExifData& exif, const Exiv2::ExifKey& key)
{
    const auto it = exif.findKey(key);
    return it == exif.end() ? nullptr : &*it;
}

} // namespace library
