/*
 * Exports small synthetic photos through exporting::writeExport and reads the files back to check
 * pixels, colour profile and metadata. The pixels come from the photo passed in; the job's source
 * file supplies metadata, so the two need not match in size. A test builds its job with jobFor,
 * changes what it is about, writes into a TempFolder, and then decodes the result with Qt, exiv2
 * or the readers of export_test. writtenExif hides where a format keeps its EXIF, so one list of
 * expected fields can serve all the formats.
 */
#include "export/ExportWriter.h"

#include "ExportTestPixels.h"
#include "WrittenFiles.h"
#include "support/LongExposureCrw.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using exporting::ExportFormat;
using exporting::ExportJob;
using testing_support::TempFolder;

namespace {

// Both paths are relative, so the tests find their photos only when run from a directory that lies
// beside `shared`.
const fs::path kGpsPhoto = "../shared/testdata/jpeg/apple_iphone6plus_gps.jpg";
const fs::path kRotatedPhoto = "../shared/testdata/jpeg/canon_sx60hs_rot90.jpg";

// Sets just the source, output and format; the other settings keep ExportJob's defaults. Tests of
// quality, size, border, stamp or metadata change the returned job before writing.
ExportJob jobFor(const fs::path& output, ExportFormat format, const fs::path& source = kGpsPhoto)
{
    ExportJob job;
    job.source = source;
    job.output = output;
    job.format = format;
    return job;
}

// Decodes a raw EXIF block as read from a file. An empty block gives an empty set, so a file
// without EXIF fails on the missing fields and not inside the parser.
Exiv2::ExifData decodeExif(const std::vector<std::uint8_t>& block)
{
    Exiv2::ExifData exif;
    if (!block.empty())
        Exiv2::ExifParser::decode(exif, block.data(), std::uint32_t(block.size()));
    return exif;
}

/// The EXIF a written file carries: TIFF keeps it in its own directories, the others in a block.
Exiv2::ExifData writtenExif(const fs::path& file, ExportFormat format)
{
    // JPEG, PNG and HEIC readers hand back the EXIF as one block of bytes, which decodeExif
    // parses.
    if (format != ExportFormat::tiff)
        return decodeExif(export_test::readWritten(file, format)->exif);
    // exiv2 fills exifData() only in readMetadata(), so the order of these calls matters. The data
    // is returned by value because the image goes away here.
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    return image->exifData();
}

// Gives an empty text for a missing key, so a caller cannot tell a missing entry from one whose
// text is empty. Tests that need the difference use findKey themselves.
std::string exifText(const Exiv2::ExifData& exif, const char* key)
{
    const auto entry = exif.findKey(Exiv2::ExifKey(key));
    return entry == exif.end() ? std::string() : entry->toString();
}

/// Each key's text in `exif` as expected; an empty text stands for no entry.
void expectFields(const Exiv2::ExifData& exif, std::initializer_list<std::pair<const char*, std::string>> fields)
{
    // A mismatch does not stop the loop: the remaining fields are still checked, and the key in
    // the message tells which one failed.
    for (const auto& [key, text] : fields)
        EXPECT_EQ(exifText(exif, key), text) << key;
}

} // namespace

TEST(ExportWriter, EachFormatOpensWithItsLibrary)
{
    struct Case {
        ExportFormat format;
        const char* file;
        int bits;
    };
    // The bit depth is the one the file should declare: 16 bits per channel for PNG and TIFF, 8
    // for JPEG and HEIC.
    for (const Case c : {Case{ExportFormat::jpeg, "photo.jpg", 8}, Case{ExportFormat::png, "photo.png", 16},
                         Case{ExportFormat::tiff, "photo.tif", 16}, Case{ExportFormat::heic, "photo.heic", 8}}) {
        SCOPED_TRACE(c.file);
        TempFolder temp;
        const ExportJob job = jobFor(temp / c.file, c.format);
        // A failed ASSERT leaves the whole test, so the formats after it are not tried; the trace
        // above names the format that stopped it.
        ASSERT_TRUE(exporting::writeExport(export_test::gradientPhoto(240, 160), job));
        const auto facts = export_test::readWritten(job.output, c.format);
        ASSERT_TRUE(facts);
        EXPECT_EQ(facts->width, 240);
        EXPECT_EQ(facts->height, 160);
        EXPECT_EQ(facts->bitsPerChannel, c.bits);
        EXPECT_EQ(facts->channels, 3); // no alpha
        EXPECT_EQ(export_test::profileDescription(facts->iccProfile), "sRGB IEC61966-2.1");
        // The folder is new for each format, so the photo must be its only entry. An intermediate
        // file left behind by the export would show up here.
        EXPECT_EQ(export_test::folderEntries(temp.path()), std::vector<std::string>{c.file});
    }
}

