#include "pipeline/io/CaptureFallbacks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pipeline::io {

namespace {

const Exiv2::Exifdatum* datumAt(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? nullptr : &*it;
}

/// What an easy-access lookup found, unless that is the standard tag the caller has read.
const Exiv2::Exifdatum* foundElsewhere(const Exiv2::ExifData& exif, Exiv2::ExifData::const_iterator found,
                                       std::string_view standardKey)
{
    if (found == exif.end() || found->key() == standardKey)
        return nullptr;
    return &*found;
}

std::optional<double> positive(double value)
{
    return std::isfinite(value) && value > 0 ? std::optional(value) : std::nullopt;
}

std::optional<double> parsedDecimal(std::string_view& text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end == text.data())
        return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

/// The number in exiv2's reading of a maker-note datum: "100", "100.0 mm", "F11", "1/203 s".
/// Anything else ("n/a", "(0)", "0 100") is no number.
std::optional<double> printedNumber(const Exiv2::Exifdatum& datum, const Exiv2::ExifData& exif)
{
    const std::string printed = datum.print(&exif);
    std::string_view text = printed;
    if (text.starts_with('F'))
        text.remove_prefix(1);
    for (const std::string_view unit : {" mm", " s"}) {
        if (text.ends_with(unit)) {
            text.remove_suffix(unit.size());
            break;
        }
    }
    auto value = parsedDecimal(text);
    if (value && text.starts_with('/')) {
        text.remove_prefix(1);
        const auto denominator = parsedDecimal(text);
        value = denominator && *denominator != 0 ? std::optional(*value / *denominator) : std::nullopt;
    }
    if (!value || !text.empty())
        return std::nullopt;
    return positive(*value);
}

/// A datum's first element as a signed 16-bit value: Canon stores signed shorts under an
/// unsigned type.
std::optional<std::int16_t> signedShort(const Exiv2::Exifdatum* datum)
{
    if (datum == nullptr || datum->count() < 1 || datum->typeId() != Exiv2::unsignedShort)
        return std::nullopt;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(datum->toLong(0)));
}

