/*
 * Checks whether a lens name can stand for the lens that a photo's Exif data describes. The name
 * is taken apart with regular expressions, the record is gathered from Canon's own settings first
 * and the standard tags second, and `agreesWith` sets the two results against each other. Missing,
 * unreadable or implausible values become empty optionals on the way, so the comparison skips them
 * instead of testing against a made-up number.
 */
#include "pipeline/io/LensRecord.h"

#include "pipeline/io/CaptureFallbacks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

namespace pipeline::io {

namespace {

// Beyond these no camera lens was involved: a misread value, not a lens.
constexpr double kLongestLens = 5000; // mm
constexpr double kWidestFNumber = 0.5;
constexpr double kNarrowestFNumber = 128;

/// Rounding in a name ("18-55mm" for 18.3–55.7) and in the record (whole millimetres).
double focalTolerance(double millimetres)
{
    // The half millimetre governs up to about 16.7 mm, the 3% beyond that: 18 mm allows 0.54 mm,
    // 200 mm allows 6 mm.
    return std::max(0.5, 0.03 * millimetres);
}

/// A third of a stop: the steps in which apertures are recorded and names round them.
const double kApertureTolerance = std::exp2(1.0 / 6);

std::optional<double> matchedNumber(const std::ssub_match& match)
{
    if (!match.matched)
        return std::nullopt;
    // The patterns let only plain decimal numbers through, but a long enough run of digits
    // overflows a double and makes stod throw; such a number counts as absent.
    try {
        return std::stod(match.str());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The pointer aims into `exif`, so it holds only while that container stays unchanged. An entry
// without values gives null too, so callers may read value 0 without checking the count.
const Exiv2::Exifdatum* lensDatum(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() || it->count() < 1 ? nullptr : &*it;
}

std::optional<FocalRange> soundRange(double shortest, double longest)
{
    // Comparisons with NaN are false, so without the finite tests a NaN would slip past the
    // others. Reversed ends are refused, not swapped.
    if (!std::isfinite(shortest) || !std::isfinite(longest) || shortest <= 0 || longest < shortest || longest > kLongestLens)
        return std::nullopt;
    return FocalRange{shortest, longest};
}

std::optional<double> soundFNumber(double fNumber)
{
    if (!std::isfinite(fNumber) || fNumber < kWidestFNumber || fNumber > kNarrowestFNumber)
        return std::nullopt;
    return fNumber;
}

/// Canon's camera settings begin with their own length in bytes; exiv2 reads some files' block
/// from the wrong place, and then every value in it is noise. A block without that value (a CRW
/// file's) cannot be checked and counts as placed.
bool canonSettingsPlaced(const Exiv2::ExifData& exif)
{
    const Exiv2::Exifdatum* length = lensDatum(exif, "Exif.CanonCs.0x0000");
    if (length == nullptr)
        return true;
    long values = 0;
    for (const Exiv2::Exifdatum& datum : exif) {
        if (datum.groupName() == "CanonCs")
            values += long(datum.count());
    }
    // The values take two bytes each and the sum includes the length entry itself: 46 values must
    // go with a stored length of 92.
    return length->toLong(0) == 2 * values;
}

std::optional<FocalRange> canonRange(const Exiv2::ExifData& exif)
{
    // Longest, shortest, focal units per millimetre (0 on early bodies, meaning 1).
    const Exiv2::Exifdatum* lens = lensDatum(exif, "Exif.CanonCs.Lens");
    if (lens == nullptr || lens->count() < 3 || lens->typeId() != Exiv2::unsignedShort)
        return std::nullopt;
    const double units = lens->toLong(2) > 0 ? double(lens->toLong(2)) : 1.0;
    // Stored 21300, 7100, 1000 becomes 7.1–21.3 mm; stored 200, 70, 0 becomes 70–200 mm.
    return soundRange(double(lens->toLong(1)) / units, double(lens->toLong(0)) / units);
}

std::optional<double> rationalAt(const Exiv2::Exifdatum& datum, long index)
{
    const Exiv2::Rational ratio = datum.toRational(index);
    // Exif marks an unknown lens specification as 0/0, which must end as absent and not as NaN.
    if (ratio.second == 0)
        return std::nullopt;
    return double(ratio.first) / double(ratio.second);
}

std::optional<FocalRange> specifiedRange(const Exiv2::ExifData& exif)
{
    const Exiv2::Exifdatum* specification = lensDatum(exif, "Exif.Photo.LensSpecification");
    if (specification == nullptr || specification->count() < 2)
        return std::nullopt;
    const auto shortest = rationalAt(*specification, 0);
    const auto longest = rationalAt(*specification, 1);
    return shortest && longest ? soundRange(*shortest, *longest) : std::nullopt;
}

std::optional<double> canonWidestAperture(const Exiv2::ExifData& exif)
{
    const Exiv2::Exifdatum* aperture = lensDatum(exif, "Exif.CanonCs.MaxAperture");
    if (aperture == nullptr || aperture->typeId() != Exiv2::unsignedShort)
        return std::nullopt;
    // The number is signed but stored as unsigned, so the casts bring negative values back: 65504
    // becomes -32.
    const auto raw = static_cast<std::int16_t>(static_cast<std::uint16_t>(aperture->toLong(0)));
    if (raw == 0)
        return std::nullopt; // not recorded
    return soundFNumber(std::exp2(canonApex(raw) / 2));
}

std::optional<double> standardWidestAperture(const Exiv2::ExifData& exif)
{
    const Exiv2::Exifdatum* aperture = lensDatum(exif, "Exif.Photo.MaxApertureValue");
    if (aperture == nullptr)
        return std::nullopt;
    const auto apex = rationalAt(*aperture, 0);
    // An APEX aperture is twice the base-2 logarithm of the f-number: 3 gives 2^1.5, about f/2.8.
    return apex ? soundFNumber(std::exp2(*apex / 2)) : std::nullopt;
}

std::optional<double> standardFocalLength(const Exiv2::ExifData& exif)
{
    const Exiv2::Exifdatum* focal = lensDatum(exif, "Exif.Photo.FocalLength");
    if (focal == nullptr)
        return std::nullopt;
    const auto value = rationalAt(*focal, 0);
    return value && *value > 0 && std::isfinite(*value) ? value : std::nullopt;
}

std::string millimetres(double value)
{
    char text[32];
    const double tenths = std::round(value * 10) / 10;
    // Testing the value already rounded to tenths keeps 34.96 from printing as "35.0"; it becomes
    // "35".
    if (tenths == std::round(tenths))
        std::snprintf(text, sizeof text, "%.0f", tenths);
    else
        std::snprintf(text, sizeof text, "%.1f", tenths);
    return text;
}

} // namespace

NamedLens parseLensName(std::string_view name)
{
    static const std::regex focal(R"((\d+(?:\.\d+)?)(?:\s*-\s*(\d+(?:\.\d+)?))?\s*mm)", std::regex::icase);
    static const std::regex aperture(R"([Ff]/?\s*(\d+(?:\.\d+)?)(?:\s*-\s*(\d+(?:\.\d+)?))?)");
    static const std::regex converter(R"(\+\s*(\d+(?:\.\d+)?)\s*x)", std::regex::icase);
    // The match results hold iterators into the searched string, so this copy has to live as long
    // as they are read.
    const std::string text(name);
    NamedLens lens;
    std::smatch found;
    if (!std::regex_search(text, found, focal))
        return lens;
    const auto shortest = matchedNumber(found[1]);
    const auto longest = found[2].matched ? matchedNumber(found[2]) : shortest;
    // The aperture is looked for only after the focal length. In the whole name, the "F 70-200" of
    // "EF 70-200mm" would match the aperture pattern first.
    const std::string rest = found.suffix().str();
    double factor = 1;
    if (std::smatch extender; std::regex_search(text, extender, converter)) {
        if (const auto multiplier = matchedNumber(extender[1]); multiplier && *multiplier >= 1)
            factor = *multiplier;
    }
    // A converter lengthens both ends before the range is checked, so the limit on focal length
    // applies to the combination.
    if (shortest && longest)
        lens.focal = soundRange(*shortest * factor, *longest * factor);
    if (std::smatch stops; std::regex_search(rest, stops, aperture)) {
        const auto wide = matchedNumber(stops[1]);
        const auto tele = stops[2].matched ? matchedNumber(stops[2]) : wide;
        // Both f-numbers are stored or neither is, and they are checked as written in the name,
        // before the converter's factor is applied.
        if (wide && tele && soundFNumber(*wide) && soundFNumber(*tele)) {
            lens.widestAtShortest = *wide * factor;
            lens.widestAtLongest = *tele * factor;
        }
    }
    return lens;
}

RecordedLens recordedLens(const Exiv2::ExifData& exif)
{
    RecordedLens record;
    record.focalLength = standardFocalLength(exif);
    if (!record.focalLength)
        record.focalLength = fallbackFocalLength(exif);
    // One misplaced block spoils all its values, so this single check decides for both the range
    // and the aperture; the standard tags then fill what is still empty.
    const bool canonPlaced = canonSettingsPlaced(exif);
    if (canonPlaced)
        record.range = canonRange(exif);
    if (!record.range)
        record.range = specifiedRange(exif);
    if (canonPlaced)
        record.widestAperture = canonWidestAperture(exif);
    if (!record.widestAperture)
        record.widestAperture = standardWidestAperture(exif);
    return record;
}

bool agreesWith(const NamedLens& name, const RecordedLens& record)
{
    if (!name.focal)
        return false;
    const FocalRange& named = *name.focal;
    // Each test below either rejects the name at once or confirms it. A record with nothing to
    // compare leaves this false, so the name is refused for lack of evidence.
    bool confirmed = false;
    if (record.focalLength) {
        const double focal = *record.focalLength;
        // A name of 18-55mm accepts shots from 17.46 to 56.65 mm.
        if (focal < named.shortest - focalTolerance(named.shortest) || focal > named.longest + focalTolerance(named.longest))
            return false;
        confirmed = true;
    }
    if (record.range) {
        if (std::abs(record.range->shortest - named.shortest) > focalTolerance(named.shortest)
            || std::abs(record.range->longest - named.longest) > focalTolerance(named.longest))
            return false;
        confirmed = true;
    }
    if (record.widestAperture && name.widestAtShortest && name.widestAtLongest) {
        // The recorded aperture belongs to the shot's focal length, which may lie anywhere in the
        // zoom, so the whole span between the two ends is allowed: f/3.5-5.6 accepts about f/3.1
        // to f/6.3.
        const double widest = std::min(*name.widestAtShortest, *name.widestAtLongest);
        const double narrowest = std::max(*name.widestAtShortest, *name.widestAtLongest);
        if (*record.widestAperture < widest / kApertureTolerance || *record.widestAperture > narrowest * kApertureTolerance)
            return false;
        confirmed = true;
    }
    return confirmed;
}

std::string focalRangeText(const FocalRange& range)
{
    const std::string shortest = millimetres(range.shortest);
    const std::string longest = millimetres(range.longest);
    // Comparing the rounded texts, not the numbers, prints 50.01–50.04 as "50 mm" instead of
    // "50–50 mm".
    if (shortest == longest)
        return shortest + " mm";
    return shortest + "\u2013" + longest + " mm";
}

} // namespace pipeline::io