TEST(ExportWriter, DisplayP3FilesCarryTheirProfile)
{
    for (const ExportFormat format : exporting::kAllFormats) {
        SCOPED_TRACE(rawValue(format));
        TempFolder temp;
        const ExportJob job = jobFor(temp / ("p3." + std::string(exporting::fileExtension(format))), format);
        // The space belongs to the photo and not to the job: the same jobFor call is used for sRGB
        // and Display P3, and only the profile and ColorSpace written differ.
        auto photo = export_test::solidPhoto(64, 48, 30000, 20000, 10000, exporting::OutputSpace::displayP3);
        ASSERT_TRUE(exporting::writeExport(std::move(photo), job));
        EXPECT_EQ(export_test::profileDescription(export_test::readWritten(job.output, format)->iccProfile), "Display P3");
        // EXIF knows no Display P3; the source's "sRGB" would be false.
        const Exiv2::ExifData exif = writtenExif(job.output, format);
        EXPECT_EQ(exifText(exif, "Exif.Photo.ColorSpace"), "65535") << "uncalibrated";
    }
}

TEST(ExportWriter, TheProfileCarriesAFixedDateNotTheMomentOfWriting)
{
    // Its creation date is the six big-endian numbers at byte 24 of the header: the same in
    // every file, so two renders of one photo are the same bytes.
    const std::vector<std::uint8_t> fixedDate{0x07, 0xE8, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}; // 2024-01-01 00:00:00
    for (const auto space : {exporting::OutputSpace::sRGB, exporting::OutputSpace::displayP3}) {
        TempFolder temp;
        const ExportJob job = jobFor(temp / "dated.png", ExportFormat::png);
        ASSERT_TRUE(exporting::writeExport(export_test::solidPhoto(8, 8, 100, 200, 300, space), job));
        const auto profile = export_test::readWritten(job.output, ExportFormat::png)->iccProfile;
        // The date takes bytes 24 to 35, twelve in all, so the profile must hold at least 36
        // before the range below is formed.
        ASSERT_GE(profile.size(), 36u);
        EXPECT_EQ(std::vector<std::uint8_t>(profile.begin() + 24, profile.begin() + 36), fixedDate);
    }
}

// The values are chosen to show a detour through 8 bits: 12345 would come back as 48 × 257 = 12336
// and 65534 as 65535. 12345 also shows swapped bytes, as 0x3039 would turn into 0x3930 = 14640.
// 257 would survive both and checks only that a small value is kept.
TEST(ExportWriter, SixteenBitFormatsKeepSixteenBitValues)
{
    TempFolder temp;
    const ExportJob job = jobFor(temp / "deep.png", ExportFormat::png);
    ASSERT_TRUE(exporting::writeExport(export_test::solidPhoto(8, 8, 12345, 257, 65534), job));
    const QImage read(QString::fromStdString(job.output.string()));
    // Qt reads an opaque PNG of 16 bits per channel as RGBX64. With any other format the
    // comparison below could be of widened 8-bit values.
    ASSERT_EQ(read.format(), QImage::Format_RGBX64);
    const QRgba64 pixel = read.pixelColor(3, 3).rgba64();
    EXPECT_EQ(pixel.red(), 12345);
    EXPECT_EQ(pixel.green(), 257);
    EXPECT_EQ(pixel.blue(), 65534);
}

// The camera's fields are copied as they stand, but those that describe the pixels must describe
// the export: the dimensions are 120 × 160 as written, and the orientation is 1. The maker note is
// expected to be absent, which the empty text stands for.
TEST(ExportWriter, CopiesCameraLensExposureAndGps)
{
    for (const ExportFormat format : {ExportFormat::jpeg, ExportFormat::heic, ExportFormat::png, ExportFormat::tiff}) {
        SCOPED_TRACE(rawValue(format));
        TempFolder temp;
        const ExportJob job = jobFor(temp / ("meta." + std::string(exporting::fileExtension(format))), format);
        ASSERT_TRUE(exporting::writeExport(export_test::gradientPhoto(120, 160), job));
        const Exiv2::ExifData exif = writtenExif(job.output, format);
        expectFields(exif, {{"Exif.Image.Make", "Apple"},
                            {"Exif.Image.Model", "iPhone 6 Plus"},
                            {"Exif.Photo.LensModel", "iPhone 6 Plus back camera 4.15mm f/2.2"},
                            {"Exif.Photo.ExposureTime", "1/30"},
                            {"Exif.Photo.FNumber", "11/5"},
                            {"Exif.Photo.ISOSpeedRatings", "32"},
                            {"Exif.Photo.DateTimeOriginal", "2014:10:31 13:32:37"},
                            {"Exif.Image.Orientation", "1"},
                            {"Exif.Photo.PixelXDimension", "120"},
                            {"Exif.Photo.PixelYDimension", "160"},
                            {"Exif.Photo.ColorSpace", "1"}, // sRGB
                            {"Exif.Photo.MakerNote", ""}});
        // Only the presence of a position is checked here, so these two lines pass for any
        // coordinates that are not empty.
        EXPECT_FALSE(exifText(exif, "Exif.GPSInfo.GPSLatitude").empty());
        EXPECT_FALSE(exifText(exif, "Exif.GPSInfo.GPSLongitude").empty());
    }
}

