#include "export/ExportWriter.h"
#include "export/PixelResize.h"
#include "export/detail/Encoders.h"

#include "ExportTestPixels.h"
#include "WrittenFiles.h"
#include "support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>


namespace fs = std::filesystem;
using exporting::ExportFormat;
using exporting::ExportJob;
using testing_support::TempFolder;

namespace {

ExportJob heicJobFor(const fs::path& source, const fs::path& output, ExportFormat format, double quality)
{
    ExportJob job;
    job.source = source;
    job.output = output;
    job.format = format;
    job.quality = quality;
    job.includeMetadata = false;
    return job;
}

QImage eightBitPixels(const exporting::RenderedPhoto& photo)
{
    return photo.image().convertToFormat(QImage::Format_RGB888);
}

// Mean SSIM of the luma (BT.601 weights) over 8 × 8 windows placed every 4 pixels, as the bench
// that chose the quality mapping measures it.
double lumaSsim(const QImage& reference, const QImage& decoded)
{
    const auto luma = [](const QImage& image, int x, int y) {
        const uchar* p = image.constScanLine(y) + 3 * x;
        return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    };
    constexpr double c1 = (0.01 * 255) * (0.01 * 255);
    constexpr double c2 = (0.03 * 255) * (0.03 * 255);
    double total = 0;
    int windows = 0;
    for (int top = 0; top + 8 <= reference.height(); top += 4) {
        for (int left = 0; left + 8 <= reference.width(); left += 4, ++windows) {
            double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            for (int y = top; y < top + 8; ++y) {
                for (int x = left; x < left + 8; ++x) {
                    const double a = luma(reference, x, y), b = luma(decoded, x, y);
                    sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
                }
            }
            const double ma = sa / 64, mb = sb / 64;
            const double va = saa / 64 - ma * ma, vb = sbb / 64 - mb * mb, cov = sab / 64 - ma * mb;
            total += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
        }
    }
    return total / windows;
}

} // namespace

TEST(HeicEncoding, EncoderQualityRisesWithTheExportQuality)
{
    int previous = -1;
    for (int percent = 0; percent <= 120; ++percent) {
        SCOPED_TRACE(percent);
        const int quality = exporting::detail::heicTuning(percent / 100.0).quality;
        EXPECT_GE(quality, previous);
        EXPECT_GE(quality, 0);
        EXPECT_LE(quality, 100);
        previous = quality;
    }
    // The encoder's scale is not JPEG's: the same number asked x265 for far larger files.
    for (const double quality : {0.6, 0.75, 0.85, 0.92})
        EXPECT_LT(exporting::detail::heicTuning(quality).quality, int(quality * 100) - 10) << quality;
}

// The luma and chroma planes are made here, so their sizes at odd dimensions and the colour
// matrix must match what decoders assume.
TEST(HeicEncoding, ColoursSurviveAtAnySize)
{
    struct Colour {
        std::uint16_t r, g, b;
    };
    const Colour colours[] = {{65535, 0, 0}, {0, 65535, 0}, {0, 0, 65535}, {56000, 42000, 33000}, {8000, 30000, 52000}};
    const QSize sizes[] = {{1, 1}, {17, 9}, {64, 33}, {3, 80}};
    for (const QSize size : sizes) {
        for (const Colour& colour : colours) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " " << colour.r << "," << colour.g << "," << colour.b);
            TempFolder temp;
            const ExportJob job = heicJobFor("../shared/testdata/jpeg/pentax_ist_d.jpg", temp / "solid.heic", ExportFormat::heic, 0.85);
            ASSERT_TRUE(exporting::writeExport(export_test::solidPhoto(size.width(), size.height(), colour.r, colour.g, colour.b), job));
            const QImage decoded = export_test::heicPixels(job.output);
            ASSERT_EQ(decoded.size(), size);
            for (const QPoint at : {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1), QPoint(size.width() / 2, size.height() / 2)}) {
                const QColor pixel = decoded.pixelColor(at);
                EXPECT_NEAR(pixel.red(), colour.r / 257.0, 4) << at.x() << "," << at.y();
                EXPECT_NEAR(pixel.green(), colour.g / 257.0, 4) << at.x() << "," << at.y();
                EXPECT_NEAR(pixel.blue(), colour.b / 257.0, 4) << at.x() << "," << at.y();
            }
        }
    }
}

// What the size hint promises: at the same quality setting a HEIC is smaller than the JPEG, and
// not by losing more of the picture. The photos are resized first: re-encoding a JPEG on its own
// 8 × 8 grid at about its own quality is nearly lossless, which says nothing about the codecs.
// On the smoothest photos the mapping gives up a little SSIM for a smaller file everywhere.
TEST(HeicEncoding, SmallerThanJpegAtTheSameQualityAndAsClose)
{
    constexpr double kSsimAllowance = 0.005;
    const fs::path photos[] = {"../shared/testdata/jpeg/pentax_ist_d.jpg", "../shared/testdata/jpeg/htc_g1_tahoe_gps.jpg"};
    for (const fs::path& source : photos) {
        const auto full = exporting::RenderedPhoto::fromImage(QImage(QString::fromStdString(source.string())), exporting::OutputSpace::sRGB);
        ASSERT_TRUE(full) << source;
        const auto photo = exporting::lanczosResize(*full, full->size().scaled(1000, 1000, Qt::KeepAspectRatio));
        ASSERT_TRUE(photo);
        const QImage original = eightBitPixels(*photo);
        for (const double quality : {0.6, 0.85, 0.92}) {
            SCOPED_TRACE(testing::Message() << source.filename() << " at " << quality);
            TempFolder temp;
            const ExportJob jpeg = heicJobFor(source, temp / "photo.jpg", ExportFormat::jpeg, quality);
            const ExportJob heic = heicJobFor(source, temp / "photo.heic", ExportFormat::heic, quality);
            ASSERT_TRUE(exporting::writeExport(*photo, jpeg));
            ASSERT_TRUE(exporting::writeExport(*photo, heic));
            EXPECT_LT(fs::file_size(heic.output), fs::file_size(jpeg.output));
            const QImage jpegPixels = QImage(QString::fromStdString(jpeg.output.string())).convertToFormat(QImage::Format_RGB888);
            const QImage heicPixels = export_test::heicPixels(heic.output);
            ASSERT_EQ(heicPixels.size(), original.size());
            EXPECT_GE(lumaSsim(original, heicPixels), lumaSsim(original, jpegPixels) - kSsimAllowance);
        }
    }
}
