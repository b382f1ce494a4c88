#include "export/PhotoExport.h"

#include "support/TempFolder.h"

#include <QImage>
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
