#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace library {

/// A text field of a photo's metadata as the library keeps it: decoded as UTF-8 with every
/// invalid sequence replaced (U+FFFD), cut at the first NUL (fixed-size EXIF fields are padded
/// with them, and what follows is often garbage), trimmed of white space and line breaks at both
/// ends. Nothing when no text remains.
std::optional<std::string> metadataText(std::string_view bytes);

/// A number that means something only when positive (aperture, exposure time, focal length,
/// ISO): kept when finite and above 0, else nothing.
std::optional<double> positiveNumber(double value);

/// A rational as stored in EXIF: nothing for a zero denominator, else the quotient when it is
/// positive and finite.
std::optional<double> positiveRational(std::int64_t numerator, std::int64_t denominator);

/// `value` truncated toward zero when finite and within the range of a 64-bit integer.
std::optional<std::int64_t> intIfRepresentable(double value);

/// `value` rounded to two decimals, halves away from zero.
double roundedToHundredths(double value);

} // namespace library
