#include "export/PhotoExport.h"

#include "support/HangLimit.h"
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

/// What exiftool reads of one file: its validation warnings and every tag's value by name.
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
                  << QStringLiteral("-a") << QStringLiteral("-s") << QStringLiteral("-All") << QStringLiteral("-validate")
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
        std::string tag = line.substr(0, colon);
        tag.erase(tag.find_last_not_of(' ') + 1);
        const auto start = line.find_first_not_of(' ', colon + 1);
        const std::string value = start == std::string::npos ? std::string() : line.substr(start);
        if (tag == "Warning" || tag == "Error")
            current->warnings.insert(value);
        else
            current->values.emplace(tag, value);
    }
    return byFile;
}

/// A value the export copied as the source holds it, which exiftool checks only in the export's
/// format ("fused" as the GPS processing method of a PNG, say): the source's fault, not the
/// export's.
bool copiedAsItWas(const std::string& warning, const Reading& source, const Reading& output)
{
    static const std::regex invalid(R"(Invalid value for \w+ tag 0x[0-9a-f]{4} (\w+))");
    std::smatch found;
    if (!std::regex_match(warning, found, invalid))
        return false;
    const auto theirs = source.values.find(found[1].str());
    const auto ours = output.values.find(found[1].str());
    return theirs != source.values.end() && ours != output.values.end() && theirs->second == ours->second;
}

/// exiftool 12's check of a TIFF requires a GPS processing method, where EXIF makes it optional
/// and exiftool's own check of a JPEG does not ask for it. A source that holds a position but
/// does not say how it was found gives the export nothing true to write there. A GPS block
/// without a position is left out, so it never asks.
bool asksForAnUnknownMethod(const std::string& warning, const Reading& source)
{
    const auto holds = [&](const char* tag) {
        const auto value = source.values.find(tag);
        return value != source.values.end() && !value->second.empty() && !value->second.starts_with("undef");
    };
    return warning == "Missing required TIFF GPS tag 0x001b GPSProcessingMethod" && holds("GPSLatitude")
           && holds("GPSLongitude");
}

} // namespace

TEST(PhotoExport, NoExportOfATestPhotoHasAMetadataFaultItsSourceLacks)
{
    testing_support::TempFolder temp;
    const std::vector<fs::path> sources = testing_support::sharedPhotos();
    struct Written {
        fs::path source;
        fs::path output;
    };
    std::vector<Written> written;
    for (const fs::path& source : sources) {
        const auto photo = core::Photo::fromDirectoryEntry(source, source.parent_path());
        ASSERT_TRUE(photo) << source;
        for (const ExportFormat format : exporting::kAllFormats) {
            exporting::PhotoExport request;
            request.photo = *photo;
            request.job.output = temp / (source.stem().string() + "." + std::string(exporting::fileExtension(format)));
            request.job.format = format;
            request.job.longEdge = 256; // the metadata is the same at any size
            request.job.includeMetadata = true;
            request.job.isCancelled = exporting::neverCancelled;
            const auto result = exporting::admitAndExport(request);
            ASSERT_TRUE(result) << request.job.output << ": " << result.error().userText();
            written.push_back({source, request.job.output});
        }
    }

    std::vector<fs::path> files = sources;
    for (const Written& w : written)
        files.push_back(w.output);
    const auto readings = exiftoolReadings(files);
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
                && !copiedAsItWas(warning, source, output))
                added.push_back(warning);
        }
        std::string shown;
        for (const std::string& warning : added)
            shown += (shown.empty() ? "" : "; ") + warning;
        std::cout << "| " << w.output.filename().string() << " | " << (shown.empty() ? "none" : shown) << " |\n";
        EXPECT_TRUE(added.empty()) << w.output.filename() << " from " << w.source.filename() << ": " << shown;
    }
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