TEST(ExportWriter, ARawFilesCaptureValuesAreWrittenAsTheCameraRecordedThem)
{
    // A CRW keeps its exposure in the maker notes' shot information, which no export copies:
    // the standard tags carry what the camera recorded there, and nothing it did not record.
    TempFolder temp;
    // This source is made in the temporary folder, so the folder is created once outside the loop
    // and lives until both exports are read back.
    const fs::path longExposure = temp / "long.crw";
    ASSERT_TRUE(testing_support::writeCrwWithShutterCode(longExposure, testing_support::kFiveSecondsCode));
    struct Case {
        fs::path source;
        std::string exposureTime;
    };
    for (const Case& c : {Case{testing_support::kCanonCrw, "1/203"}, Case{longExposure, "50/10"}}) {
        SCOPED_TRACE(c.source.filename().string());
        // The output takes the stem of its source, so long.crw becomes long.jpg and the two
        // exports in the shared folder do not overwrite each other.
        const ExportJob job = jobFor(temp / (c.source.stem().string() + ".jpg"), ExportFormat::jpeg, c.source);
        ASSERT_TRUE(exporting::writeExport(export_test::gradientPhoto(120, 80), job));
        const auto exif = decodeExif(export_test::readJpeg(job.output)->exif);
        // Values are compared as rationals in text, so the denominator counts too: five seconds
        // must read 50/10, not 5/1. 110/10 is f/11 and 10000/100 is 100 mm. In the lens
        // specification the last two rationals are the apertures, where 0/0 means unknown.
        expectFields(exif, {{"Exif.Image.Model", "Canon EOS D30"},
                            {"Exif.Photo.ExposureTime", c.exposureTime},
                            {"Exif.Photo.FNumber", "110/10"},
                            {"Exif.Photo.ISOSpeedRatings", "100"},
                            {"Exif.Photo.FocalLength", "10000/100"},
                            {"Exif.Photo.DateTimeOriginal", "2002:11:24 15:11:22"},
                            // Lens number 26 stands for several lenses and exiv2 names none: the
                            // file says only that the lens is a 100 mm one.
                            {"Exif.Photo.LensModel", ""},
                            {"Exif.Photo.LensSpecification", "10000/100 10000/100 0/0 0/0"},
                            {"Exif.Photo.PixelXDimension", "120"}});
    }
}

TEST(ExportWriter, ALensTheTableMisnamesIsWrittenAsTheRangeTheFileRecords)
{
    // crw_a's lens number 251 is a 70-200 mm lens in exiv2's table; the file records 16-35 mm and
    // a shot at 31 mm. The export names no lens, and specifies the recorded range.
    TempFolder temp;
    const fs::path source = testing_support::kTestData / "raw/canon_eos_d30_crw_a.crw";
    for (const ExportFormat format : exporting::kAllFormats) {
        SCOPED_TRACE(rawValue(format));
        const ExportJob job = jobFor(temp / ("crw_a." + std::string(exporting::fileExtension(format))), format, source);
        ASSERT_TRUE(exporting::writeExport(export_test::gradientPhoto(120, 80), job));
        const Exiv2::ExifData exif = writtenExif(job.output, format);
        // The rationals are hundredths of a millimetre: 1600/100 to 3500/100 is the 16-35 mm
        // range, and 3100/100 the 31 mm of the shot, which lies inside it. An empty LensModel
        // means that no name may be written.
        expectFields(exif, {{"Exif.Photo.LensModel", ""},
                            {"Exif.Photo.LensSpecification", "1600/100 3500/100 0/0 0/0"},
                            {"Exif.Photo.FocalLength", "3100/100"},
                            {"Exif.Photo.ExifVersion", "48 50 51 48"}}); // "0230": the version that defines it
    }
}

