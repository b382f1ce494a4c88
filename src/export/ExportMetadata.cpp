#include "export/ExportMetadata.h"

#include "export/detail/ExportLog.h"
#include "pipeline/io/CaptureFallbacks.h"
#include "pipeline/io/Exiv2Setup.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace exporting {

namespace {

// Fields of the main image's TIFF directory that describe the photo rather than its encoding.
constexpr std::array<std::string_view, 12> kTiffFields = {
    "Make", "Model", "Software", "DateTime", "Artist", "Copyright", "ImageDescription", "HostComputer",
    "DocumentName", "XResolution", "YResolution", "ResolutionUnit"};

bool isCopied(const Exiv2::Exifdatum& datum)
{
    const std::string group = datum.groupName();
    if (group == "Image")
        return std::ranges::find(kTiffFields, datum.tagName()) != kTiffFields.end();
    if (group == "Photo")
        return datum.tagName() != "MakerNote" && datum.tagName() != "InteroperabilityTag";
    return group == "GPSInfo";
}

std::vector<std::uint8_t> encodeExif(const Exiv2::ExifData& exif)
{
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return blob;
}

void setOrientationNormal(Exiv2::ExifData& exif)
{
    exif["Exif.Image.Orientation"] = std::uint16_t(1);
}

void setPixelDimensions(Exiv2::ExifData& exif, int width, int height)
{
    exif["Exif.Photo.PixelXDimension"] = std::uint32_t(width);
    exif["Exif.Photo.PixelYDimension"] = std::uint32_t(height);
}

bool holdsPositive(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() < 1)
        return false;
    const float value = it->toFloat(0);
    return std::isfinite(value) && value > 0;
}

Exiv2::URational exposureRational(double seconds)
{
    // As a camera writes it: 1/n below a quarter second, tenths above.
    if (seconds < 0.25)
        return {1, static_cast<std::uint32_t>(std::clamp(std::round(1 / seconds), 1.0, 4e9))};
    return {static_cast<std::uint32_t>(std::clamp(std::round(seconds * 10), 1.0, 4e9)), 10};
}

Exiv2::URational decimalRational(double value, std::uint32_t denominator)
{
    return {static_cast<std::uint32_t>(std::clamp(std::round(value * denominator), 1.0, 4e9)), denominator};
}

/// The capture values the copied standard tags lack, where the source holds them elsewhere (its
/// maker notes, which are not copied, or APEX values): an export carries the same values the
/// library shows for the source, and none that the source does not hold.
void addCaptureValues(Exiv2::ExifData& copied, const Exiv2::ExifData& source)
{
    using namespace pipeline::io;
    if (!holdsPositive(copied, "Exif.Photo.ExposureTime")) {
        if (const auto seconds = fallbackExposureTime(source))
            copied["Exif.Photo.ExposureTime"] = exposureRational(*seconds);
    }
    if (!holdsPositive(copied, "Exif.Photo.FNumber")) {
        if (const auto fNumber = fallbackFNumber(source))
            copied["Exif.Photo.FNumber"] = decimalRational(*fNumber, 10);
    }
    if (!holdsPositive(copied, "Exif.Photo.ISOSpeedRatings")) {
        if (const auto iso = fallbackIsoSpeed(source); iso && *iso < 65536)
            copied["Exif.Photo.ISOSpeedRatings"] = static_cast<std::uint16_t>(*iso);
    }
    if (!holdsPositive(copied, "Exif.Photo.FocalLength")) {
        if (const auto focal = fallbackFocalLength(source))
            copied["Exif.Photo.FocalLength"] = decimalRational(*focal, 100);
    }
    if (copied.findKey(Exiv2::ExifKey("Exif.Photo.LensModel")) == copied.end()) {
        if (const auto lens = fallbackLensName(source))
            copied["Exif.Photo.LensModel"] = lens->c_str();
    }
}

std::vector<std::uint8_t> encodeIptc(const Exiv2::IptcData& iptc)
{
    const Exiv2::DataBuf block = Exiv2::IptcParser::encode(iptc);
    return {block.pData_, block.pData_ + block.size_};
}

// exiv2's standard mapping of IPTC datasets to their XMP properties.
std::string xmpMirroring(const Exiv2::IptcData& iptc)
{
    Exiv2::XmpData xmp;
    Exiv2::copyIptcToXmp(iptc, xmp);
    std::string packet;
    if (xmp.empty() || Exiv2::XmpParser::encode(packet, xmp, Exiv2::XmpParser::omitPacketWrapper) != 0)
        return {};
    return packet;
}

} // namespace

ExportMetadata orientationOnlyMetadata()
{
    try {
        Exiv2::ExifData exif;
        setOrientationNormal(exif);
        return {encodeExif(exif), {}, {}};
    } catch (const std::exception& error) {
        qCWarning(lcExport, "orientation block not encoded: %s", error.what());
        return {};
    }
}

ExportMetadata exportMetadata(const std::filesystem::path& source, int width, int height, OutputSpace space)
{
    const auto image = pipeline::io::openExiv2Metadata(source);
    if (!image)
        return orientationOnlyMetadata();
    try {
        Exiv2::ExifData copied;
        bool hasExifFields = false;
        for (const Exiv2::Exifdatum& datum : image->exifData()) {
            if (!isCopied(datum))
                continue;
            copied.add(datum);
            hasExifFields = hasExifFields || datum.groupName() == "Photo";
        }
        setOrientationNormal(copied);
        if (hasExifFields) {
            addCaptureValues(copied, image->exifData());
            setPixelDimensions(copied, width, height);
            // The source's own value describes the source, not the written pixels.
            copied["Exif.Photo.ColorSpace"] = std::uint16_t(space == OutputSpace::displayP3 ? 0xFFFF : 1);
        }
        ExportMetadata metadata{encodeExif(copied), {}, {}};
        if (!image->iptcData().empty()) {
            metadata.iptc = encodeIptc(image->iptcData());
            metadata.xmp = xmpMirroring(image->iptcData());
        }
        return metadata;
    } catch (const std::exception& error) {
        qCInfo(lcExport, "%s: metadata not copied: %s", source.c_str(), error.what());
        return orientationOnlyMetadata();
    }
}

} // namespace exporting
