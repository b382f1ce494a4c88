#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace testing_support {

/// What exiftool (Debian: libimage-exiftool-perl), a reader apart from the one that wrote a file,
/// reads of `file`: every tag's numeric value by group and name ("GPS:GPSAltitude" → "1.6",
/// "ExifIFD:ExifImageWidth" → "600"), and its validation warnings, each under "Warning". Empty
/// when exiftool cannot be run.
std::multimap<std::string, std::string> exiftoolValues(const std::filesystem::path& file);

/// The first value of `key` in `values`; empty when there is none.
std::string valueOf(const std::multimap<std::string, std::string>& values, const std::string& key);

} // namespace testing_support
