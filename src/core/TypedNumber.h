#pragma once

#include <QStringView>

#include <optional>

namespace core {

/// Reads a number the user typed, the same way whatever the desktop's language: every space
/// (U+0020) is dropped, every comma is the decimal point, and what is left must be one whole
/// number as strtod reads it in the POSIX locale (sign, digits, fraction, exponent and strtod's
/// other forms), with nothing before or after it. Nothing for an empty text, leftovers, or an
/// infinite or not-a-number result. So "6,500" reads 6.5 and "4.000" reads 4. Callers trim the
/// ends and drop their unit letters first. Pure; any thread.
std::optional<double> readTypedNumber(QStringView text);

} // namespace core
