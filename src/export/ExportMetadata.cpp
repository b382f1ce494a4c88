/*
 * Builds the EXIF, IPTC and XMP blocks of an exported image from the metadata of its source. EXIF
 * fields are filtered into a fresh set and cleared of empty ones, then corrected for the written
 * pixels, completed for the target format and encoded. The order matters, because later steps look
 * at which fields the earlier ones left or added. IPTC is filtered and encoded on its own, then
 * mirrored as XMP. A source that cannot be opened, or an exception on the way, leads to a small
 * block built without the source.
 */
#include "export/ExportMetadata.h"

#include "export/detail/EmptyMetadata.h"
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

// An allow-list by group: whatever is not named here stays behind, including the thumbnail's
// directory. In the main image's directory single tags are chosen, since others there, such as
// strip offsets, hold true only for the source file.
bool isCopied(const Exiv2::Exifdatum& datum)
{
    const std::string group = datum.groupName();
    if (group == "Image")
        return std::ranges::find(kTiffFields, datum.tagName()) != kTiffFields.end();
    // The interoperability tag points to a directory of its own, whose group is not copied, so the
    // pointer would lead nowhere.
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

// exiv2's operator[] adds a missing key and overwrites a present one. The integer's width selects
// the stored type, so the casts here and in the other setters matter: 16 bits make a short, 32
// bits a long.
void setOrientationNormal(Exiv2::ExifData& exif)
{
    exif["Exif.Image.Orientation"] = std::uint16_t(1);
}

void setPixelDimensions(Exiv2::ExifData& exif, int width, int height)
{
    exif["Exif.Photo.PixelXDimension"] = std::uint32_t(width);
    exif["Exif.Photo.PixelYDimension"] = std::uint32_t(height);
}

// A field that is present but zero, negative or not finite counts as missing, so addCaptureValues
// may replace it.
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
    // 0.004 s becomes 1/250 above, and 2.5 s becomes 25/10 here. The clamps keep the computed part
    // at 1 or more and within 32 bits, so a tiny exposure never yields a zero or a wrapped value.
    return {static_cast<std::uint32_t>(std::clamp(std::round(seconds * 10), 1.0, 4e9)), 10};
}

Exiv2::URational decimalRational(double value, std::uint32_t denominator)
{
    // An aperture of 2.8 over 10 is stored as 28/10, a focal length of 35 over 100 as 3500/100.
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
        // The tag is written with 16 bits, so a speed of 65536 or more is left out instead of
        // wrapping round to a wrong one.
        if (const auto iso = fallbackIsoSpeed(source); iso && *iso < 65536)
            copied["Exif.Photo.ISOSpeedRatings"] = static_cast<std::uint16_t>(*iso);
    }
    if (!holdsPositive(copied, "Exif.Photo.FocalLength")) {
        if (const auto focal = fallbackFocalLength(source))
            copied["Exif.Photo.FocalLength"] = decimalRational(*focal, 100);
    }
    // A name has no positive value to test, so presence alone decides. The range is tried only
    // when the source yields no name either.
    if (copied.findKey(Exiv2::ExifKey("Exif.Photo.LensModel")) == copied.end()) {
        if (const auto lens = fallbackLensName(source)) {
            copied["Exif.Photo.LensModel"] = lens->c_str();
        } else if (copied.findKey(Exiv2::ExifKey("Exif.Photo.LensSpecification")) == copied.end()) {
            // A lens known only by its range: its specification, the apertures unknown (0/0).
            if (const auto range = fallbackLensRange(source)) {
                Exiv2::URationalValue specification;
                specification.value_ = {decimalRational(range->shortest, 100), decimalRational(range->longest, 100),
                                        {0, 0}, {0, 0}};
                copied.add(Exiv2::ExifKey("Exif.Photo.LensSpecification"), &specification);
            }
        }
    }
}

bool holds(const Exiv2::ExifData& exif, const char* key)
{
    return exif.findKey(Exiv2::ExifKey(key)) != exif.end();
}

void erase(Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it != exif.end())
        exif.erase(it);
}