// The pixels handed to the writer are already upright, so the orientation must be 1 whatever the
// source says. A copied rotation would make a viewer turn the picture a second time. 150 × 200 are
// the dimensions of the export, while the model still comes from the source.
TEST(ExportWriter, RotatedSourceIsWrittenUpright)
{
    TempFolder temp;
    const ExportJob job = jobFor(temp / "upright.jpg", ExportFormat::jpeg, kRotatedPhoto);
    ASSERT_TRUE(exporting::writeExport(export_test::gradientPhoto(150, 200), job));
    const auto exif = decodeExif(export_test::readJpeg(job.output)->exif);
    EXPECT_EQ(exifText(exif, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(exifText(exif, "Exif.Photo.PixelXDimension"), "150");
    EXPECT_EQ(exifText(exif, "Exif.Photo.PixelYDimension"), "200");
    EXPECT_EQ(exifText(exif, "Exif.Image.Model"), "Canon PowerShot SX60 HS");
}

// The default source has a camera, exposure and GPS position, so any of these that slipped through
// would add a key to the list.
TEST(ExportWriter, WithoutMetadataOnlyTheOrientationAndWhatJpegRequiresAreWritten)
{
    TempFolder temp;
    ExportJob job = jobFor(temp / "bare.jpg", ExportFormat::jpeg);
    job.includeMetadata = false;
    ASSERT_TRUE(exporting::writeExport(export_test::gradientPhoto(64, 64), job));
    const auto exif = decodeExif(export_test::readJpeg(job.output)->exif);
    std::vector<std::string> keys;
    for (const auto& datum : exif)
        keys.push_back(datum.key());
    // The order of the entries in the block is of no interest here; sorting lets the whole set be
    // compared at once, which catches extra keys as well as missing ones.
    std::ranges::sort(keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"Exif.Image.Orientation", "Exif.Image.ResolutionUnit",
                                              "Exif.Image.XResolution", "Exif.Image.YCbCrPositioning",
                                              "Exif.Image.YResolution"}));
    EXPECT_EQ(exifText(exif, "Exif.Image.Orientation"), "1");
}

TEST(ExportWriter, ResizeAndBorderSetTheWrittenSize)
{
    struct Case {
        const char* name;
        // No value means no resizing. With one, it bounds the longer side of the file, border
        // included, and a photo already smaller keeps its size.
        std::optional<int> longEdge;
        double border;
        int width, height;
    };
    // The border is a fraction of the picture's long edge and is added on all four sides. Without
    // resizing, 0.05 × 600 = 30, so 600 × 400 grows to 660 × 460. With a long edge of 240 and 0.1,
    // the picture must shrink to 200 so that 200 + 2 × 20 = 240; its height is 400 × 200 / 600,
    // about 133, and 133 + 40 = 173.
    const Case cases[] = {
        {"resize off", std::nullopt, 0, 600, 400},
        {"to a long edge of 300", 300, 0, 300, 200},
        {"never enlarged", 800, 0, 600, 400},
        {"the border counts in the long edge", 240, 0.1, 240, 173}, // 200×133 + 20 on each side
        {"border without resize", std::nullopt, 0.05, 660, 460},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        ExportJob job = jobFor(temp / "sized.png", ExportFormat::png);
        job.longEdge = c.longEdge;
        job.borderFraction = c.border;
        ASSERT_TRUE(exporting::writeExport(export_test::gradientPhoto(600, 400), job));
        const auto facts = export_test::readPng(job.output);
        EXPECT_EQ(facts->width, c.width);
        EXPECT_EQ(facts->height, c.height);
    }
}

TEST(ExportWriter, DateStampIsDrawnInsideTheBorder)
{
    TempFolder temp;
    ExportJob job = jobFor(temp / "stamped.png", ExportFormat::png);
    job.dateStamp = exporting::DateStampStyle::dayMonthYear;
    job.borderFraction = 0.05;
    ASSERT_TRUE(exporting::writeExport(export_test::solidPhoto(600, 400, 0, 0, 0), job));
    const QImage read(QString::fromStdString(job.output.string()));
    // Stamp: inset 20 from the picture's corner, which lies 30 inside the file's corner.
    QRect orange;
    // Scans the picture and leaves out the border, whose white would count as red. The photo is
    // black, so a pixel with any red belongs to the stamp, and the union of those pixels is its
    // bounding box. The border is 0.05 × 600 = 30 wide, so the picture covers 30 to 629 across and
    // 30 to 429 down.
    for (int y = 30; y < 430; ++y)
        for (int x = 30; x < 630; ++x)
            if (read.pixelColor(x, y).red() > 0)
                orange |= QRect(x, y, 1, 1);
    ASSERT_FALSE(orange.isNull());
    // QRect::right() is the last column inside the rectangle, hence the + 1 to get the edge. The
    // edge should lie at 630 - 20 = 610, and the bottom one at 410, give or take a pixel for the
    // shape of the glyphs.
    EXPECT_NEAR(orange.right() + 1, 630 - 20, 1);
    EXPECT_NEAR(orange.bottom() + 1, 430 - 20, 1);
    // A corner of the file lies in the border and must stay white, so the stamp is placed by the
    // picture and not by the whole file.
    EXPECT_EQ(read.pixelColor(5, 5), QColor(Qt::white));
}

