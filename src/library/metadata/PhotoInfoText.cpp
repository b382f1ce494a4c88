/*
 * Words and numbers for the photo information panel: file kinds, coordinates, EXIF codes, sizes
 * and dates as text. The functions keep no state and work from their arguments and constant
 * tables. The two EXIF code lookups share nameAt, and the two date styles share dateTimeText,
 * differing in the date format they hand it.
 */
#include "library/metadata/PhotoInfoText.h"

#include "library/grid/DateText.h"

#include <QDateTime>

#include <array>
#include <cmath>
#include <utility>

namespace library {

namespace {

// Both texts must be plain ASCII, since they are read as Latin-1, and the extension must be upper
// case to match.
struct Kind {
    const char* extension;
    const char* name;
};

// Upper-case extension to kind name. RAW extensions of the library missing here (ERF, MOS, MRW)
// show as the bare extension.
constexpr std::array<Kind, 26> kKinds{{
    {"ARW", "Sony RAW"},        {"SR2", "Sony RAW"},       {"SRF", "Sony RAW"},
    {"CR2", "Canon RAW"},       {"CR3", "Canon RAW"},      {"CRW", "Canon RAW"},
    {"NEF", "Nikon RAW"},       {"NRW", "Nikon RAW"},      {"RAF", "Fujifilm RAW"},
    {"RW2", "Panasonic RAW"},   {"ORF", "Olympus RAW"},    {"DNG", "Digital Negative"},
    {"PEF", "Pentax RAW"},      {"SRW", "Samsung RAW"},    {"IIQ", "Phase One RAW"},
    {"3FR", "Hasselblad RAW"},  {"FFF", "Hasselblad RAW"}, {"X3F", "Sigma RAW"},
    {"RWL", "Leica RAW"},       {"JPG", "JPEG"},           {"JPEG", "JPEG"},
    {"HEIC", "HEIF"},           {"HEIF", "HEIF"},          {"PNG", "PNG"},
    {"TIF", "TIFF"},            {"TIFF", "TIFF"},
}};

// The EXIF value is the index, so the order is fixed; the null at 0 keeps "Manual" at 1.
constexpr std::array<const char*, 9> kExposurePrograms{
    nullptr, "Manual", "Program", "Aperture priority", "Shutter priority",
    "Creative", "Action", "Portrait", "Landscape"};

constexpr std::array<const char*, 7> kMeteringModes{
    nullptr, "Average", "Center-weighted", "Spot", "Multi-spot", "Multi-segment", "Partial"};

template <std::size_t N>
std::optional<QString> nameAt(const std::array<const char*, N>& names, std::int64_t value)
{
    // cmp_greater_equal compares signed with unsigned by true value, so a negative would pass as
    // smaller than N and needs its own test. 255 against the 7 metering modes ends here.
    if (value < 0 || std::cmp_greater_equal(value, N) || names[static_cast<std::size_t>(value)] == nullptr)
        return std::nullopt;
    return QString::fromLatin1(names[static_cast<std::size_t>(value)]);
}

QString dateTimeText(core::Date date, const QString& dateFormat, const QLocale& locale, const QTimeZone& zone)
{
    // Rounding keeps floating-point error from showing the minute before: 119.9999999 s becomes
    // 120000 ms, where truncation would give 119999.
    const auto milliseconds = static_cast<qint64>(std::llround(date.secondsSince1970 * 1000.0));
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(milliseconds, zone);
    return locale.toString(moment, dateFormat + u' ' + shortTimeFormat(locale));
}

} // namespace

QString fileKindLabel(const std::filesystem::path& url)
{
    // The extension arrives with its dot, which has to go before the table lookup: ".cr3" becomes
    // "CR3".
    QString extension = QString::fromStdString(url.extension().string());
    if (extension.startsWith(u'.'))
        extension.remove(0, 1);
    extension = extension.toUpper();
    if (extension.isEmpty())
        return {};
    for (const Kind& kind : kKinds) {
        if (extension == QLatin1String(kind.extension))
            return QStringLiteral("%1 (%2)").arg(QLatin1String(kind.name), extension);
    }
    return extension;
}

QString coordinateText(double degrees, QChar positive, QChar negative)
{
    if (!std::isfinite(degrees))
        return {};
    // The parts are taken from the magnitude, so minutes and seconds never turn negative; the sign
    // only picks the letter at the end.
    const double magnitude = std::abs(degrees);
    const double whole = std::trunc(magnitude);
    const double fraction = magnitude - whole;
    const double minutes = std::trunc(fraction * 60);
    // For 48.8583 the fraction 0.8583 gives 51 whole minutes; the rest, 0.8583 - 0.85 = 0.0083
    // degrees, times 3600 is 29.88 and rounds to 30.
    const double seconds = std::round((fraction - minutes / 60) * 3600);
    return QStringLiteral("%1\u00B0 %2\u2032 %3\u2033 %4")
        .arg(static_cast<qint64>(whole))
        .arg(static_cast<qint64>(minutes))
        .arg(static_cast<qint64>(seconds))
        .arg(degrees >= 0 ? positive : negative);
}

std::optional<QString> exposureProgramName(std::int64_t value) { return nameAt(kExposurePrograms, value); }

std::optional<QString> meteringModeName(std::int64_t value) { return nameAt(kMeteringModes, value); }

QString byteCountText(std::int64_t bytes, const QLocale& locale)
{
    return locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString longDateTimeText(core::Date date, const QLocale& locale, const QTimeZone& zone)
{
    return dateTimeText(date, dateFormatWithoutWeekday(locale, false), locale, zone);
}

QString mediumDateTimeText(core::Date date, const QLocale& locale, const QTimeZone& zone)
{
    if (date == core::Date::distantPast())
        return QStringLiteral("Unknown");
    return dateTimeText(date, dateFormatWithoutWeekday(locale, true), locale, zone);
}

} // namespace library
