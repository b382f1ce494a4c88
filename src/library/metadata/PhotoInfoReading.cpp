/*
 * Gathers what a photo's file and its library entry say about the picture and turns it into the
 * display strings of a PhotoInfo. The work has two halves: readImageProperties does the file
 * access and keeps raw parts in an ImageProperties, and photoInfoFrom formats those parts without
 * opening the file again. PhotoInfo::load runs one after the other. Values pass through small
 * filters that turn a missing, damaged or meaningless entry into an empty optional, so a bad field
 * leaves its own line empty and the rest stand.
 */
#include "library/metadata/PhotoInfoReading.h"

#include "library/detail/LibraryLog.h"
#include "library/grid/NumberText.h"
#include "library/metadata/CameraName.h"
#include "library/metadata/ExifDate.h"
#include "library/metadata/ExifLookup.h"
#include "pipeline/io/CaptureFallbacks.h"
#include "pipeline/io/Exiv2Setup.h"
#include "pipeline/io/GpsPosition.h"
#include "library/metadata/MetadataText.h"
#include "library/metadata/PhotoInfoText.h"

#include <lcms2.h>

#include <cmath>
#include <memory>
#include <vector>

namespace library {

namespace {

/// Element `index` of a numeric value; rationals are divided in double precision, so 0/0 and
/// n/0 come out not finite.
std::optional<double> numberAt(const Exiv2::Value& value, long index)
{
    // An entry without elements has count 0 and ends here, so callers may ask for element 0
    // unchecked.
    if (index < 0 || index >= value.count())
        return std::nullopt;
    switch (value.typeId()) {
    case Exiv2::unsignedRational: case Exiv2::signedRational: {
        // Both parts become double before the division: 28/10 gives 2.8, where integer division
        // would give 2 and a zero denominator would be undefined.
        const Exiv2::Rational ratio = value.toRational(index);
        return static_cast<double>(ratio.first) / static_cast<double>(ratio.second);
    }
    case Exiv2::unsignedByte: case Exiv2::unsignedShort: case Exiv2::unsignedLong:
    case Exiv2::signedByte: case Exiv2::signedShort: case Exiv2::signedLong:
        return static_cast<double>(value.toLong(index));
    case Exiv2::tiffFloat: case Exiv2::tiffDouble:
        return static_cast<double>(value.toFloat(index));
    default:
        return std::nullopt; // text, undefined bytes: not a number here
    }
}

std::optional<double> finite(std::optional<double> value)
{
    return value && std::isfinite(*value) ? value : std::nullopt;
}

std::optional<double> positive(std::optional<double> value)
{
    // Zero counts as missing here, which lets orElse go on to its fallback instead of showing an
    // aperture or exposure time of 0.
    return value && *value > 0 ? value : std::nullopt;
}

/// `value`, or what `fallback` finds when there is none.
template <typename Fallback>
std::optional<double> orElse(std::optional<double> value, Fallback&& fallback)
{
    // The fallback runs only when the value is empty, so its search is not paid for when the
    // standard tag is good.
    return value ? value : fallback();
}

std::optional<QString> qText(const std::optional<std::string>& text)
{
    return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
}

std::optional<std::int64_t> wholeNumber(const std::optional<double>& value)
{
    // The conversion can refuse a number, so callers must test the result even when the entry
    // itself was present.
    return value ? intIfRepresentable(*value) : std::nullopt;
}

bool isControlOrSpace(QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; }

// Lets lcms open the embedded profile from memory and asks it for the English description. A
// missing, empty or unparsable profile gives nothing.
std::optional<std::string> profileDescription(Exiv2::Image& image)
{
    if (!image.iccProfileDefined())
        return std::nullopt;
    const Exiv2::DataBuf* bytes = image.iccProfile();
    if (bytes == nullptr || bytes->pData_ == nullptr || bytes->size_ <= 0)
        return std::nullopt;
    // The profile handle is closed on each way out below. For a null handle unique_ptr does not
    // call the deleter, so a failed open needs no special care.
    std::unique_ptr<void, decltype(&cmsCloseProfile)> profile(
        cmsOpenProfileFromMem(bytes->pData_, static_cast<cmsUInt32Number>(bytes->size_)), &cmsCloseProfile);
    if (!profile)
        return std::nullopt;
    // Called with no buffer, lcms returns the size it needs, terminator included; the second call
    // fills a buffer of that size.
    const cmsUInt32Number length = cmsGetProfileInfoASCII(profile.get(), cmsInfoDescription, "en", "US", nullptr, 0);
    if (length == 0)
        return std::nullopt;
    std::vector<char> text(length);
    cmsGetProfileInfoASCII(profile.get(), cmsInfoDescription, "en", "US", text.data(), length);
    return metadataText(std::string_view(text.data(), text.size()));
}

/// EXIF, XMP lens and profile name; any exiv2 failure leaves what was not read yet empty.
void readMetadata(const std::filesystem::path& file, ImageProperties& properties)
{
    // The image lives only as long as this function, so whatever is needed later has to be copied
    // into `properties`.
    const auto image = pipeline::io::openExiv2Metadata(file);
    if (!image)
        return;
    try {
        // The EXIF data comes first because most fields depend on it: should the XMP or profile
        // step throw, it is already stored.
        properties.exif = image->exifData();
        const Exiv2::XmpData& xmp = image->xmpData();
        const auto lens = xmp.findKey(Exiv2::XmpKey("Xmp.aux.Lens"));
        // Only a plain XMP text is taken as a lens name; an array or other type under this key is
        // passed over.
        if (lens != xmp.end() && lens->typeId() == Exiv2::xmpText)
            properties.auxLensModel = metadataText(lens->toString());
        properties.profileName = profileDescription(*image);
    } catch (const std::exception& error) {
        qCDebug(lcLibrary, "%s: metadata not readable: %s", file.c_str(), error.what());
    }
}

QString exposureBias(double value)
{
    // Zero gets its own text, which "%+.1f" would write as "+0.0 EV". Other values keep their
    // sign: 1/3 gives "+0.3 EV", -0.67 gives "-0.7 EV".
    if (std::abs(value) < 0.005)
        return QStringLiteral("0 EV");
    return QString::asprintf("%+.1f EV", value);
}

} // namespace

std::optional<double> finiteMetadataNumber(const Exiv2::ExifData& exif, const Exiv2::ExifKey& key)
{
    const Exiv2::Exifdatum* datum = findDatum(exif, key);
    if (datum == nullptr)
        return std::nullopt;
    return finite(numberAt(datum->value(), 0));
}

std::optional<std::string> cleanMetadataString(const Exiv2::ExifData& exif, const Exiv2::ExifKey& key)
{
    const Exiv2::Exifdatum* datum = findDatum(exif, key);
    if (datum == nullptr || datum->typeId() != Exiv2::asciiString)
        return std::nullopt;
    const auto text = metadataText(datum->value().toString());
    if (!text)
        return std::nullopt;
    // Trimming works on QString characters rather than UTF-8 bytes, so a multi-byte character at
    // either end is tested whole and never cut in two.
    QString trimmed = QString::fromStdString(*text);
    qsizetype start = 0;
    qsizetype end = trimmed.size();
    while (start < end && isControlOrSpace(trimmed[start]))
        ++start;
    while (end > start && isControlOrSpace(trimmed[end - 1]))
        --end;
    // A text of nothing but blanks moves `start` up to `end` and counts as missing, which lets
    // callers try their next source.
    if (start == end)
        return std::nullopt;
    return trimmed.mid(start, end - start).toStdString();
}

ImageProperties readImageProperties(const std::filesystem::path& file)
{
    ImageProperties properties;
    // The probe goes first: it opens nothing that is no regular file, so a FIFO named like a
    // photo never reaches exiv2, which would block on it.
    const auto probe = pipeline::io::probeImageFile(file);
    if (!probe)
        return properties;
    // Size and depth are stored before readMetadata runs, so they remain when exiv2 cannot read
    // the file.
    properties.pixelSize = pipeline::io::sourcePixelSize(*probe);
    // A depth of 0 stays out of the record; otherwise the colour line would read "0-bit".
    if (probe->bitDepth > 0)
        properties.depth = probe->bitDepth;
    readMetadata(file, properties);
    return properties;
}

// Fills each field on its own from the standard tag first, then from other places where there are
// any. An optional field is left empty when none of its sources gives a usable value.
PhotoInfo photoInfoFrom(const core::Photo& photo, const ImageProperties& properties, const QLocale& locale,
                        const QTimeZone& zone)
{
    using Key = Exiv2::ExifKey;
    const Exiv2::ExifData& exif = properties.exif;
    // ExifKey throws for a name its tables lack and nothing here catches it, so a new key must be
    // known to the exiv2 in use or be given by number, as 0x9011 is below.
    const auto number = [&](const char* key) { return finiteMetadataNumber(exif, Key(key)); };
    const auto text = [&](const char* key) { return cleanMetadataString(exif, Key(key)); };

    PhotoInfo info;
    info.format = fileKindLabel(photo.url);
    info.size = byteCountText(photo.fileSize, locale);
    info.modified = mediumDateTimeText(photo.modified, locale, zone);
    info.created = mediumDateTimeText(photo.created, locale, zone);

    // What the standard tags lack, the camera may have written elsewhere.
    using namespace pipeline::io;
    // An FNumber of 0/0 shows the whole chain: the division gives NaN, finiteMetadataNumber drops
    // it, positive passes the gap on, and orElse asks fallbackFNumber.
    if (const auto fNumber = orElse(positive(number("Exif.Photo.FNumber")), [&] { return fallbackFNumber(exif); }))
        info.aperture = QStringLiteral("\u0192/") + formatDecimal(*fNumber, 1, locale);
    if (const auto time = orElse(positive(number("Exif.Photo.ExposureTime")), [&] { return fallbackExposureTime(exif); }))
        info.shutter = shutterText(*time);
    // The source is chosen before the conversion to a whole number. The test for above 0 then
    // covers the fallback's result too, which has not gone through positive.
    const auto isoSpeed = orElse(positive(number("Exif.Photo.ISOSpeedRatings")), [&] { return fallbackIsoSpeed(exif); });
    if (const auto iso = wholeNumber(isoSpeed); iso && *iso > 0)
        info.iso = QStringLiteral("ISO %1").arg(*iso);
    if (const auto focal = orElse(positive(number("Exif.Photo.FocalLength")), [&] { return fallbackFocalLength(exif); }))
        info.focal = formatDecimal(*focal, 1, locale) + QStringLiteral(" mm");
    // EXIF uses 0 for an unknown equivalent focal length, so 0 leaves the line out.
    if (const auto focal35 = wholeNumber(number("Exif.Photo.FocalLengthIn35mmFilm")); focal35 && *focal35 > 0)
        info.focal35 = QStringLiteral("%1 mm equiv.").arg(*focal35);
    // No positive filter here: zero and negative values are real exposure corrections.
    if (const auto bias = number("Exif.Photo.ExposureBiasValue"))
        info.bias = exposureBias(*bias);

    info.camera = qText(cameraName(text("Exif.Image.Make"), text("Exif.Image.Model")));
    // The lens has four sources in falling order: the LensModel tag, fallbackLensName, the XMP
    // name, and last a focal range. Each is asked only while the field is still empty, so changing
    // the order changes which name wins.
    info.lens = qText(text("Exif.Photo.LensModel"));
    if (!info.lens) {
        if (const auto name = fallbackLensName(exif))
            info.lens = qText(metadataText(*name));
    }
    if (!info.lens)
        info.lens = qText(properties.auxLensModel);
    // A range is not a name but still tells lenses apart, hence its place at the end.
    if (!info.lens) {
        if (const auto range = fallbackLensRange(exif))
            info.lens = QString::fromStdString(focalRangeText(*range));
    }

    // A number outside the name table gives nothing, so the line stays empty instead of showing a
    // bare code.
    if (const auto program = wholeNumber(number("Exif.Photo.ExposureProgram")))
        info.program = exposureProgramName(*program);
    if (const auto metering = wholeNumber(number("Exif.Photo.MeteringMode")))
        info.metering = meteringModeName(*metering);
    // Flash is a bit field whose lowest bit says whether it fired; the others hold mode and return
    // details. So 25 (binary 11001) reads "Fired" and 16 (binary 10000) "Did not fire".
    if (const auto flash = wholeNumber(number("Exif.Photo.Flash")))
        info.flash = (*flash & 1) ? QStringLiteral("Fired") : QStringLiteral("Did not fire");
    // Any number other than 0 reads as "Manual"; a missing entry leaves the line empty.
    if (const auto balance = number("Exif.Photo.WhiteBalance"))
        info.whiteBalance = *balance == 0 ? QStringLiteral("Auto") : QStringLiteral("Manual");

    std::optional<core::Date> taken;
    if (const auto original = text("Exif.Photo.DateTimeOriginal")) {
        // OffsetTimeOriginal (0x9011) by number: older exiv2 tables do not name it.
        const auto offset = cleanMetadataString(exif, Key(0x9011, "Photo"));
        // The string_view points into `offset`, which must stay alive until the call returns.
        taken = parseExifDate(*original, offset ? std::optional<std::string_view>(*offset) : std::nullopt, zone);
    }
    // Reached when DateTimeOriginal is missing and also when it does not parse. DateTime goes in
    // without an offset, because the one read above belongs to DateTimeOriginal alone.
    if (!taken) {
        if (const auto dateTime = text("Exif.Image.DateTime"))
            taken = parseExifDate(*dateTime, std::nullopt, zone);
    }
    if (taken)
        info.taken = longDateTimeText(*taken, locale, zone);

    if (properties.pixelSize) {
        const auto width = intIfRepresentable(std::round(properties.pixelSize->width));
        const auto height = intIfRepresentable(std::round(properties.pixelSize->height));
        if (width && height && *width > 0 && *height > 0) {
            info.dimensions = QStringLiteral("%1 \u00D7 %2").arg(*width).arg(*height);
            // The sides are multiplied as doubles, so a huge size cannot overflow an integer. 6000
            // × 4000 gives 24,000,000 and reads "24.0 MP".
            info.megapixels = QString::asprintf("%.1f MP", double(*width) * double(*height) / 1'000'000.0);
        }
    }

    // RAW photos get no colour line. For others a name "sRGB" and depth 8 join to "sRGB · 8-bit",
    // and either part alone stands without the dot.
    if (!photo.isRaw) {
        QStringList parts;
        if (properties.profileName)
            parts << QString::fromStdString(*properties.profileName);
        if (properties.depth)
            parts << QStringLiteral("%1-bit").arg(*properties.depth);
        if (!parts.isEmpty())
            info.colour = parts.join(QStringLiteral(" \u00B7 "));
    }

    if (const auto position = pipeline::io::gpsPosition(exif)) {
        // EXIF keeps the hemisphere apart from the number: 33.9 with "S" becomes -33.9. A missing
        // reference compares unequal to the letter, so it counts as north or east.
        const bool south = text("Exif.GPSInfo.GPSLatitudeRef") == "S";
        const bool west = text("Exif.GPSInfo.GPSLongitudeRef") == "W";
        info.latitude = south ? -position->latitude : position->latitude;
        info.longitude = west ? -position->longitude : position->longitude;
        if (auto altitude = wholeNumber(number("Exif.GPSInfo.GPSAltitude"))) {
            // A reference of 1 means below sea level, so 12 becomes "-12 m"; without a reference
            // the height counts as above. Altitude is looked at only when there is a position.
            if (wholeNumber(number("Exif.GPSInfo.GPSAltitudeRef")) == 1)
                *altitude = -*altitude;
            info.altitude = QStringLiteral("%1 m").arg(*altitude);
        }
    }

    info.software = qText(text("Exif.Image.Software"));
    info.artist = qText(text("Exif.Image.Artist"));
    info.copyright = qText(text("Exif.Image.Copyright"));
    return info;
}

// Reads the file in the calling thread, so the call lasts as long as the disk takes. Locale and
// zone are picked up anew on each call.
PhotoInfo PhotoInfo::load(const core::Photo& photo)
{
    return photoInfoFrom(photo, readImageProperties(photo.url), QLocale(), QTimeZone::systemTimeZone());
}

} // namespace library