// Finite values are limited to 0 through 1. NaN and infinity are not clamped but replaced by 0.85,
// so infinity does not become 1.0.
TEST(ExportWriter, EncoderQualityIsClamped)
{
    struct Case {
        double quality, expected;
    };
    for (const Case c : {Case{0.92, 0.92}, {1.2, 1.0}, {-0.5, 0.0}, {std::numeric_limits<double>::quiet_NaN(), 0.85},
                         {std::numeric_limits<double>::infinity(), 0.85}}) {
        SCOPED_TRACE(c.quality);
        EXPECT_DOUBLE_EQ(exporting::encoderQuality(c.quality), c.expected);
    }
}

namespace {

/// The first value of a JPEG file's first quantisation table: 16 × libjpeg's quality scale.
int firstQuantiser(const fs::path& file)
{
    const std::string bytes = testing_support::readText(file);
    // FF DB is the JPEG marker that opens a quantisation table. Two bytes of length and one of
    // precision and table number follow it, so the first value is the sixth byte, at + 5.
    const auto at = bytes.find("\xFF\xDB");
    // Answers -1 when there is no marker or the file ends before the value, which no expected
    // quantiser equals. The cast keeps a value above 127 from turning negative.
    return at == std::string::npos || at + 5 >= bytes.size() ? -1 : static_cast<unsigned char>(bytes[at + 5]);
}

} // namespace

