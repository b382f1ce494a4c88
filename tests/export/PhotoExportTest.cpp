#include "export/PhotoExport.h"

#include "WrittenFiles.h"
#include "support/HangLimit.h"
#include "support/PositionlessGpsPhoto.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

// The whole export path on real files: decode, develop with the recipe, write, read back.

namespace {

namespace fs = std::filesystem;
using exporting::ExportFormat;
using exporting::PhotoExport;
using testing_support::TempFolder;

PhotoExport exportOf(const fs::path& source, const fs::path& output, const core::Adjustments& recipe = {})
{
    PhotoExport request;
    request.photo.url = fs::absolute(source);
    request.photo.name = source.stem().string();
    request.recipe = recipe;
    request.job.output = output;
    request.job.format = ExportFormat::png;
    request.job.longEdge.reset();
    request.job.isCancelled = exporting::neverCancelled;
    return request;
}

QImage written(const fs::path& file)
{
    return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
}

struct Centroid {
    double x = 0;
    double y = 0;
};

/// The centre of the dark pixels of `image` between columns `from` and `to`, in pixel units of
/// the image (pixel centres at half-integers).
Centroid darkCentroid(const QImage& image, int from, int to)
{
    double sum = 0, x = 0, y = 0;
    for (int row = 0; row < image.height(); ++row) {
        for (int column = from; column < to; ++column) {
            const double weight = std::max(0.0, 0.6 - qGray(image.pixel(column, row)) / 255.0);
            sum += weight;
            x += weight * (column + 0.5);
            y += weight * (row + 0.5);
        }
    }
    return sum > 0 ? Centroid{x / sum, y / sum} : Centroid{};
}

} // namespace

TEST(PhotoExport, AStraightenedCropFramesAReducedDevelopmentAsAFullOne)
{
    TempFolder temp;
    // White with two dark discs towards opposite corners: their centres show framing and scale.
    QImage source(1203, 801, QImage::Format_RGB32);
    source.fill(Qt::white);
    {
        QPainter painter(&source);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QPointF(330.3, 270.6), 22, 22);
        painter.drawEllipse(QPointF(890.8, 560.2), 22, 22);
    }
    ASSERT_TRUE(source.save(QString::fromStdString((temp / "discs.png").string())));

    struct Case {
        double degrees;
        int longEdge;
    };
    // Each of these missed by a pixel in size or by more than half a pixel in framing when the
    // crop was decided at the reduced size.
    for (const Case c : {Case{3.7, 241}, Case{-11, 133}, Case{-11, 150}, Case{8.2, 133}}) {
        SCOPED_TRACE(std::to_string(c.degrees) + "°, long edge " + std::to_string(c.longEdge));
        core::Adjustments recipe;
        recipe.straighten = c.degrees;
        recipe.cropLeft = 0.093;
        recipe.cropTop = 0.051;
        recipe.cropBottom = 0.017;
        // Full resolution as the reference; then a long edge, which develops at a quarter or less.
        const fs::path full = temp / "full.png", reduced = temp / "reduced.png";
        fs::remove(full);
        fs::remove(reduced);
        ASSERT_TRUE(exporting::admitAndExport(exportOf(temp / "discs.png", full, recipe)));
        PhotoExport small = exportOf(temp / "discs.png", reduced, recipe);
        small.job.longEdge = c.longEdge;
        ASSERT_TRUE(exporting::admitAndExport(small));

        const QImage reference = written(full);
        const QImage image = written(reduced);
        const double k = double(c.longEdge) / std::max(reference.width(), reference.height());
        EXPECT_EQ(image.width(), int(std::ceil(reference.width() * k - 1e-3)));
        EXPECT_EQ(image.height(), int(std::ceil(reference.height() * k - 1e-3)));
        // Resampling at another size moves the centre of a small disc a little by itself.
        constexpr double kTolerance = 0.3;
        for (const bool left : {true, false}) {
            const Centroid expected = darkCentroid(reference, left ? 0 : reference.width() / 2,
                                                   left ? reference.width() / 2 : reference.width());
            const Centroid found = darkCentroid(image, left ? 0 : image.width() / 2, left ? image.width() / 2 : image.width());
            // Both images start at the picture's lower-left corner; rounding out to whole pixels
            // adds rows at the top.
            EXPECT_NEAR(found.x, expected.x * k, kTolerance) << (left ? "left disc" : "right disc");
            EXPECT_NEAR(image.height() - found.y, (reference.height() - expected.y) * k, kTolerance)
                << (left ? "left disc" : "right disc");
        }
    }
}

