#include "export/detail/EmptyMetadata.h"

#include "pipeline/io/GpsPosition.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace exporting::detail {

namespace {

bool isBlank(std::uint8_t byte) { return byte == 0 || byte == ' '; }

std::vector<std::uint8_t> bytesOf(const Exiv2::Value& value)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(value.size()));
    if (!bytes.empty())
        value.copy(bytes.data(), Exiv2::littleEndian);
    return bytes;
}

bool onlyBlanks(const std::vector<std::uint8_t>& bytes, std::size_t from = 0)
{
    return bytes.size() <= from || std::all_of(bytes.begin() + long(from), bytes.end(), isBlank);
}

/// Fields whose value starts with an 8-byte character code ("ASCII\0\0\0") before the text.
bool isComment(const Exiv2::Exifdatum& datum)
{
    const std::string group = datum.groupName();
    if (group == "Photo")
        return datum.tag() == 0x9286; // UserComment
    return group == "GPSInfo" && (datum.tag() == 0x001b || datum.tag() == 0x001c); // ProcessingMethod, AreaInformation
}

/// GPS references (tag, the tag of the value it qualifies): a hemisphere, a sea-level side or a
/// north says nothing without the value it belongs to.
constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 10> kGpsReferences = {{
    {0x0001, 0x0002}, // latitude
    {0x0003, 0x0004}, // longitude
    {0x0005, 0x0006}, // altitude
    {0x000c, 0x000d}, // speed
    {0x000e, 0x000f}, // track
    {0x0010, 0x0011}, // image direction
    {0x0013, 0x0014}, // destination latitude
    {0x0015, 0x0016}, // destination longitude
    {0x0017, 0x0018}, // destination bearing
    {0x0019, 0x001a}, // destination distance
}};
constexpr std::uint16_t kGpsVersion = 0x0000;

bool isGps(const Exiv2::Exifdatum& datum) { return datum.groupName() == "GPSInfo"; }

bool holdsGpsTag(const Exiv2::ExifData& exif, std::uint16_t tag)
{
    return std::ranges::any_of(exif, [&](const Exiv2::Exifdatum& datum) { return isGps(datum) && datum.tag() == tag; });
}

void eraseGpsTags(Exiv2::ExifData& exif, const std::function<bool(std::uint16_t)>& erased)
{
    for (auto it = exif.begin(); it != exif.end();)
        it = isGps(*it) && erased(it->tag()) ? exif.erase(it) : std::next(it);
}

/// What a GPS receiver without a fix writes as its position: latitude and longitude both 0.
bool isPositionWithoutFix(const Exiv2::ExifData& exif)
{
    const auto latitude = pipeline::io::gpsDegrees(exif, "Exif.GPSInfo.GPSLatitude");
    const auto longitude = pipeline::io::gpsDegrees(exif, "Exif.GPSInfo.GPSLongitude");
    return latitude == 0.0 && longitude == 0.0;
}

bool allUndefinedRationals(const Exiv2::Value& value)
{
    for (long i = 0; i < value.count(); ++i) {
        if (value.toRational(i).second != 0)
            return false;
    }
    return true;
}

} // namespace

bool isVoid(const Exiv2::Exifdatum& datum)
{
    if (datum.count() == 0 || datum.size() == 0)
        return true;
    constexpr std::size_t kCharacterCodeBytes = 8;
    if (isComment(datum))
        return onlyBlanks(bytesOf(datum.value()), kCharacterCodeBytes);
    switch (datum.typeId()) {
    case Exiv2::asciiString: return onlyBlanks(bytesOf(datum.value()));
    case Exiv2::unsignedRational: case Exiv2::signedRational: return allUndefinedRationals(datum.value());
    default: return false;
    }
}

bool isVoid(const Exiv2::Iptcdatum& datum)
{
    if (datum.count() == 0 || datum.size() == 0)
        return true;
    return datum.typeId() == Exiv2::string && onlyBlanks(bytesOf(datum.value()));
}

void dropEmptyExif(Exiv2::ExifData& exif)
{
    for (auto it = exif.begin(); it != exif.end();)
        it = isVoid(*it) ? exif.erase(it) : std::next(it);
    if (isPositionWithoutFix(exif))
        eraseGpsTags(exif, [](std::uint16_t tag) { return tag >= 0x0001 && tag <= 0x0004; });
    for (const auto& pair : kGpsReferences) {
        // Not a structured binding: clang cannot capture one where OpenMP is on (the fuzz build).
        const std::uint16_t reference = pair.first;
        if (!holdsGpsTag(exif, pair.second))
            eraseGpsTags(exif, [reference](std::uint16_t tag) { return tag == reference; });
    }
    // Anything else the block holds (a time, an altitude, a direction…) is kept as it is.
    const bool saysSomething =
        std::ranges::any_of(exif, [](const Exiv2::Exifdatum& datum) { return isGps(datum) && datum.tag() != kGpsVersion; });
    if (!saysSomething)
        eraseGpsTags(exif, [](std::uint16_t) { return true; });
}

Exiv2::IptcData meaningfulIptc(const Exiv2::IptcData& iptc)
{
    Exiv2::IptcData kept;
    bool describesThePhoto = false;
    for (const Exiv2::Iptcdatum& datum : iptc) {
        if (isVoid(datum))
            continue;
        kept.add(datum);
        describesThePhoto = describesThePhoto
                            || (datum.record() == Exiv2::IptcDataSets::application2 && datum.tag() != Exiv2::IptcDataSets::RecordVersion);
    }
    return describesThePhoto ? kept : Exiv2::IptcData();
}

} // namespace exporting::detail