TEST(ExportWriter, TheQualityReachesTheLossyEncoders)
{
    struct Case {
        double quality;
        int quantiser; // libjpeg's luminance table scaled for the quality the encoder got
    };
    // libjpeg scales by 200 - 2q percent from quality 50 up, rounds, and keeps each value at 1 or
    // more. For 92 the scale is 16 %, and 16 × 0.16 = 2.56 gives 3. For 1.2, clamped to 100, the
    // scale is 0 and the value 1. NaN becomes 85, with a scale of 30 %, and 4.8 gives 5.
    const Case cases[] = {{0.5, 16}, {0.92, 3}, {1.2, 1}, {std::numeric_limits<double>::quiet_NaN(), 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        TempFolder temp;
        ExportJob job = jobFor(temp / "q.jpg", ExportFormat::jpeg);
        job.quality = c.quality;
        ASSERT_TRUE(exporting::writeExport(export_test::gradientPhoto(64, 64), job));
        EXPECT_EQ(firstQuantiser(job.output), c.quantiser);
    }
    TempFolder temp;
    std::uintmax_t sizes[2] = {};
    // HEIC has no such table to read here, so the same picture is written at two qualities and the
    // file sizes are compared.
    for (const int i : {0, 1}) {
        ExportJob job = jobFor(temp / (i == 0 ? "low.heic" : "high.heic"), ExportFormat::heic);
        job.quality = i == 0 ? 0.2 : 0.95;
        ASSERT_TRUE(exporting::writeExport(export_test::gradientPhoto(512, 384), job));
        sizes[i] = fs::file_size(job.output);
    }
    // A factor of two is asked for, so that a small chance difference in size does not pass for
    // the quality having been used.
    EXPECT_LT(sizes[0] * 2, sizes[1]) << "a low HEIC quality makes a much smaller file";
}

TEST(ExportWriter, CopiesIptcIntoEveryFormat)
{
    TempFolder temp;
    const fs::path source = temp / "captioned.jpg";
    // The captions are written into a copy, so the shared test photo stays unchanged.
    fs::copy_file("../shared/testdata/jpeg/pentax_ist_d.jpg", source);
    {
        // The block closes the image before the exports below open the same file. writeMetadata()
        // is what puts the changes on disk; without it the source would still have its old IPTC.
        auto image = Exiv2::ImageFactory::open(source.string());
        image->readMetadata();
        auto& iptc = image->iptcData();
        iptc["Iptc.Envelope.CharacterSet"] = std::string("\x1b%G"); // UTF-8
        iptc["Iptc.Application2.Caption"] = std::string("Harbour at dawn, Bryggen");
        // Keywords is a repeatable dataset: add() appends an entry each time, while assigning
        // through the brackets would leave a single keyword.
        for (const char* keyword : {"harbour", "Norway"}) {
            Exiv2::StringValue value(keyword);
            iptc.add(Exiv2::IptcKey("Iptc.Application2.Keywords"), &value);
        }
        iptc["Iptc.Application2.Copyright"] = std::string("© Ada Photographer");
        image->writeMetadata();
    }
    for (const ExportFormat format : exporting::kAllFormats) {
        SCOPED_TRACE(rawValue(format));
        const ExportJob job = jobFor(temp / ("out." + std::string(exporting::fileExtension(format))), format, source);
        ASSERT_TRUE(exporting::writeExport(export_test::gradientPhoto(64, 48), job));
        if (format == ExportFormat::heic) {
            // HEIF has no place for IPTC: the XMP mirrors it.
            Exiv2::XmpData xmp;
            // The parser answers 0 on success. XMP keeps the description and rights as texts by
            // language, so their text starts with lang="x-default", while the subject is a list
            // that prints joined by commas.
            ASSERT_EQ(Exiv2::XmpParser::decode(xmp, export_test::readHeic(job.output)->xmp), 0);
            EXPECT_EQ(xmp["Xmp.dc.description"].toString(), "lang=\"x-default\" Harbour at dawn, Bryggen");
            EXPECT_EQ(xmp["Xmp.dc.subject"].toString(), "harbour, Norway");
            EXPECT_EQ(xmp["Xmp.dc.rights"].toString(), "lang=\"x-default\" © Ada Photographer");
            continue;
        }
        auto written = Exiv2::ImageFactory::open(job.output.string());
        written->readMetadata();
        const auto& iptc = written->iptcData();
        const auto caption = iptc.findKey(Exiv2::IptcKey("Iptc.Application2.Caption"));
        ASSERT_NE(caption, iptc.end());
        EXPECT_EQ(caption->toString(), "Harbour at dawn, Bryggen");
        EXPECT_EQ(iptc.findKey(Exiv2::IptcKey("Iptc.Application2.Copyright"))->toString(), "© Ada Photographer");
        // Collects every keyword, since findKey would return only the first. The order must be
        // that of the source: a sort by bytes would put "Norway" ahead of "harbour".
        std::vector<std::string> keywords;
        for (const auto& datum : iptc)
            if (datum.key() == "Iptc.Application2.Keywords")
                keywords.push_back(datum.toString());
        EXPECT_EQ(keywords, (std::vector<std::string>{"harbour", "Norway"}));
    }
}

TEST(ExportWriter, PngCarriesItsMetadataOnceAheadOfThePixels)
{
    TempFolder temp;
    const ExportJob job = jobFor(temp / "once.png", ExportFormat::png);
    ASSERT_TRUE(exporting::writeExport(export_test::gradientPhoto(32, 32), job));
    const auto chunks = export_test::pngChunkTypes(job.output);
    // Counts the chunks rather than looking for one, because a second copy of the EXIF or the
    // profile would go unnoticed by a reader that stops at the first.
    EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "eXIf"), 1);
    EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "iCCP"), 1);
    const auto firstPixels = std::find(chunks.begin(), chunks.end(), "IDAT");
    // The search ends at the first IDAT, so an eXIf chunk behind the pixels is not found and
    // firstPixels comes back.
    EXPECT_NE(std::find(chunks.begin(), firstPixels, "eXIf"), firstPixels) << "readers look for eXIf before IDAT";
    EXPECT_EQ(chunks.back(), "IEND");
}