namespace {

double linearFromCode(double code)
{
    const double v = code / 65535;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double codeFromLinear(double linear)
{
    const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return v * 65535;
}

/// The mean difference of two images of one size, in 8-bit levels.
double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / (a.width() * a.height());
}

} // namespace

TEST(PhotoExport, DisplayP3PixelsAreTheSameColoursInP3)
{
    TempFolder temp;
    QImage source(48, 32, QImage::Format_RGB32);
    source.fill(QColor(200, 60, 40)); // inside both gamuts, far from grey
    ASSERT_TRUE(source.save(QString::fromStdString((temp / "red.png").string())));
    PhotoExport srgb = exportOf(temp / "red.png", temp / "srgb.png");
    PhotoExport p3 = exportOf(temp / "red.png", temp / "p3.png");
    p3.colourSpace = exporting::OutputSpace::displayP3;
    ASSERT_TRUE(exporting::admitAndExport(srgb));
    ASSERT_TRUE(exporting::admitAndExport(p3));

    const QRgba64 s = QImage(QString::fromStdString(srgb.job.output.string())).pixelColor(20, 15).rgba64();
    const QRgba64 p = QImage(QString::fromStdString(p3.job.output.string())).pixelColor(20, 15).rgba64();
    // Linear sRGB to linear Display P3 (both D65).
    const double r = linearFromCode(s.red()), g = linearFromCode(s.green()), b = linearFromCode(s.blue());
    const double expected[3] = {codeFromLinear(0.8224621 * r + 0.1775380 * g),
                                codeFromLinear(0.0331941 * r + 0.9668058 * g),
                                codeFromLinear(0.0170827 * r + 0.0723974 * g + 0.9105199 * b)};
    EXPECT_NEAR(p.red(), expected[0], 200);
    EXPECT_NEAR(p.green(), expected[1], 200);
    EXPECT_NEAR(p.blue(), expected[2], 200);
    EXPECT_LT(p.red() + 3000, s.red()) << "the same red has a smaller red value in the wider space";
}

TEST(PhotoExport, ARotatedPhotoIsWrittenUpright)
{
    TempFolder temp;
    const fs::path photo = "../shared/testdata/jpeg/canon_sx60hs_rot90.jpg"; // stored 2048 × 1536, turned 90°
    PhotoExport request = exportOf(photo, temp / "upright.png");
    request.job.longEdge = 256;
    ASSERT_TRUE(exporting::admitAndExport(request));

    const QImage image = written(request.job.output);
    ASSERT_EQ(image.size(), QSize(192, 256));
    QImageReader reader(QString::fromStdString(photo.string()));
    reader.setAutoTransform(true);
    const QImage upright = reader.read().scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_RGB32);
    const QImage turnedOver = upright.transformed(QTransform().rotate(180));
    const double difference = meanDifference(image, upright);
    EXPECT_LT(difference, 12);
    EXPECT_LT(difference * 3, meanDifference(image, turnedOver));
}

