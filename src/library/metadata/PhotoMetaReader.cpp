#include "library/metadata/PhotoMetaReader.h"

#include "library/detail/LibraryLog.h"
#include "library/metadata/CameraName.h"
#include "library/metadata/ExifDate.h"
#include "library/metadata/ExifLookup.h"
#include "pipeline/io/Exiv2Setup.h"
#include "library/metadata/MetadataText.h"
#include "pipeline/io/ImageProbe.h"

#include <exiv2/exiv2.hpp>

namespace library {

namespace {

std::optional<std::string> textOf(const Exiv2::ExifData& exif, const Exiv2::ExifKey& key)
{
    const Exiv2::Exifdatum* datum = findDatum(exif, key);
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

std::optional<double> positiveNumberOf(const Exiv2::ExifData& exif, const Exiv2::ExifKey& key,
                                       bool singleOnly = false)
{
    const Exiv2::Exifdatum* datum = findDatum(exif, key);
    if (datum == nullptr || (singleOnly && datum->count() != 1))
        return std::nullopt;
    return positiveElement(datum->value(), 0);
}

std::optional<core::Date> captureDate(const Exiv2::ExifData& exif, const QTimeZone& localZone)
{
    if (const auto original = textOf(exif, Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"))) {
        // OffsetTimeOriginal (0x9011) by number: older exiv2 tables do not name it.
        const auto offset = textOf(exif, Exiv2::ExifKey(0x9011, "Photo"));
        if (auto date = parseExifDate(*original, offset ? std::optional<std::string_view>(*offset) : std::nullopt,
                                      localZone))
            return date;
    }
    if (const auto dateTime = textOf(exif, Exiv2::ExifKey("Exif.Image.DateTime")))
        return parseExifDate(*dateTime, std::nullopt, localZone);
    return std::nullopt;
}

void readCaptureFields(const std::filesystem::path& file, core::PhotoMeta& meta, const QTimeZone& localZone)
{
    const auto image = pipeline::io::openExiv2Metadata(file);
    if (!image)
        return;
    try {
        const Exiv2::ExifData& exif = image->exifData();
        if (exif.empty())
            return;
        meta.taken = captureDate(exif, localZone);
        meta.camera = cameraName(textOf(exif, Exiv2::ExifKey("Exif.Image.Make")),
                                 textOf(exif, Exiv2::ExifKey("Exif.Image.Model")));
        meta.lens = textOf(exif, Exiv2::ExifKey("Exif.Photo.LensModel"));
        if (const auto focal = positiveNumberOf(exif, Exiv2::ExifKey("Exif.Photo.FocalLength"), true))
            meta.focalLength = roundedToHundredths(*focal);
        if (const auto iso = positiveNumberOf(exif, Exiv2::ExifKey("Exif.Photo.ISOSpeedRatings")))
            meta.iso = intIfRepresentable(*iso);
        meta.aperture = positiveNumberOf(exif, Exiv2::ExifKey("Exif.Photo.FNumber"));
        meta.shutter = positiveNumberOf(exif, Exiv2::ExifKey("Exif.Photo.ExposureTime"));
        meta.focal35 = positiveNumberOf(exif, Exiv2::ExifKey("Exif.Photo.FocalLengthIn35mmFilm"));
    } catch (const std::exception& error) {
        // The pixel size alone is still a record worth keeping.
        qCDebug(lcLibrary, "%s: metadata not readable: %s", file.c_str(), error.what());
    }
}

} // namespace

std::optional<core::PhotoMeta> readPhotoMeta(const core::Photo& photo, const QTimeZone& localZone)
{
    // The probe goes first: it opens nothing that is no regular file, and a file it cannot
    // measure gets no record, so exiv2 never sees it.
    const auto probe = pipeline::io::probeImageFile(photo.url);
    if (!probe || probe->width() <= 0 || probe->height() <= 0)
        return std::nullopt;

    core::PhotoMeta meta;
    meta.width = probe->width();
    meta.height = probe->height();
    meta.mtime = photo.modified.secondsSince1970;
    meta.size = photo.fileSize;
    meta.schemaVersion = core::PhotoMeta::kSchemaVersion;
    readCaptureFields(photo.url, meta, localZone);
    return meta;
}

} // namespace library