/// A signed APEX rational (ShutterSpeedValue, ApertureValue) of the standard tags.
std::optional<double> apexValue(const Exiv2::Exifdatum* datum)
{
    if (datum == nullptr || datum->count() < 1
        || (datum->typeId() != Exiv2::signedRational && datum->typeId() != Exiv2::unsignedRational))
        return std::nullopt;
    const Exiv2::Rational ratio = datum->toRational(0);
    if (ratio.second == 0)
        return std::nullopt;
    const double value = static_cast<double>(ratio.first) / static_cast<double>(ratio.second);
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

std::optional<double> exposureOfApex(std::optional<double> apex)
{
    // Beyond ±64 stops no camera was involved.
    if (!apex || std::abs(*apex) > 64)
        return std::nullopt;
    return positive(std::exp2(-*apex));
}

std::optional<double> fNumberOfApex(std::optional<double> apex)
{
    if (!apex || std::abs(*apex) > 64)
        return std::nullopt;
    return positive(nominalFNumber(*apex));
}

double twoSignificantDigits(double value)
{
    if (!(value > 0) || !std::isfinite(value))
        return value;
    const double scale = std::pow(10.0, 1 - std::floor(std::log10(value)));
    return std::round(value * scale) / scale;
}

/// Whether any datum lies in a maker note's groups, which exiv2 numbers after the maker note's own.
/// One pass over numbers: a lookup by key builds every datum's key text.
bool holdsMakerNotes(const Exiv2::ExifData& exif)
{
    static const int makerNote = Exiv2::ExifKey("Exif.MakerNote.Offset").ifdId();
    return std::ranges::any_of(exif, [](const Exiv2::Exifdatum& datum) { return datum.ifdId() > makerNote; });
}

bool isLensName(std::string_view text)
{
    const auto isLetter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    if (std::ranges::none_of(text, isLetter) || text == "n/a")
        return false;
    std::string lower(text.substr(0, 7));
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower != "unknown";
}

/// The one lens among the alternatives of a looked-up name ("A | B", "A or B") that agrees with
/// the record; nothing when none does, or more than one.
std::optional<std::string> agreeingLookup(const std::string& printed, const RecordedLens& record)
{
    std::vector<std::string> alternatives;
    std::string rest = printed;
    for (std::size_t cut = 0; (cut = std::min(rest.find(" | "), rest.find(" or "))) != std::string::npos;) {
        alternatives.push_back(rest.substr(0, cut));
        rest = rest.substr(cut + (rest.compare(cut, 3, " | ") == 0 ? 3 : 4));
    }
    alternatives.push_back(rest);
    std::optional<std::string> agreeing;
    for (const std::string& name : alternatives) {
        if (!isLensName(name) || !agreesWith(parseLensName(name), record))
            continue;
        if (agreeing)
            return std::nullopt;
        agreeing = name;
    }
    return agreeing;
}

/// `read()`, or nothing when exiv2 throws on a datum it cannot interpret.
template <typename Read>
auto guarded(Read&& read) -> decltype(read())
{
    try {
        return read();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

double canonApex(std::int16_t raw)
{
    const double sign = raw < 0 ? -1 : 1;
    const int magnitude = std::abs(static_cast<int>(raw));
    const int fraction = magnitude & 0x1f;
    const double step = fraction == 0x0c ? 32.0 / 3 : fraction == 0x14 ? 64.0 / 3 : fraction;
    return sign * ((magnitude - fraction) + step) / 32.0;
}

double nominalFNumber(double apex)
{
    // The marked stops of a lens's scale, by thirds and by halves of an APEX step from f/1.
    static constexpr std::array<double, 34> kThirds = {
        1.0, 1.1, 1.2, 1.4, 1.6, 1.8, 2.0, 2.2, 2.5, 2.8, 3.2, 3.5, 4.0, 4.5, 5.0, 5.6, 6.3,
        7.1, 8.0, 9.0, 10, 11, 13, 14, 16, 18, 20, 22, 25, 29, 32, 36, 40, 45};
    static constexpr std::array<double, 11> kOddHalves = {1.2, 1.7, 2.4, 3.3, 4.8, 6.7, 9.5, 13, 19, 27, 38};
    constexpr double kOnStop = 0.02;
    const double thirds = std::round(apex * 3);
    if (std::abs(apex - thirds / 3) < kOnStop && thirds >= 0 && thirds < double(kThirds.size()))
        return kThirds[static_cast<std::size_t>(thirds)];
    const double halves = std::round(apex * 2);
    if (std::abs(apex - halves / 2) < kOnStop && halves >= 0 && std::fmod(halves, 2) == 1
        && (halves - 1) / 2 < double(kOddHalves.size()))
        return kOddHalves[static_cast<std::size_t>((halves - 1) / 2)];
    return twoSignificantDigits(std::exp2(apex / 2));
}

std::optional<double> fallbackExposureTime(const Exiv2::ExifData& exif)
{
    return guarded([&]() -> std::optional<double> {
        if (const auto* found = foundElsewhere(exif, Exiv2::exposureTime(exif), "Exif.Photo.ExposureTime"))
            return printedNumber(*found, exif);
        // Canon's shot information: a bulb exposure in tenths of a second, else the shutter's APEX
        // value (0 means not recorded).
        if (const auto bulb = signedShort(datumAt(exif, "Exif.CanonSi.BulbDuration")); bulb && *bulb > 0)
            return *bulb / 10.0;
        if (const auto shutter = signedShort(datumAt(exif, "Exif.CanonSi.ShutterSpeedValue")); shutter && *shutter != 0)
            return exposureOfApex(canonApex(*shutter));
        return exposureOfApex(apexValue(datumAt(exif, "Exif.Photo.ShutterSpeedValue")));
    });
}

std::optional<double> fallbackFNumber(const Exiv2::ExifData& exif)
{
    return guarded([&]() -> std::optional<double> {
        if (const auto* found = foundElsewhere(exif, Exiv2::fNumber(exif), "Exif.Photo.FNumber"))
            return printedNumber(*found, exif);
        if (const auto aperture = signedShort(datumAt(exif, "Exif.CanonSi.ApertureValue")); aperture && *aperture != 0)
            return fNumberOfApex(canonApex(*aperture));
        return fNumberOfApex(apexValue(datumAt(exif, "Exif.Photo.ApertureValue")));
    });
}

std::optional<double> fallbackIsoSpeed(const Exiv2::ExifData& exif)
{
    return guarded([&]() -> std::optional<double> {
        const auto* found = foundElsewhere(exif, Exiv2::isoSpeed(exif), "Exif.Photo.ISOSpeedRatings");
        return found ? printedNumber(*found, exif) : std::nullopt;
    });
}

std::optional<double> fallbackFocalLength(const Exiv2::ExifData& exif)
{
    return guarded([&]() -> std::optional<double> {
        const auto* found = foundElsewhere(exif, Exiv2::focalLength(exif), "Exif.Photo.FocalLength");
        return found ? printedNumber(*found, exif) : std::nullopt;
    });
}

std::optional<std::string> fallbackLensName(const Exiv2::ExifData& exif)
{
    return guarded([&]() -> std::optional<std::string> {
        // Lens names other than the standard tag's are all in maker notes: most phones' photos
        // have none, and are spared a score of lookups each.
        if (!holdsMakerNotes(exif))
            return std::nullopt;
        // The model text Canon writes comes before exiv2's name for the lens number.
        if (const auto* model = datumAt(exif, "Exif.Canon.LensModel"); model && model->typeId() == Exiv2::asciiString) {
            const std::string text = model->toString();
            if (isLensName(text.c_str()))
                return text;
        }
        const auto* found = foundElsewhere(exif, Exiv2::lensName(exif), "Exif.Photo.LensModel");
        if (found == nullptr)
            return std::nullopt;
        const std::string printed = found->print(&exif);
        if (found->typeId() == Exiv2::asciiString)
            return isLensName(printed) ? std::optional(printed) : std::nullopt;
        return agreeingLookup(printed, recordedLens(exif));
    });
}

std::optional<FocalRange> fallbackLensRange(const Exiv2::ExifData& exif)
{
    return guarded([&]() -> std::optional<FocalRange> {
        if (fallbackLensName(exif))
            return std::nullopt;
        const RecordedLens record = recordedLens(exif);
        if (!record.range)
            return std::nullopt;
        if (datumAt(exif, "Exif.Photo.LensSpecification") == nullptr) {
            // The range is the maker note's: only for a lens it numbers.
            if (!holdsMakerNotes(exif))
                return std::nullopt;
            const auto* number = foundElsewhere(exif, Exiv2::lensName(exif), "Exif.Photo.LensModel");
            if (number == nullptr || number->typeId() == Exiv2::asciiString || number->print(&exif) == "n/a")
                return std::nullopt;
        }
        return record.range;
    });
}

void dropSynthesizedCiffValues(Exiv2::Image& image)
{
    if (image.imageType() != Exiv2::ImageType::crw)
        return;
    Exiv2::ExifData& exif = image.exifData();
    for (const char* key : {"Exif.Photo.FNumber", "Exif.Photo.ExposureTime"}) {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        if (it != exif.end())
            exif.erase(it);
    }
}

} // namespace pipeline::io