TEST(ExportWriter, UnreadableSourceMetadataStillWritesTheFile)
{
    TempFolder temp;
    // The file starts with the JPEG marker FF D8 and goes on with plain text, so it looks like a
    // JPEG but yields no metadata.
    testing_support::writeText(temp / "broken.jpg", "\xFF\xD8 not really a JPEG");
    const ExportJob job = jobFor(temp / "out.jpg", ExportFormat::jpeg, temp / "broken.jpg");
    // Metadata that cannot be read must not cost the user the picture: the export still reports
    // success, with the same five tags as a job that excludes metadata.
    ASSERT_TRUE(exporting::writeExport(export_test::gradientPhoto(64, 48), job));
    const auto exif = decodeExif(export_test::readJpeg(job.output)->exif);
    // The orientation, and what JPEG requires of any EXIF block: resolution, YCbCr positioning.
    EXPECT_EQ(exif.count(), 5);
    EXPECT_EQ(exifText(exif, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(exifText(exif, "Exif.Image.Make"), "");
}

// A metadata block with nothing in it is left out rather than written empty, in every format: a
// reader takes an empty GPS block for a fault (TIFF's check asks it for a processing method), and
// a field with no value says nothing.
TEST(ExportWriter, FieldsAndBlocksWithNothingInThemAreLeftOut)
{
    TempFolder temp;
    // Builds a value from raw bytes with an explicit type. DataValue keeps its own copy, so the
    // local vector may go.
    const auto bytes = [](std::initializer_list<Exiv2::byte> values, Exiv2::TypeId type) {
        const std::vector<Exiv2::byte> data(values);
        return Exiv2::DataValue(data.data(), long(data.size()), Exiv2::invalidByteOrder, type);
    };
    // Parses rationals separated by spaces, such as "60/1 23/1 0/1" for 60° 23′ 0″.
    const auto rationals = [](const char* text) {
        Exiv2::URationalValue value;
        value.read(text);
        return value;
    };
    // An EXIF comment starts with eight bytes that name its character set. Here nothing follows
    // them, so the field has bytes but no text.
    const Exiv2::DataValue emptyComment = bytes({'A', 'S', 'C', 'I', 'I', 0, 0, 0}, Exiv2::undefined);
    const Exiv2::DataValue version = bytes({2, 3, 0, 0}, Exiv2::unsignedByte);
    struct Case {
        const char* name;
        // Changes the metadata of a fresh copy of the source photo before it is exported. A case
        // that leaves out its last member expects no IPTC in the result.
        std::function<void(Exiv2::ExifData&, Exiv2::IptcData&)> write;
        std::vector<const char*> kept;    ///< keys written
        std::vector<const char*> dropped; ///< keys left out
        bool keepsIptc = false;
    };
    const Case cases[] = {
        {"a GPS block of its version alone",
         [&](Exiv2::ExifData& exif, Exiv2::IptcData&) { exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSVersionID"), &version); },
         {"Exif.Image.Make"}, {"Exif.GPSInfo.GPSVersionID"}},
        {"a GPS block of void fields",
         [&](Exiv2::ExifData& exif, Exiv2::IptcData&) {
             // Covers the ways a field can be void: an empty text, a blank one, rationals of 0/0,
             // and a comment with only its character set. None of them may keep the block alive,
             // so the version must be gone as well.
             exif["Exif.GPSInfo.GPSLatitudeRef"] = std::string("");
             exif["Exif.GPSInfo.GPSLongitudeRef"] = std::string(" ");
             const auto undefined = rationals("0/0 0/0 0/0");
             exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), &undefined);
             exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude"), &undefined);
             exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSProcessingMethod"), &emptyComment);
         },
         {}, {"Exif.GPSInfo.GPSLatitudeRef", "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSVersionID"}},
        {"references without their values and a position without a fix",
         [&](Exiv2::ExifData& exif, Exiv2::IptcData&) {
             exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSVersionID"), &version);
             exif["Exif.GPSInfo.GPSLatitudeRef"] = std::string("N");
             exif["Exif.GPSInfo.GPSLongitudeRef"] = std::string("E");
             // Zero latitude together with zero longitude is taken as no fix and not as a place.
             // Once both are dropped, N and E refer to nothing and must go too.
             const auto nowhere = rationals("0/1 0/1 0/1");
             exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), &nowhere);
             exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude"), &nowhere);
             // A reference of 1 means below sea level, but there is no altitude to go with it,
             // just as the "T" below has no direction.
             const auto belowSeaLevel = bytes({1}, Exiv2::unsignedByte);
             exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSAltitudeRef"), &belowSeaLevel);
             exif["Exif.GPSInfo.GPSImgDirectionRef"] = std::string("T");
         },
         {}, {"Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSAltitudeRef", "Exif.GPSInfo.GPSImgDirectionRef",
              "Exif.GPSInfo.GPSVersionID"}},
        {"a GPS time without a place keeps its block",
         [&](Exiv2::ExifData& exif, Exiv2::IptcData&) {
             exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSVersionID"), &version);
             // The time 10:30:00 is information in itself, so the block and its version stay,
             // while the latitude reference without a latitude is still dropped.
             const auto time = rationals("10/1 30/1 0/1");
             exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSTimeStamp"), &time);
             exif["Exif.GPSInfo.GPSDateStamp"] = std::string("2024:05:01");
             exif["Exif.GPSInfo.GPSLatitudeRef"] = std::string("N"); // of no latitude
         },
         {"Exif.GPSInfo.GPSTimeStamp", "Exif.GPSInfo.GPSDateStamp", "Exif.GPSInfo.GPSVersionID"},
         {"Exif.GPSInfo.GPSLatitudeRef"}},
        {"a position keeps its block, without its void fields",
         [&](Exiv2::ExifData& exif, Exiv2::IptcData&) {
             exif["Exif.GPSInfo.GPSLatitudeRef"] = std::string("N");
             exif["Exif.GPSInfo.GPSLongitudeRef"] = std::string("E");
             // 60° 23′ N, 5° 19′ E is a real position, so the references stay. This case writes no
             // GPS version itself, yet expects one in the export.
             const auto latitude = rationals("60/1 23/1 0/1");
             const auto longitude = rationals("5/1 19/1 0/1");
             const auto altitude = rationals("0/0");
             exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), &latitude);
             exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude"), &longitude);
             exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSAltitude"), &altitude);
             exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSProcessingMethod"), &emptyComment);
         },
         {"Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLongitudeRef", "Exif.GPSInfo.GPSVersionID"},
         {"Exif.GPSInfo.GPSAltitude", "Exif.GPSInfo.GPSProcessingMethod"}},
        {"void texts and comments",
         [&](Exiv2::ExifData& exif, Exiv2::IptcData&) {
             // A text of spaces counts as void. FNumber, which comes from the source photo, shows
             // that its neighbours are not dropped along with it.
             exif["Exif.Image.Artist"] = std::string("   ");
             exif.add(Exiv2::ExifKey("Exif.Photo.UserComment"), &emptyComment);
         },
         {"Exif.Photo.FNumber"}, {"Exif.Image.Artist", "Exif.Photo.UserComment"}},
        {"IPTC records of versions alone",
         [&](Exiv2::ExifData&, Exiv2::IptcData& iptc) {
             // Record versions only describe the block, and the caption is blank, so no dataset
             // with content is left and the whole IPTC block must be missing.
             iptc["Iptc.Envelope.ModelVersion"] = std::uint16_t(4);
             iptc["Iptc.Application2.RecordVersion"] = std::uint16_t(4);
             iptc["Iptc.Application2.Caption"] = std::string("  ");
         },
         {}, {}},
        {"IPTC with a caption keeps its block",
         [&](Exiv2::ExifData&, Exiv2::IptcData& iptc) {
             iptc["Iptc.Application2.RecordVersion"] = std::uint16_t(4);
             // One caption with text is enough to keep the block; the empty byline beside it must
             // still be left out.
             iptc["Iptc.Application2.Caption"] = std::string("Bryggen");
             iptc["Iptc.Application2.Byline"] = std::string("");
         },
         {}, {}, true},
    };
    for (const Case& c : cases) {
        // The cases share one folder, so the name of the case goes into each file. The word
        // "source" keeps the source apart from the JPEG export of the same case.
        const fs::path source = temp / (std::string(c.name) + " source.jpg");
        fs::copy_file("../shared/testdata/jpeg/pentax_ist_d.jpg", source);
        {
            auto image = Exiv2::ImageFactory::open(source.string());
            image->readMetadata();
            c.write(image->exifData(), image->iptcData());
            image->writeMetadata();
        }
        for (const ExportFormat format : exporting::kAllFormats) {
            SCOPED_TRACE(std::string(c.name) + " as " + std::string(rawValue(format)));
            const ExportJob job = jobFor(temp / (std::string(c.name) + "." + std::string(exporting::fileExtension(format))),
                                         format, source);
            ASSERT_TRUE(exporting::writeExport(export_test::gradientPhoto(64, 48), job));
            const Exiv2::ExifData exif = writtenExif(job.output, format);
            for (const char* key : c.kept)
                EXPECT_NE(exif.findKey(Exiv2::ExifKey(key)), exif.end()) << key << " left out";
            for (const char* key : c.dropped)
                EXPECT_EQ(exif.findKey(Exiv2::ExifKey(key)), exif.end()) << key << " written";
            if (format == ExportFormat::heic) {
                // The XMP in a HEIC file comes from the IPTC, so it must be empty exactly when the
                // case keeps no IPTC.
                EXPECT_EQ(export_test::readHeic(job.output)->xmp.empty(), !c.keepsIptc) << "XMP mirroring the IPTC";
                continue;
            }
            auto written = Exiv2::ImageFactory::open(job.output.string());
            written->readMetadata();
            const Exiv2::IptcData& iptc = written->iptcData();
            EXPECT_EQ(!iptc.empty(), c.keepsIptc);
            // Checked for each case, but only the last one writes a byline; there the block is
            // present and the empty dataset alone must be missing.
            EXPECT_EQ(iptc.findKey(Exiv2::IptcKey("Iptc.Application2.Byline")), iptc.end()) << "a void dataset";
        }
    }
}
