#include "export/PhotoExport.h"

#include "support/TempFolder.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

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
