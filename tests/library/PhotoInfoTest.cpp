/*
 * Checks how a photo's metadata becomes the text shown for it, from single values up to whole
 * files. The first tests call the text functions and the EXIF value readers directly. The record
 * tests build EXIF in memory and pass it through photoInfoFrom with a fixed locale and time zone,
 * so their expected strings do not depend on the machine. The load tests at the end run
 * PhotoInfo::load on sample photos and on damaged or missing files, where the file's own fields
 * must survive.
 */
#include "library/metadata/PhotoInfo.h"
#include "library/metadata/PhotoInfoReading.h"
#include "library/metadata/PhotoInfoText.h"

#include "library/grid/NumberText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

using library::ImageProperties;
using library::PhotoInfo;
using testing_support::TempFolder;
namespace fs = std::filesystem;

namespace {

// Passed explicitly to the functions under test, so the system's language cannot change the
// expected strings. PhotoInfo::load takes no locale, so its tests build locale-dependent text from
// QLocale() instead.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// The path need not exist, since photoInfoFrom gets its image data as an argument. The size gives
// "4.2 MB", and the two dates differ so that a test can notice if they are mixed up.
core::Photo photoNamed(const std::string& name, bool isRaw = false)
{
    core::Photo photo;
    photo.url = fs::path("/photos") / name;
    photo.isRaw = isRaw;
    photo.fileSize = 4'200'000;
    photo.modified = core::Date{1'700'000'000};
    photo.created = core::Date{1'600'000'000};
    return photo;
}

// Sets nothing but the EXIF, so pixel size, profile name, depth and auxiliary lens keep their
// defaults. Tests of those fields call photoInfoFrom themselves.
PhotoInfo infoOf(const Exiv2::ExifData& exif, const core::Photo& photo = photoNamed("IMG_0001.jpg"))
{
    ImageProperties properties;
    properties.exif = exif;
    return library::photoInfoFrom(photo, properties, kEnglish, QTimeZone::utc());
}

// ExifData::add clones the value behind the pointer, so callers may pass a temporary or a local
// that ends before the returned data does.
Exiv2::ExifData exifWith(const char* key, const Exiv2::Value& value)
{
    Exiv2::ExifData exif;
    exif.add(Exiv2::ExifKey(key), &value);
    return exif;
}

// Stores the pair as given, without reducing or checking it, so a denominator of 0 reaches the
// reader under test.
Exiv2::URationalValue rational(std::uint32_t numerator, std::uint32_t denominator)
{
    Exiv2::URationalValue value;
    value.value_.emplace_back(numerator, denominator);
    return value;
}

Exiv2::RationalValue signedRational(std::int32_t numerator, std::int32_t denominator)
{
    Exiv2::RationalValue value;
    value.value_.emplace_back(numerator, denominator);
    return value;
}

// Several numbers become one EXIF value with several components, as in an ISO entry that holds
// both 400 and 800.
Exiv2::UShortValue shorts(std::initializer_list<std::uint16_t> numbers)
{
    Exiv2::UShortValue value;
    for (auto number : numbers)
        value.value_.push_back(number);
    return value;
}

Exiv2::AsciiValue ascii(const std::string& text)
{
    Exiv2::AsciiValue value;
    value.read(text);
    return value;
}

// Expects a value of 0 or more, because the parts are cast to unsigned; gpsExif passes the
// absolute value. For 48.8583 the parts are 48, 51 and 29.88 seconds, stored as 48/1, 51/1 and
// 2988/100. Rounding to a hundredth of a second shifts the position by less than 0.000002 degrees,
// well inside the tolerance of the location test.
Exiv2::URationalValue degrees(double value)
{
    // Degrees, minutes and seconds as written by cameras: whole degrees and minutes, seconds
    // to the hundredth.
    const double whole = std::trunc(value);
    const double minutes = std::trunc((value - whole) * 60);
    const double seconds = ((value - whole) * 60 - minutes) * 60;
    Exiv2::URationalValue result;
    result.value_.emplace_back(std::uint32_t(whole), 1);
    result.value_.emplace_back(std::uint32_t(minutes), 1);
    result.value_.emplace_back(std::uint32_t(std::llround(seconds * 100)), 100);
    return result;
}

// A position as EXIF holds it: sizes without sign, with the hemisphere in separate letters. An
// empty coordinate leaves out both its value and its letter.
struct Gps {
    std::optional<double> latitude, longitude;
    std::string latitudeRef = "N", longitudeRef = "E";
};

// The sign of a coordinate is dropped here, so a southern or western position has to be asked for
// through the reference letters, not with a negative number.
Exiv2::ExifData gpsExif(const Gps& gps)
{
    Exiv2::ExifData exif;
    if (gps.latitude) {
        const auto value = degrees(std::abs(*gps.latitude));
        exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), &value);
        const auto ref = ascii(gps.latitudeRef);
        exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitudeRef"), &ref);
    }
    if (gps.longitude) {
        const auto value = degrees(std::abs(*gps.longitude));
        exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude"), &value);
        const auto ref = ascii(gps.longitudeRef);
        exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitudeRef"), &ref);
    }
    return exif;
}

} // namespace