// The old entry is erased first because add does not look for duplicates and the key would then
// appear twice. The type is passed explicitly, as four bytes alone do not tell undefined data from
// unsigned bytes.
void setBytes(Exiv2::ExifData& exif, const char* key, std::array<Exiv2::byte, 4> bytes, Exiv2::TypeId type)
{
    erase(exif, key);
    const Exiv2::DataValue value(bytes.data(), long(bytes.size()), Exiv2::invalidByteOrder, type);
    exif.add(Exiv2::ExifKey(key), &value);
}

/// The EXIF version (as 220 for "0220") that first defined an EXIF-directory field; 0 for the
/// fields of every version.
int versionDefining(std::uint16_t tag)
{
    if (tag == 0xa005)
        return 210;
    if (tag == 0x9214 || (tag >= 0xa401 && tag <= 0xa40c) || tag == 0xa420)
        return 220;
    if (tag == 0xa500)
        return 221;
    // The lens name that addCaptureValues may write is tag 0xa434, so it raises the needed version
    // to 230.
    if ((tag >= 0x8830 && tag <= 0x8835) || (tag >= 0xa430 && tag <= 0xa435))
        return 230;
    if ((tag >= 0x9010 && tag <= 0x9012) || (tag >= 0x9400 && tag <= 0x9405))
        return 231;
    if (tag >= 0xa460 && tag <= 0xa462)
        return 232;
    return 0;
}

/// The version the block declares, or 0 when it declares none that reads as four digits.
int declaredVersion(const Exiv2::ExifData& exif)
{
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.Photo.ExifVersion"));
    if (it == exif.end() || it->count() != 4)
        return 0;
    int version = 0;
    for (long i = 0; i < 4; ++i) {
        // The version is stored as ASCII digits: "0230" runs through 0, 2, 23 and ends at 230. Any
        // other character makes the whole version count as undeclared.
        const long digit = it->toLong(i) - '0';
        if (digit < 0 || digit > 9)
            return 0;
        version = version * 10 + int(digit);
    }
    return version;
}

void setExifVersion(Exiv2::ExifData& exif)
{
    int needed = 220; // the version most readers expect of a block that names none
    for (const Exiv2::Exifdatum& datum : exif) {
        if (datum.groupName() == "Photo")
            needed = std::max(needed, versionDefining(datum.tag()));
    }
    // A declared version is raised when needed but never lowered: "0231" stays even if the fields
    // need only 220, while "0210" is replaced.
    if (const int declared = declaredVersion(exif); declared > 0 && declared >= needed)
        return;
    // For 230 the places give 230 / 1000 = 0, then 2, then 23 % 10 = 3, then 0, which spells
    // "0230".
    const auto digit = [&](int place) { return Exiv2::byte('0' + (needed / place) % 10); };
    setBytes(exif, "Exif.Photo.ExifVersion", {digit(1000), digit(100), digit(10), digit(1)}, Exiv2::undefined);
}

/// What every reader of `format` expects of the block, whatever the source lacked, and nothing
/// `format` does not allow.
void completeFor(Exiv2::ExifData& exif, ExportFormat format, bool hasExifFields)
{
    // Both values and the unit are replaced together. A lone resolution is not kept, and 72 under
    // a leftover unit of centimetres would mean another density.
    if (!holds(exif, "Exif.Image.XResolution") || !holds(exif, "Exif.Image.YResolution")) {
        exif["Exif.Image.XResolution"] = Exiv2::URational(72, 1);
        exif["Exif.Image.YResolution"] = Exiv2::URational(72, 1);
        exif["Exif.Image.ResolutionUnit"] = std::uint16_t(2); // inches
    } else if (!holds(exif, "Exif.Image.ResolutionUnit")) {
        exif["Exif.Image.ResolutionUnit"] = std::uint16_t(2);
    }
    const bool ycbcr = format == ExportFormat::jpeg || format == ExportFormat::heic;
    if (ycbcr && !holds(exif, "Exif.Image.YCbCrPositioning"))
        exif["Exif.Image.YCbCrPositioning"] = std::uint16_t(1); // centred, as the encoders subsample
    if (hasExifFields) {
        // The source's compression is not the written file's.
        erase(exif, "Exif.Photo.CompressedBitsPerPixel");
        // Erased for every format: TIFF and PNG end up without one, JPEG and HEIC get their own
        // below.
        erase(exif, "Exif.Photo.ComponentsConfiguration");
        if (ycbcr)
            setBytes(exif, "Exif.Photo.ComponentsConfiguration", {1, 2, 3, 0}, Exiv2::undefined); // Y Cb Cr
        if (!holds(exif, "Exif.Photo.FlashpixVersion"))
            setBytes(exif, "Exif.Photo.FlashpixVersion", {'0', '1', '0', '0'}, Exiv2::undefined);
        // The version follows from the tags present, so fields that can raise it must have been
        // added before this call.
        setExifVersion(exif);
    }
    // The version is added only beside other GPS fields; on its own it would create a GPS block
    // that says nothing.
    const bool hasGps = std::ranges::any_of(exif, [](const Exiv2::Exifdatum& datum) { return datum.groupName() == "GPSInfo"; });
    if (hasGps && !holds(exif, "Exif.GPSInfo.GPSVersionID"))
        setBytes(exif, "Exif.GPSInfo.GPSVersionID", {2, 3, 0, 0}, Exiv2::unsignedByte);
}