TEST(PhotoExport, TheGateAdmitsTheSizeActuallyDeveloped)
{
    // 2048 × 1536: a 300 px long edge develops at a quarter (the smallest halving that still
    // leaves more than 301 px), and the estimate is of that size, not of the file's.
    PhotoExport request = exportOf("../shared/testdata/jpeg/htc_g1_tahoe_gps.jpg", "unused.png");
    constexpr std::int64_t kBytesPerPixel = 48;
    EXPECT_EQ(exporting::exportWorkEstimate(request), 2048 * 1536 * kBytesPerPixel) << "full size";
    request.job.longEdge = 300;
    EXPECT_EQ(exporting::exportWorkEstimate(request), 512 * 384 * kBytesPerPixel);
    request.job.longEdge = 1600;
    EXPECT_EQ(exporting::exportWorkEstimate(request), 2048 * 1536 * kBytesPerPixel) << "a half would be too small";
}

// Every shared test photo exported in every format, with its metadata: exiftool's validation of
// the written file finds no fault that it does not find in the source.
namespace {

/// What exiftool reads of one file: its validation warnings and every tag's value by its group
/// and name ("GPS:GPSAltitude", "IFD0:Make", "ExifIFD:LensModel"), the group as exiftool names
/// the directory it read the tag from.
struct Reading {
    std::set<std::string> warnings;
    std::map<std::string, std::string> values;
};

/// exiftool's reading of each file, by path as given; nothing when exiftool cannot be run.
std::optional<std::map<std::string, Reading>> exiftoolReadings(const std::vector<fs::path>& files)
{
    // "-execute" reads the files in turn, each after its own heading.
    QStringList arguments;
    for (const fs::path& file : files) {
        arguments << QStringLiteral("-echo") << QStringLiteral("==== ") + QString::fromStdString(file.string())
                  << QStringLiteral("-a") << QStringLiteral("-s") << QStringLiteral("-G1") << QStringLiteral("-All")
                  << QStringLiteral("-validate")
                  << QString::fromStdString(file.string()) << QStringLiteral("-execute");
    }
    QProcess process;
    process.start(QStringLiteral("exiftool"), arguments);
    if (!process.waitForFinished(testing_support::kHangLimitMilliseconds) || process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    std::map<std::string, Reading> byFile;
    Reading* current = nullptr;
    for (const QByteArray& raw : process.readAllStandardOutput().split('\n')) {
        const std::string line = raw.trimmed().toStdString();
        if (line.starts_with("==== ")) {
            current = &byFile[line.substr(5)];
            continue;
        }
        const auto colon = line.find(':');
        if (current == nullptr || colon == std::string::npos)
            continue;
        // "[GPS]           GPSAltitude                     : 1.6 m"
        static const std::regex groupAndName(R"(\[([\w-]+)\]\s+(\w+)\s*)");
        std::smatch found;
        const std::string heading = line.substr(0, colon);
        if (!std::regex_match(heading, found, groupAndName))
            continue;
        const std::string tag = found[2].str();
        const auto start = line.find_first_not_of(' ', colon + 1);
        const std::string value = start == std::string::npos ? std::string() : line.substr(start);
        if (tag == "Warning" || tag == "Error")
            current->warnings.insert(value);
        else
            current->values.emplace(found[1].str() + ":" + tag, value);
    }
    return byFile;
}

/// A value the export copied as the source holds it, which exiftool checks only in the export's
/// format ("fused" as the GPS processing method of a PNG, say): the source's fault, not the
/// export's.
bool copiedAsItWas(const std::string& warning, const Reading& source, const Reading& output)
{
    static const std::regex invalid(R"(Invalid value for (\w+) tag 0x[0-9a-f]{4} (\w+))");
    std::smatch found;
    if (!std::regex_match(warning, found, invalid))
        return false;
    const std::string key = found[1].str() + ":" + found[2].str();
    const auto theirs = source.values.find(key);
    const auto ours = output.values.find(key);
    return theirs != source.values.end() && ours != output.values.end() && theirs->second == ours->second;
}

/// A value exiftool shows for a field that holds none: nothing, an unknown code of nothing, or
/// undefined numbers.
bool isVoid(const std::string& value)
{
    return value.empty() || value == "Unknown ()" || value.starts_with("undef");
}

/// The GPS fields of a reading that hold something, by name; a block of its version alone holds
/// nothing that an export keeps.
std::map<std::string, std::string> meaningfulGps(const Reading& reading)
{
    std::map<std::string, std::string> fields;
    for (const auto& [key, value] : reading.values) {
        if (key.starts_with("GPS:") && !isVoid(value))
            fields.emplace(key, value);
    }
    if (fields.size() == 1 && fields.contains("GPS:GPSVersionID"))
        fields.clear();
    return fields;
}

/// exiftool 12's check of a TIFF requires a GPS processing method, where EXIF makes it optional
/// and exiftool's own check of a JPEG does not ask for it. A source whose GPS block says
/// something (a position, a time, an altitude) but not how it was found gives the export nothing
/// true to write there. A GPS block of its version alone is left out, so it never asks.
bool asksForAnUnknownMethod(const std::string& warning, const Reading& source)
{
    return warning == "Missing required TIFF GPS tag 0x001b GPSProcessingMethod" && !meaningfulGps(source).empty();
}

/// exiftool's check of a TIFF calls EXIF's pixel dimensions, which EXIF defines for compressed
/// data, not allowed there; every export still says its written size in them.
bool namesTheWrittenSize(const std::string& warning, const fs::path& output)
{
    return output.extension() == ".tif"
           && (warning == "[minor] ExifIFD tag 0xa002 ExifImageWidth is not allowed in TIFF"
               || warning == "[minor] ExifIFD tag 0xa003 ExifImageHeight is not allowed in TIFF");
}

struct Written {
    fs::path source;
    fs::path output;
    ExportFormat format;
};

/// Each of `sources` exported into `folder` in every format with its metadata, through the
/// export path a user's export takes, at a long edge of 256 (the metadata is the same at any
/// size).
std::vector<Written> exportedInEveryFormat(const std::vector<fs::path>& sources, const fs::path& folder)
{
    std::vector<Written> written;
    for (const fs::path& source : sources) {
        const auto photo = core::Photo::fromDirectoryEntry(source, source.parent_path());
        EXPECT_TRUE(photo) << source;
        if (!photo)
            continue;
        for (const ExportFormat format : exporting::kAllFormats) {
            exporting::PhotoExport request;
            request.photo = *photo;
            request.job.output = folder / (source.stem().string() + "." + std::string(exporting::fileExtension(format)));
            request.job.format = format;
            request.job.longEdge = 256;
            request.job.includeMetadata = true;
            request.job.isCancelled = exporting::neverCancelled;
            const auto result = exporting::admitAndExport(request);
            EXPECT_TRUE(result) << request.job.output << ": " << (result ? std::string() : result.error().userText());
            if (result)
                written.push_back({source, request.job.output, format});
        }
    }
    return written;
}

/// The sources and the exports, for one reading.
std::vector<fs::path> sourcesAndOutputs(const std::vector<fs::path>& sources, const std::vector<Written>& written)
{
    std::vector<fs::path> files = sources;
    for (const Written& w : written)
        files.push_back(w.output);
    return files;
}

} // namespace

TEST(PhotoExport, NoExportOfATestPhotoHasAMetadataFaultItsSourceLacks)
{
    testing_support::TempFolder temp;
    const std::vector<fs::path> sources = testing_support::sharedPhotos();
    const std::vector<Written> written = exportedInEveryFormat(sources, temp.path());
    ASSERT_EQ(written.size(), sources.size() * exporting::kAllFormats.size());

    const auto readings = exiftoolReadings(sourcesAndOutputs(sources, written));
    if (!readings)
        GTEST_SKIP() << "exiftool is not installed (Debian: libimage-exiftool-perl): exports not validated";

    std::cout << "| export | warnings its source lacks |\n|---|---|\n";
    for (const Written& w : written) {
        ASSERT_TRUE(readings->contains(w.output.string())) << w.output;
        const Reading& source = readings->at(w.source.string());
        const Reading& output = readings->at(w.output.string());
        std::vector<std::string> added;
        for (const std::string& warning : output.warnings) {
            if (!source.warnings.contains(warning) && !asksForAnUnknownMethod(warning, source)
                && !namesTheWrittenSize(warning, w.output) && !copiedAsItWas(warning, source, output))
                added.push_back(warning);
        }
        std::string shown;
        for (const std::string& warning : added)
            shown += (shown.empty() ? "" : "; ") + warning;
        std::cout << "| " << w.output.filename().string() << " | " << (shown.empty() ? "none" : shown) << " |\n";
        EXPECT_TRUE(added.empty()) << w.output.filename() << " from " << w.source.filename() << ": " << shown;
    }
}

namespace {

/// The camera, lens and date fields of EXIF's directories, as exiftool names them by group.
const std::set<std::string> kCameraLensAndDateFields = {
    "IFD0:Make", "IFD0:Model", "IFD0:ModifyDate", "ExifIFD:DateTimeOriginal", "ExifIFD:CreateDate",
    "ExifIFD:OffsetTime", "ExifIFD:OffsetTimeOriginal", "ExifIFD:OffsetTimeDigitized", "ExifIFD:SubSecTime",
    "ExifIFD:SubSecTimeOriginal", "ExifIFD:SubSecTimeDigitized", "ExifIFD:SerialNumber", "ExifIFD:OwnerName",
    "ExifIFD:LensInfo", "ExifIFD:LensMake", "ExifIFD:LensModel", "ExifIFD:LensSerialNumber", "ExifIFD:FocalLength",
    "ExifIFD:FocalLengthIn35mmFormat", "ExifIFD:MaxApertureValue"};

/// A CRW keeps its camera and capture date in its own directory; an export writes them to EXIF.
const std::map<std::string, std::string> kRawDirectoryFields = {
    {"CanonRaw:Make", "IFD0:Make"}, {"CanonRaw:Model", "IFD0:Model"},
    {"CanonRaw:DateTimeOriginal", "ExifIFD:DateTimeOriginal"}};

/// The fields of `source` an export must carry with the same value, under the key the export has
/// them: every GPS field of a GPS block that says something, and the camera, lens and date
/// fields.
std::map<std::string, std::string> fieldsKept(const Reading& source)
{
    std::map<std::string, std::string> fields = meaningfulGps(source);
    for (const auto& [key, value] : source.values) {
        if (kCameraLensAndDateFields.contains(key) && !isVoid(value))
            fields.emplace(key, value);
        if (const auto raw = kRawDirectoryFields.find(key); raw != kRawDirectoryFields.end() && !isVoid(value))
            fields.emplace(raw->second, value);
    }
    return fields;
}

} // namespace

// Every format carries each GPS, EXIF date, camera and lens field of its source with the value
// the source holds, read by another reader than the one that wrote it; a GPS block without a
// position keeps its time, altitude and direction, and one of its version alone is left out.
// Every export that has an EXIF block says its written size there.
TEST(PhotoExport, EveryFormatKeepsTheGpsDateCameraAndLensFieldsOfItsSource)
{
    testing_support::TempFolder temp;
    std::vector<fs::path> sources = testing_support::sharedPhotos();
    const fs::path positionless = temp / "sources" / "positionless_gps.jpg";
    fs::create_directories(positionless.parent_path());
    ASSERT_TRUE(testing_support::writePositionlessGpsPhoto(positionless));
    sources.push_back(positionless);
    const std::vector<Written> written = exportedInEveryFormat(sources, temp.path());
    ASSERT_EQ(written.size(), sources.size() * exporting::kAllFormats.size());
    const auto readings = exiftoolReadings(sourcesAndOutputs(sources, written));
    if (!readings)
        GTEST_SKIP() << "exiftool is not installed (Debian: libimage-exiftool-perl): exports not compared";

    const std::map<std::string, std::string> positionlessFields = {
        {"GPS:GPSDateStamp", "2024:05:01"}, {"GPS:GPSTimeStamp", "10:30:15"},
        {"GPS:GPSAltitude", "1.6 m"}, {"GPS:GPSAltitudeRef", "Below Sea Level"},
        {"GPS:GPSImgDirection", "72"}, {"GPS:GPSImgDirectionRef", "True North"},
        {"ExifIFD:LensModel", "smc PENTAX-FA 77mm F1.8 Limited"}, {"ExifIFD:SerialNumber", "4711023"}};
    int sourcesWithVersionOnlyGps = 0;
    for (const Written& w : written) {
        SCOPED_TRACE(w.output.filename().string() + " from " + w.source.filename().string());
        ASSERT_TRUE(readings->contains(w.output.string()));
        const Reading& source = readings->at(w.source.string());
        const Reading& output = readings->at(w.output.string());
        const std::map<std::string, std::string> kept = fieldsKept(source);
        for (const auto& [key, value] : kept) {
            const auto found = output.values.find(key);
            EXPECT_TRUE(found != output.values.end() && found->second == value)
                << key << ": " << value << " became " << (found == output.values.end() ? "nothing" : found->second);
        }
        if (w.source == positionless) {
            for (const auto& [key, value] : positionlessFields)
                EXPECT_EQ(kept.contains(key) ? kept.at(key) : "", value) << "the source's " << key;
        }
        const bool sourceHasGps = std::ranges::any_of(source.values, [](const auto& entry) { return entry.first.starts_with("GPS:"); });
        if (sourceHasGps && meaningfulGps(source).empty()) {
            sourcesWithVersionOnlyGps += w.format == ExportFormat::jpeg;
            EXPECT_FALSE(std::ranges::any_of(output.values, [](const auto& entry) { return entry.first.starts_with("GPS:"); }))
                << "a GPS block that says nothing";
        }
        if (output.values.contains("ExifIFD:ExifVersion")) {
            const auto facts = export_test::readWritten(w.output, w.format);
            ASSERT_TRUE(facts);
            EXPECT_EQ(output.values.contains("ExifIFD:ExifImageWidth") ? output.values.at("ExifIFD:ExifImageWidth") : "",
                      std::to_string(facts->width));
            EXPECT_EQ(output.values.contains("ExifIFD:ExifImageHeight") ? output.values.at("ExifIFD:ExifImageHeight") : "",
                      std::to_string(facts->height));
        }
    }
    EXPECT_GE(sourcesWithVersionOnlyGps, 1) << "no shared photo has a GPS block of its version alone";
}

// A reduced export reads the photo's own edge pixels past its edges, as the canvas does: a flat
// photo stays flat up to its last row and column at any size.
TEST(PhotoExport, AReducedFlatPhotoStaysFlatUpToItsEdges)
{
    TempFolder temp;
    const fs::path source = temp / "flat.png";
    QImage flat(401, 301, QImage::Format_RGB32);
    flat.fill(qRgb(200, 40, 40));
    ASSERT_TRUE(flat.save(QString::fromStdString(source.string())));
    for (const int longEdge : {200, 37, 7}) {
        SCOPED_TRACE("long edge " + std::to_string(longEdge));
        PhotoExport request = exportOf(source, temp / ("reduced-" + std::to_string(longEdge) + ".png"));
        request.job.longEdge = longEdge;
        ASSERT_TRUE(exporting::admitAndExport(request));
        const QImage image = written(request.job.output);
        ASSERT_EQ(std::max(image.width(), image.height()), longEdge);
        const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
        int off = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                off += std::abs(qRed(p) - qRed(centre)) > 2 || std::abs(qGreen(p) - qGreen(centre)) > 2
                       || std::abs(qBlue(p) - qBlue(centre)) > 2;
            }
        }
        EXPECT_EQ(off, 0) << "pixels unlike the photo's own colour";
    }
}