TEST(PhotoInfoText, FileKindsByExtension)
{
    // The label keeps the extension in capitals whatever its case in the name. Extensions without
    // a known kind show just themselves, as "ERF" does, and a name without an extension gives an
    // empty label. In "archive.tar.MRW" the last extension alone counts.
    const std::pair<const char*, const char*> cases[] = {
        {"IMG_0001.cr3", "Canon RAW (CR3)"}, {"DSC_1.NEF", "Nikon RAW (NEF)"},
        {"a.arw", "Sony RAW (ARW)"},        {"b.dng", "Digital Negative (DNG)"},
        {"c.3fr", "Hasselblad RAW (3FR)"},  {"d.jpg", "JPEG (JPG)"},
        {"e.JPEG", "JPEG (JPEG)"},          {"f.heic", "HEIF (HEIC)"},
        {"g.tif", "TIFF (TIF)"},            {"h.png", "PNG (PNG)"},
        {"scan.webp", "WEBP"},              {"old.erf", "ERF"},
        {"README", ""},                     {"archive.tar.MRW", "MRW"},
    };
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(library::fileKindLabel(fs::path("/x") / name), QString::fromUtf8(kind));
    }
}

TEST(PhotoInfoText, CoordinatesInDegreesMinutesSeconds)
{
    // Seconds are rounded to whole numbers: 48.8583 leaves 29.88 seconds and shows 30, while
    // -33.8568 leaves 24.48 and shows 24. The sign only picks the letter, and zero counts as
    // north. For 10.99999 the remainder is 59.96 seconds, hence the 60.
    const struct {
        double value;
        const char* text;
    } latitudes[] = {
        {48.8583, "48° 51′ 30″ N"},
        {-33.8568, "33° 51′ 24″ S"},
        {0, "0° 0′ 0″ N"},
        {90, "90° 0′ 0″ N"},
        {-0.5, "0° 30′ 0″ S"},
        {10.99999, "10° 59′ 60″ N"}, // seconds are not carried into the minutes
    };
    for (const auto& c : latitudes) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(library::coordinateText(c.value, u'N', u'S'), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(library::coordinateText(-180, u'E', u'W'), QStringLiteral("180° 0′ 0″ W"));
    EXPECT_EQ(library::coordinateText(2.2945, u'E', u'W'), QStringLiteral("2° 17′ 40″ E"));
    // Not a number has no degrees to show, so the text is empty instead of holding a stray "nan".
    EXPECT_TRUE(library::coordinateText(std::nan(""), u'N', u'S').isEmpty());
}

TEST(PhotoInfoText, ExposureProgramAndMeteringNames)
{
    // Names exist for 1 to 8. Zero, the first value past the end and a negative one give nothing,
    // so the row can be left out instead of showing a bare number.
    const std::pair<std::int64_t, std::optional<QString>> programs[] = {
        {0, std::nullopt}, {1, "Manual"},   {2, "Program"},   {3, "Aperture priority"},
        {4, "Shutter priority"}, {5, "Creative"}, {6, "Action"}, {7, "Portrait"},
        {8, "Landscape"}, {9, std::nullopt}, {-1, std::nullopt},
    };
    for (const auto& [value, name] : programs)
        EXPECT_EQ(library::exposureProgramName(value), name) << value;
    // Here the named range is 1 to 6, and both 7 and the far-off 255 must give nothing.
    const std::pair<std::int64_t, std::optional<QString>> meterings[] = {
        {0, std::nullopt}, {1, "Average"}, {2, "Center-weighted"}, {3, "Spot"}, {4, "Multi-spot"},
        {5, "Multi-segment"}, {6, "Partial"}, {7, std::nullopt}, {255, std::nullopt},
    };
    for (const auto& [value, name] : meterings)
        EXPECT_EQ(library::meteringModeName(value), name) << value;
}

TEST(PhotoInfoText, DatesReadToTheMinute)
{
    const core::Date date{1'682'944'205}; // 2023-05-01 12:30:05 UTC
    // The 5 seconds are dropped, and the order of day and month follows the locale that is passed
    // in.
    EXPECT_EQ(library::longDateTimeText(date, QLocale::c(), QTimeZone::utc()), QStringLiteral("1 May 2023 12:30"));
    // The time part comes from QLocale, since the exact characters of its short format, such as
    // the space before PM, can differ between Qt versions.
    EXPECT_EQ(library::longDateTimeText(date, kEnglish, QTimeZone::utc()),
              QStringLiteral("May 1, 2023 ") + kEnglish.toString(QTime(12, 30), QLocale::ShortFormat));
}

TEST(PhotoInfoText, UnknownFileDatesSayUnknown)
{
    // distantPast marks a date that is not known. Second 0 is a real moment, 1 January 1970, and
    // must still be written as a date, so a check for zero would be wrong here.
    EXPECT_EQ(library::mediumDateTimeText(core::Date::distantPast(), kEnglish, QTimeZone::utc()),
              QStringLiteral("Unknown"));
    EXPECT_EQ(library::mediumDateTimeText(core::Date{0}, kEnglish, QTimeZone::utc()),
              kEnglish.toString(QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()),
                                QStringLiteral("MMM d, yyyy ") + kEnglish.timeFormat(QLocale::ShortFormat)));
}

TEST(MetadataReaders, NumbersAreFiniteOrNothing)
{
    const Exiv2::ExifKey key("Exif.Photo.FNumber");
    EXPECT_EQ(library::finiteMetadataNumber(Exiv2::ExifData{}, key), std::nullopt);
    EXPECT_DOUBLE_EQ(*library::finiteMetadataNumber(exifWith("Exif.Photo.FNumber", rational(28, 10)), key), 2.8);
    // A zero denominator would divide to infinity, and 0/0 to not a number; both must come back as
    // missing.
    EXPECT_EQ(library::finiteMetadataNumber(exifWith("Exif.Photo.FNumber", rational(28, 0)), key), std::nullopt);
    EXPECT_EQ(library::finiteMetadataNumber(exifWith("Exif.Photo.FNumber", rational(0, 0)), key), std::nullopt);
    // The type of the stored value decides what is read, not the type usual for the tag. Of
    // several components the first one counts.
    EXPECT_DOUBLE_EQ(*library::finiteMetadataNumber(exifWith("Exif.Photo.FNumber", shorts({400, 800})), key), 400);
    EXPECT_DOUBLE_EQ(*library::finiteMetadataNumber(exifWith("Exif.Photo.FNumber", signedRational(-2, 3)), key),
                     -2.0 / 3.0);
    // Text is not parsed, even when it looks like a number.
    EXPECT_EQ(library::finiteMetadataNumber(exifWith("Exif.Photo.FNumber", ascii("2.8")), key), std::nullopt);
    Exiv2::DataValue bytes(Exiv2::undefined);
    // These four bytes have the undefined type, so they must not be read as numbers, although each
    // byte could be taken for one.
    bytes.read(reinterpret_cast<const Exiv2::byte*>("0230"), 4, Exiv2::littleEndian);
    EXPECT_EQ(library::finiteMetadataNumber(exifWith("Exif.Photo.FNumber", bytes), key), std::nullopt);
}

TEST(MetadataReaders, StringsAreTrimmedOfJunk)
{
    const Exiv2::ExifKey key("Exif.Image.Make");
    // Text ends at the first zero byte, then spaces and control characters are stripped from both
    // ends. If nothing is left, the result is missing instead of an empty string. Bytes above 0x7F
    // must stay, because "é" in UTF-8 is made of two of them.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"  Canon \n", "Canon"},
        {"\x01\x02Nikon\x7f\x1b", "Nikon"},
        {std::string("X-T4\0garbage", 12), "X-T4"},
        {"   \t\n", std::nullopt},
        {"", std::nullopt},
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},
    };
    for (const auto& [raw, expected] : cases) {
        SCOPED_TRACE(raw);
        Exiv2::AsciiValue value;
        // Reading by pointer and size hands over the raw bytes, including an embedded zero.
        value.read(reinterpret_cast<const Exiv2::byte*>(raw.data()), long(raw.size()), Exiv2::littleEndian);
        EXPECT_EQ(library::cleanMetadataString(exifWith("Exif.Image.Make", value), key), expected);
    }
    // A number stored under a text tag is treated as missing, not turned into "7".
    EXPECT_EQ(library::cleanMetadataString(exifWith("Exif.Image.Make", shorts({7})), key), std::nullopt);
    EXPECT_EQ(library::cleanMetadataString(Exiv2::ExifData{}, key), std::nullopt);
}

