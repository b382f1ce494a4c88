/*
 * Cleans raw metadata text and numbers; the functions that can reject a value return an empty
 * optional.
 */
#include "library/metadata/MetadataText.h"

#include <QString>

#include <cmath>

namespace library {

std::optional<std::string> metadataText(std::string_view bytes)
{
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    // QString's UTF-8 decoder replaces every invalid sequence with U+FFFD.
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text.toStdString();
}

std::optional<double> positiveNumber(double value)
{
    // NaN compares false with `<= 0`, so without the finite test it would pass as positive.
    if (!std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

std::optional<double> positiveRational(std::int64_t numerator, std::int64_t denominator)
{
    if (denominator == 0)
        return std::nullopt;
    // Dividing as doubles keeps the fraction: 1/250 gives 0.004, not 0. Two negatives give a
    // positive quotient, which is kept.
    return positiveNumber(static_cast<double>(numerator) / static_cast<double>(denominator));
}

std::optional<std::int64_t> intIfRepresentable(double value)
{
    // 2^63 is exact as a double; anything at or above it does not fit.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // Must come before the cast, which is undefined for values out of range. -2^63 itself fits,
    // hence the uneven bounds.
    if (!std::isfinite(value) || value < -kTwoTo63 || value >= kTwoTo63)
        return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(value));
}

double roundedToHundredths(double value) { return std::round(value * 100.0) / 100.0; }

} // namespace library