std::vector<std::uint8_t> encodeIptc(const Exiv2::IptcData& iptc)
{
    // The buffer belongs to this local, so its bytes are copied into the vector before it goes.
    const Exiv2::DataBuf block = Exiv2::IptcParser::encode(iptc);
    return {block.pData_, block.pData_ + block.size_};
}

// exiv2's standard mapping of IPTC datasets to their XMP properties.
std::string xmpMirroring(const Exiv2::IptcData& iptc)
{
    Exiv2::XmpData xmp;
    Exiv2::copyIptcToXmp(iptc, xmp);
    // If no dataset has an XMP counterpart, or encoding reports an error, the result is empty and
    // the IPTC block is still written without it.
    std::string packet;
    if (xmp.empty() || Exiv2::XmpParser::encode(packet, xmp, Exiv2::XmpParser::omitPacketWrapper) != 0)
        return {};
    return packet;
}

} // namespace

ExportMetadata orientationOnlyMetadata(ExportFormat format)
{
    try {
        Exiv2::ExifData exif;
        setOrientationNormal(exif);
        // There are no EXIF-directory fields here, and false keeps completeFor from creating that
        // directory just for version fields.
        completeFor(exif, format, false);
        return {encodeExif(exif), {}, {}};
    } catch (const std::exception& error) {
        qCWarning(lcExport, "orientation block not encoded: %s", error.what());
        return {};
    }
}

ExportMetadata exportMetadata(const std::filesystem::path& source, int width, int height, ExportFormat format,
                              OutputSpace space)
{
    const auto image = pipeline::io::openExiv2Metadata(source);
    if (!image)
        return orientationOnlyMetadata(format);
    try {
        Exiv2::ExifData copied;
        for (const Exiv2::Exifdatum& datum : image->exifData()) {
            if (isCopied(datum))
                copied.add(datum);
        }
        // Must come before hasExifFields is taken, so that a field removed here does not count as
        // one.
        detail::dropEmptyExif(copied);
        const bool hasExifFields =
            std::ranges::any_of(copied, [](const Exiv2::Exifdatum& datum) { return datum.groupName() == "Photo"; });
        setOrientationNormal(copied);
        if (hasExifFields) {
            // The fallbacks get the unfiltered source, because the copy no longer holds the maker
            // notes.
            addCaptureValues(copied, image->exifData());
            setPixelDimensions(copied, width, height);
            // The source's own value describes the source, not the written pixels.
            copied["Exif.Photo.ColorSpace"] = std::uint16_t(space == OutputSpace::displayP3 ? 0xFFFF : 1);
        }
        completeFor(copied, format, hasExifFields);
        ExportMetadata metadata{encodeExif(copied), {}, {}};
        // Still inside the try: an exception from here on also discards the EXIF encoded above,
        // and the handler's small block is returned instead.
        if (const Exiv2::IptcData iptc = detail::meaningfulIptc(image->iptcData()); !iptc.empty()) {
            metadata.iptc = encodeIptc(iptc);
            metadata.xmp = xmpMirroring(iptc);
        }
        return metadata;
    } catch (const std::exception& error) {
        qCInfo(lcExport, "%s: metadata not copied: %s", source.c_str(), error.what());
        return orientationOnlyMetadata(format);
    }
}

} // namespace exporting
