#include "export/detail/EmptyMetadata.h"

#include "pipeline/io/GpsPosition.h"

#include <algorithm>
#include <cstdint>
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
    if (pipeline::io::gpsPosition(exif))
        return;
    for (auto it = exif.begin(); it != exif.end();)
        it = it->groupName() == "GPSInfo" ? exif.erase(it) : std::next(it);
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