TEST(PhotoInfoRecord, ExposureFields)
{
    Exiv2::ExifData exif;
    exif["Exif.Photo.FNumber"] = Exiv2::URational(4, 1);
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    exif["Exif.Photo.FocalLength"] = Exiv2::URational(350, 10);
    exif["Exif.Photo.FocalLengthIn35mmFilm"] = std::uint16_t(52);
    // Two ISO numbers under one tag; the record shows the first.
    const auto iso = shorts({400, 800});
    exif.add(Exiv2::ExifKey("Exif.Photo.ISOSpeedRatings"), &iso);
    const PhotoInfo info = infoOf(exif);
    EXPECT_EQ(info.aperture, QStringLiteral("\u0192/4"));
    EXPECT_EQ(info.shutter, QStringLiteral("1/250 s"));
    EXPECT_EQ(info.iso, QStringLiteral("ISO 400"));
    EXPECT_EQ(info.focal, QStringLiteral("35 mm"));
    EXPECT_EQ(info.focal35, QStringLiteral("52 mm equiv."));
    EXPECT_EQ(info.bias, std::nullopt); // missing, not "0 EV"

    // Cameras write zeros when they don't know a value. An aperture or ISO of 0 and an exposure
    // time of 1/0 must leave the field empty, not show up as "ISO 0".
    Exiv2::ExifData zeros;
    zeros["Exif.Photo.FNumber"] = Exiv2::URational(0, 1);
    zeros["Exif.Photo.ISOSpeedRatings"] = std::uint16_t(0);
    zeros["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 0);
    const PhotoInfo none = infoOf(zeros);
    EXPECT_EQ(none.aperture, std::nullopt);
    EXPECT_EQ(none.iso, std::nullopt);
    EXPECT_EQ(none.shutter, std::nullopt);
}

TEST(PhotoInfoRecord, ExposureBiasThreshold)
{
    // Tiny values count as no bias: 0.004 either way reads "0 EV". A bias of 0.04 is past that
    // threshold and keeps its sign, though one decimal rounds it to "+0.0". -0.67 and 2/3 round to
    // 0.7 with their signs, and 1/0 is missing.
    const std::pair<Exiv2::Rational, std::optional<QString>> cases[] = {
        {{4, 1000}, "0 EV"}, {{-4, 1000}, "0 EV"}, {{4, 100}, "+0.0 EV"},
        {{-67, 100}, "-0.7 EV"}, {{2, 3}, "+0.7 EV"}, {{1, 0}, std::nullopt},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(value.first);
        Exiv2::ExifData exif;
        exif["Exif.Photo.ExposureBiasValue"] = value;
        EXPECT_EQ(infoOf(exif).bias, text);
    }
}

TEST(PhotoInfoRecord, ModesFlashAndWhiteBalance)
{
    // The lowest bit of the flash value says whether it fired: 16 has it clear, while 25 (16 + 8 +
    // 1) and 1 have it set, so comparing the whole value with 1 would fail. For white balance 0 is
    // automatic, and the other values tried, 1 and 2, read as manual.
    const struct {
        std::uint16_t program, metering, flash, balance;
        std::optional<QString> programText, meteringText, flashText, balanceText;
    } cases[] = {
        {0, 255, 16, 0, std::nullopt, std::nullopt, "Did not fire", "Auto"},
        {3, 5, 25, 1, "Aperture priority", "Multi-segment", "Fired", "Manual"},
        {1, 2, 1, 2, "Manual", "Center-weighted", "Fired", "Manual"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        Exiv2::ExifData exif;
        exif["Exif.Photo.ExposureProgram"] = c.program;
        exif["Exif.Photo.MeteringMode"] = c.metering;
        exif["Exif.Photo.Flash"] = c.flash;
        exif["Exif.Photo.WhiteBalance"] = c.balance;
        const PhotoInfo info = infoOf(exif);
        EXPECT_EQ(info.program, c.programText);
        EXPECT_EQ(info.metering, c.meteringText);
        EXPECT_EQ(info.flash, c.flashText);
        EXPECT_EQ(info.whiteBalance, c.balanceText);
    }
}

TEST(PhotoInfoRecord, CameraLensTextsAndDates)
{
    Exiv2::ExifData exif;
    // The model already begins with the maker's first word, in other letter case, so the camera
    // text is the model alone and does not name the maker twice.
    exif["Exif.Image.Make"] = "Maker Corporation";
    exif["Exif.Image.Model"] = "MAKER X100";
    exif["Exif.Image.Software"] = " Firmware 1.2\n";
    exif["Exif.Image.Artist"] = "";
    exif["Exif.Image.Copyright"] = "\x01(c) Someone";
    exif["Exif.Photo.DateTimeOriginal"] = "0000:00:00 00:00:00"; // camera junk: falls back
    exif["Exif.Image.DateTime"] = "2023:05:01 14:30:05";
    // A lens name of blanks counts as missing, which lets auxLensModel step in.
    exif["Exif.Photo.LensModel"] = "   ";
    ImageProperties properties;
    properties.exif = exif;
    properties.auxLensModel = "XF23mmF2 R WR";
    const PhotoInfo info = library::photoInfoFrom(photoNamed("a.jpg"), properties, kEnglish, QTimeZone::utc());
    EXPECT_EQ(info.camera, QStringLiteral("MAKER X100"));
    EXPECT_EQ(info.lens, QStringLiteral("XF23mmF2 R WR"));
    EXPECT_EQ(info.software, QStringLiteral("Firmware 1.2"));
    EXPECT_EQ(info.artist, std::nullopt);
    EXPECT_EQ(info.copyright, QStringLiteral("(c) Someone"));
    EXPECT_EQ(info.taken, QStringLiteral("May 1, 2023 ") + kEnglish.toString(QTime(14, 30), QLocale::ShortFormat));

    Exiv2::ExifData offset;
    offset["Exif.Photo.DateTimeOriginal"] = "2023:05:01 14:30:05";
    const auto plusTwo = ascii("+02:00");
    // The offset tag is given by its number and group. With it, 14:30 at +02:00 becomes 12:30 in
    // the UTC display zone; the date without an offset above stays at 14:30.
    offset.add(Exiv2::ExifKey(0x9011, "Photo"), &plusTwo);
    EXPECT_EQ(infoOf(offset).taken, QStringLiteral("May 1, 2023 ") + kEnglish.toString(QTime(12, 30), QLocale::ShortFormat));
    // The photo has file dates, but they must not stand in for a missing capture time.
    EXPECT_EQ(infoOf(Exiv2::ExifData{}).taken, std::nullopt);
}

TEST(PhotoInfoRecord, SizeAndColour)
{
    ImageProperties portrait;
    // 4000 × 6000 is 24,000,000 pixels, hence "24.0 MP".
    portrait.pixelSize = pipeline::io::PixelSize{4000, 6000};
    portrait.profileName = "Display P3";
    portrait.depth = 8;
    const PhotoInfo jpeg = library::photoInfoFrom(photoNamed("a.jpg"), portrait, kEnglish, QTimeZone::utc());
    EXPECT_EQ(jpeg.dimensions, QStringLiteral("4000 × 6000"));
    EXPECT_EQ(jpeg.megapixels, QStringLiteral("24.0 MP"));
    EXPECT_EQ(jpeg.colour, QStringLiteral("Display P3 · 8-bit"));

    // The same properties as before, but marked as raw: profile and depth are then left out,
    // although both are set.
    const PhotoInfo raw = library::photoInfoFrom(photoNamed("a.dng", true), portrait, kEnglish, QTimeZone::utc());
    EXPECT_EQ(raw.colour, std::nullopt);

    // Profile and depth are each optional. With one of them the text is that part alone, without
    // the dot that joins the two.
    ImageProperties profileOnly;
    profileOnly.profileName = "sRGB IEC61966-2.1";
    EXPECT_EQ(library::photoInfoFrom(photoNamed("a.jpg"), profileOnly, kEnglish, QTimeZone::utc()).colour,
              QStringLiteral("sRGB IEC61966-2.1"));
    ImageProperties depthOnly;
    depthOnly.depth = 16;
    const PhotoInfo deep = library::photoInfoFrom(photoNamed("a.png"), depthOnly, kEnglish, QTimeZone::utc());
    EXPECT_EQ(deep.colour, QStringLiteral("16-bit"));
    EXPECT_EQ(deep.dimensions, std::nullopt); // no readable size: no Size
    EXPECT_EQ(deep.megapixels, std::nullopt);
}

TEST(PhotoInfoRecord, LocationIsCheckedAndSigned)
{
    const struct {
        const char* name;
        Gps gps;
        std::optional<double> latitude, longitude;
    } cases[] = {
        {"north east", {48.8583, 2.2945}, 48.8583, 2.2945},
        {"south west", {33.8568, 151.2153, "S", "W"}, -33.8568, -151.2153},
        {"lower-case s keeps the sign", {10.5, 20.25, "s", "w"}, 10.5, 20.25},
        {"latitude 91", {91, 10}, std::nullopt, std::nullopt},
        {"longitude 181", {10, 181}, std::nullopt, std::nullopt},
        {"both zero", {0, 0}, std::nullopt, std::nullopt},
        {"zero latitude kept", {0, 10}, 0.0, 10.0},
        {"longitude missing", {10, std::nullopt}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exiv2::ExifData exif = gpsExif(c.gps);
        // 129/10 is 12.9 metres, and reference 1 means below sea level. The fraction is cut off,
        // not rounded, so the text is "-12 m" and not "-13 m".
        exif["Exif.GPSInfo.GPSAltitude"] = Exiv2::URational(129, 10);
        exif["Exif.GPSInfo.GPSAltitudeRef"] = std::uint16_t(1);
        const PhotoInfo info = infoOf(exif);
        // The asserts come first because the values are dereferenced below. Checking both sides
        // also shows that one coordinate never arrives without the other.
        ASSERT_EQ(info.latitude.has_value(), c.latitude.has_value());
        ASSERT_EQ(info.longitude.has_value(), c.longitude.has_value());
        if (c.latitude) {
            EXPECT_NEAR(*info.latitude, *c.latitude, 1e-5);
            EXPECT_NEAR(*info.longitude, *c.longitude, 1e-5);
            EXPECT_EQ(info.altitude, QStringLiteral("-12 m"));
        } else {
            // The altitude tag is present in these cases too, but without a valid position it is
            // not shown.
            EXPECT_EQ(info.altitude, std::nullopt);
        }
    }
    Exiv2::ExifData above = gpsExif({48.8583, 2.2945});
    // Without a reference tag the altitude counts as above sea level.
    above["Exif.GPSInfo.GPSAltitude"] = Exiv2::URational(35, 1);
    EXPECT_EQ(infoOf(above).altitude, QStringLiteral("35 m"));
    EXPECT_EQ(infoOf(gpsExif({48.8583, 2.2945})).altitude, std::nullopt);
}

TEST(PhotoInfoRecord, FileFieldsAreAlwaysFilled)
{
    // With no EXIF at all, the fields taken from the photo itself must still be there. Sizes use
    // decimal units: 4,200,000 bytes are 4.2 MB.
    const PhotoInfo info = infoOf(Exiv2::ExifData{}, photoNamed("IMG_0001.CR3", true));
    EXPECT_EQ(info.format, QStringLiteral("Canon RAW (CR3)"));
    EXPECT_EQ(info.size, QStringLiteral("4.2 MB"));
    EXPECT_FALSE(info.modified.isEmpty());
    EXPECT_FALSE(info.created.isEmpty());
    EXPECT_NE(info.modified, info.created);
}

namespace {

// If the entry can't be read, this records a failure and returns an empty photo, so the test goes
// on without dereferencing an empty optional.
core::Photo testPhoto(const fs::path& file)
{
    auto photo = core::Photo::fromDirectoryEntry(file, file.parent_path());
    EXPECT_TRUE(photo.has_value()) << file;
    return photo.value_or(core::Photo{});
}

} // namespace

TEST(PhotoInfoLoad, ReadsRealFiles)
{
    const struct {
        const char* file;
        const char* camera;
        const char* dimensions;
        bool located;
    } cases[] = {
        {"../shared/testdata/jpeg/apple_iphone6plus_gps.jpg", "Apple iPhone 6 Plus", "2448 × 3264", true},
        {"../shared/testdata/jpeg/canon_sx60hs_rot90.jpg", "Canon PowerShot SX60 HS", "1536 × 2048", false},
        {"../shared/testdata/heic/apple_iphone13promax_rot90.heic", "Apple iPhone 13 Pro Max", "3024 × 4032", false},
        {"../shared/testdata/tiff/fujifilm_mx2900.tif", "FUJIFILM MX-2900ZOOM", "640 × 480", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const PhotoInfo info = PhotoInfo::load(testPhoto(c.file));
        EXPECT_EQ(info.camera, QString::fromUtf8(c.camera));
        EXPECT_EQ(info.dimensions, QString::fromUtf8(c.dimensions));
        EXPECT_TRUE(info.taken.has_value());
        EXPECT_TRUE(info.aperture.has_value());
        EXPECT_TRUE(info.colour.has_value());
        EXPECT_EQ(info.latitude.has_value(), c.located);
        EXPECT_FALSE(info.format.isEmpty());
    }

    const PhotoInfo iphone = PhotoInfo::load(testPhoto("../shared/testdata/jpeg/apple_iphone6plus_gps.jpg"));
    EXPECT_EQ(iphone.iso, QStringLiteral("ISO 32"));
    EXPECT_EQ(iphone.aperture, QStringLiteral("\u0192/") + library::formatDecimal(2.2, 1, QLocale()));
    EXPECT_EQ(iphone.shutter, QStringLiteral("1/30 s"));
    EXPECT_EQ(iphone.focal35, QStringLiteral("29 mm equiv."));
    EXPECT_EQ(iphone.format, QStringLiteral("JPEG (JPG)"));
    // The profile name may be anything; just the depth at the end is fixed.
    EXPECT_TRUE(iphone.colour->endsWith(QStringLiteral("8-bit")));
    ASSERT_TRUE(iphone.latitude && iphone.longitude);
    // The exact place is not spelled out here. The check is that a real position came through, not
    // one close to zero.
    EXPECT_GT(std::abs(*iphone.latitude), 1.0);

    const PhotoInfo thermal = PhotoInfo::load(testPhoto("../shared/testdata/tiff/dji_xt2_thermal16_gps.tiff"));
    EXPECT_EQ(thermal.colour, QStringLiteral("16-bit"));
    EXPECT_EQ(thermal.format, QStringLiteral("TIFF (TIFF)"));

    const PhotoInfo png = PhotoInfo::load(testPhoto("../shared/testdata/png/exif_chunk_after_idat_1x1.png"));
    EXPECT_EQ(png.dimensions, QStringLiteral("1 × 1"));
    // One pixel is 0.000001 megapixels, which one decimal shows as zero.
    EXPECT_EQ(png.megapixels, QStringLiteral("0.0 MP"));
    EXPECT_EQ(png.format, QStringLiteral("PNG (PNG)"));
}

TEST(PhotoInfoLoad, DamagedOrMissingFilesKeepTheFileFields)
{
    TempFolder temp;
    std::ifstream source("../shared/testdata/jpeg/canon_eos_450d.jpg", std::ios::binary);
    // 600 bytes hold the start of the JPEG but not the whole picture.
    std::vector<char> head(600);
    source.read(head.data(), std::streamsize(head.size()));
    const fs::path truncated = temp / "cut.jpg";
    // The unnamed stream is destroyed at the end of the statement, which closes the file before it
    // is loaded.
    std::ofstream(truncated, std::ios::binary).write(head.data(), std::streamsize(head.size()));
    const fs::path garbage = temp / "noise.heic";
    std::ofstream(garbage, std::ios::binary) << "not an image at all";

    for (const fs::path& file : {truncated, garbage, temp / "gone.png"}) {
        SCOPED_TRACE(file);
        // Size and dates come from this made-up photo, not from the disk. That is why they can be
        // expected even for "gone.png", which is never created.
        core::Photo photo = photoNamed("x.jpg");
        photo.url = file;
        const PhotoInfo info = PhotoInfo::load(photo);
        // A default record with just the four file fields copied over. Comparing it whole proves
        // that the remaining fields are unset, including fields added to the comparison later.
        PhotoInfo expected;
        expected.format = info.format;
        expected.size = info.size;
        expected.modified = info.modified;
        expected.created = info.created;
        // The cut JPEG may still hold readable EXIF in its first bytes, so it is excused from this
        // comparison; its dimensions must be missing all the same.
        if (file != truncated) {
            EXPECT_EQ(info, expected); // nothing but the file fields
        }
        EXPECT_EQ(info.dimensions, std::nullopt);
        EXPECT_FALSE(info.format.isEmpty());
        EXPECT_EQ(info.size, library::byteCountText(photo.fileSize, QLocale()));
        EXPECT_FALSE(info.modified.isEmpty());
    }
}
