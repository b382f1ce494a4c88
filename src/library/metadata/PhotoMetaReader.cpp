#include "library/metadata/PhotoMetaReader.h"

#include "library/detail/LibraryLog.h"
#include "library/metadata/CameraName.h"
#include "library/metadata/ExifDate.h"
#include "pipeline/io/CaptureFallbacks.h"
#include "pipeline/io/Exiv2Setup.h"
#include "library/metadata/MetadataText.h"
#include "pipeline/io/ImageHead.h"
#include "pipeline/io/ImageProbe.h"

#include <exiv2/exiv2.hpp>

#include <span>

namespace library {

namespace {

/// The data the record is made of, each the first datum of its key, as `findKey` would give it.
/// One pass by IFD and tag number: looking each key up builds every datum's key text again.
struct CaptureData {
    const Exiv2::Exifdatum* make = nullptr;
    const Exiv2::Exifdatum* model = nullptr;
    const Exiv2::Exifdatum* dateTime = nullptr;
    const Exiv2::Exifdatum* dateTimeOriginal = nullptr;
    const Exiv2::Exifdatum* offsetTimeOriginal = nullptr; // 0x9011: older exiv2 tables do not name it
    const Exiv2::Exifdatum* lensModel = nullptr;
    const Exiv2::Exifdatum* focalLength = nullptr;
    const Exiv2::Exifdatum* isoSpeedRatings = nullptr;
    const Exiv2::Exifdatum* fNumber = nullptr;
    const Exiv2::Exifdatum* exposureTime = nullptr;
    const Exiv2::Exifdatum* focalLengthIn35mmFilm = nullptr;
};

CaptureData captureData(const Exiv2::ExifData& exif)
{
    // exiv2 0.27 keeps its IFD numbers internal: ask a key of each group for its own.
    static const int imageGroup = Exiv2::ExifKey("Exif.Image.Make").ifdId();
    static const int photoGroup = Exiv2::ExifKey("Exif.Photo.DateTimeOriginal").ifdId();
    CaptureData found;
    const auto keepFirst = [](const Exiv2::Exifdatum*& slot, const Exiv2::Exifdatum& datum) {
        if (slot == nullptr)
            slot = &datum;
    };
    for (const Exiv2::Exifdatum& datum : exif) {
        if (datum.ifdId() == imageGroup) {
            switch (datum.tag()) {
            case 0x010f: keepFirst(found.make, datum); break;
            case 0x0110: keepFirst(found.model, datum); break;
            case 0x0132: keepFirst(found.dateTime, datum); break;
            default: break;
            }
        } else if (datum.ifdId() == photoGroup) {
            switch (datum.tag()) {
            case 0x9003: keepFirst(found.dateTimeOriginal, datum); break;
            case 0x9011: keepFirst(found.offsetTimeOriginal, datum); break;
            case 0xa434: keepFirst(found.lensModel, datum); break;
            case 0x920a: keepFirst(found.focalLength, datum); break;
            case 0x8827: keepFirst(found.isoSpeedRatings, datum); break;
            case 0x829d: keepFirst(found.fNumber, datum); break;
            case 0x829a: keepFirst(found.exposureTime, datum); break;
            case 0xa405: keepFirst(found.focalLengthIn35mmFilm, datum); break;
            default: break;
            }
        }
    }
    return found;
}

std::optional<std::string> textOf(const Exiv2::Exifdatum* datum)
{
    if (datum == nullptr || datum->typeId() != Exiv2::asciiString)
        return std::nullopt;
    return metadataText(datum->value().toString());
}

/// Element `index` of a numeric datum as a positive number, reading rationals exactly so that a
/// zero denominator is seen rather than divided by.
std::optional<double> positiveElement(const Exiv2::Value& value, long index)
{
    if (index >= value.count())
        return std::nullopt;
    if (const auto* unsignedRational = dynamic_cast<const Exiv2::URationalValue*>(&value)) {
        const auto& [numerator, denominator] = unsignedRational->value_.at(static_cast<std::size_t>(index));
        return positiveRational(numerator, denominator);
    }
    if (const auto* rational = dynamic_cast<const Exiv2::RationalValue*>(&value)) {
        const auto& [numerator, denominator] = rational->value_.at(static_cast<std::size_t>(index));
        return positiveRational(numerator, denominator);
    }
    switch (value.typeId()) {
    case Exiv2::unsignedByte: case Exiv2::unsignedShort: case Exiv2::unsignedLong:
    case Exiv2::signedByte: case Exiv2::signedShort: case Exiv2::signedLong:
    case Exiv2::tiffFloat: case Exiv2::tiffDouble:
        return positiveNumber(static_cast<double>(value.toFloat(index)));
    default:
        return std::nullopt; // text, undefined bytes: not a number here
    }
}

std::optional<std::string> lensText(const std::optional<std::string>& name)
{
    return name ? metadataText(*name) : std::nullopt;
}

std::optional<double> positiveNumberOf(const Exiv2::Exifdatum* datum, bool singleOnly = false)
{
    if (datum == nullptr || (singleOnly && datum->count() != 1))
        return std::nullopt;
    return positiveElement(datum->value(), 0);
}

std::optional<core::Date> captureDate(const CaptureData& data, const QTimeZone& localZone)
{
    if (const auto original = textOf(data.dateTimeOriginal)) {
        const auto offset = textOf(data.offsetTimeOriginal);
        if (auto date = parseExifDate(*original, offset ? std::optional<std::string_view>(*offset) : std::nullopt,
                                      localZone))
            return date;
    }
    if (const auto dateTime = textOf(data.dateTime))
        return parseExifDate(*dateTime, std::nullopt, localZone);
    return std::nullopt;
}

void readCaptureFields(const Exiv2::ExifData& exif, core::PhotoMeta& meta, const QTimeZone& localZone,
                       const std::filesystem::path& file)
{
    if (exif.empty())
        return;
    try {
        const CaptureData data = captureData(exif);
        meta.taken = captureDate(data, localZone);
        meta.camera = cameraName(textOf(data.make), textOf(data.model));
        // What the standard tags lack, the camera may have written elsewhere.
        meta.lens = textOf(data.lensModel);
        if (!meta.lens)
            meta.lens = lensText(pipeline::io::fallbackLensName(exif));
        if (!meta.lens) {
            if (const auto range = pipeline::io::fallbackLensRange(exif))
                meta.lens = pipeline::io::focalRangeText(*range);
        }
        auto focal = positiveNumberOf(data.focalLength, true);
        if (!focal)
            focal = pipeline::io::fallbackFocalLength(exif);
        if (focal)
            meta.focalLength = roundedToHundredths(*focal);
        auto iso = positiveNumberOf(data.isoSpeedRatings);
        if (!iso)
            iso = pipeline::io::fallbackIsoSpeed(exif);
        if (iso)
            meta.iso = intIfRepresentable(*iso);
        meta.aperture = positiveNumberOf(data.fNumber);
        if (!meta.aperture)
            meta.aperture = pipeline::io::fallbackFNumber(exif);
        meta.shutter = positiveNumberOf(data.exposureTime);
        if (!meta.shutter)
            meta.shutter = pipeline::io::fallbackExposureTime(exif);
        meta.focal35 = positiveNumberOf(data.focalLengthIn35mmFilm);
    } catch (const std::exception& error) {
        // The pixel size alone is still a record worth keeping.
        qCDebug(lcLibrary, "%s: metadata not readable: %s", file.c_str(), error.what());
    }
}

/// A JPEG's EXIF block decoded as exiv2 decodes the first Exif segment when it opens the file:
/// empty when there is none or it does not decode.
Exiv2::ExifData decodeJpegExif(std::span<const std::uint8_t> block, const std::filesystem::path& file)
{
    Exiv2::ExifData exif;
    if (block.empty())
        return exif;
    pipeline::io::prepareExiv2();
    try {
        if (Exiv2::ExifParser::decode(exif, block.data(), static_cast<std::uint32_t>(block.size()))
            == Exiv2::invalidByteOrder)
            exif.clear();
    } catch (const std::exception& error) {
        qCDebug(lcLibrary, "%s: EXIF not readable: %s", file.c_str(), error.what());
        exif.clear();
    }
    return exif;
}

core::PhotoMeta stampedRecord(const core::Photo& photo, const pipeline::io::ImageProbe& probe)
{
    core::PhotoMeta meta;
    meta.width = probe.width();
    meta.height = probe.height();
    meta.mtime = photo.modified.secondsSince1970;
    meta.size = photo.fileSize;
    meta.schemaVersion = core::PhotoMeta::kSchemaVersion;
    return meta;
}

} // namespace

std::optional<core::PhotoMeta> readPhotoMeta(const core::Photo& photo, const QTimeZone& localZone)
{
    auto head = pipeline::io::readImageHead(photo.url);
    if (!head)
        return std::nullopt;
    if (head->format != pipeline::io::ImageFormat::Jpeg)
        return readPhotoMetaFromFile(photo, localZone);
    const auto probe = pipeline::io::probeJpegHeader(head->jpeg, photo.url.string());
    if (!probe || probe->width() <= 0 || probe->height() <= 0)
        return std::nullopt;
    core::PhotoMeta meta = stampedRecord(photo, *probe);
    readCaptureFields(decodeJpegExif(head->jpeg.exif, photo.url), meta, localZone, photo.url);
    return meta;
}

std::optional<core::PhotoMeta> readPhotoMetaFromFile(const core::Photo& photo, const QTimeZone& localZone)
{
    // The probe goes first: it opens nothing that is no regular file, and a file it cannot
    // measure gets no record, so exiv2 never sees it.
    const auto probe = pipeline::io::probeImageFile(photo.url);
    if (!probe || probe->width() <= 0 || probe->height() <= 0)
        return std::nullopt;
    core::PhotoMeta meta = stampedRecord(photo, *probe);
    if (const auto image = pipeline::io::openExiv2Metadata(photo.url))
        readCaptureFields(image->exifData(), meta, localZone, photo.url);
    return meta;
}

} // namespace library
