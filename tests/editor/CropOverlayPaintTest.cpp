/*
 * Paints the crop overlay over a synthetic photo and compares single pixels with the unpainted
 * one. The overlay first turns the model's crop and the canvas frame into a scene, and
 * `paintCropOverlay` then draws from that scene alone, which lets the second test paint one built
 * by hand. The first result is also saved as a PNG in the artifacts folder.
 */
#include "EditorFakes.h"

#include "editor/CropOverlay.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A stand-in photo: a dusk sky over a darker ground, so the dimming and the white marks read
// as they would over a picture.
QImage photoLike(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(64, 96, 160));
    sky.setColorAt(0.6, QColor(236, 170, 110));
    // The stops at 0.6 and 0.61 almost meet and make a sharp horizon: in a 560-point image it lies
    // between y 336 and about 342.
    sky.setColorAt(0.61, QColor(70, 80, 60));
    sky.setColorAt(1, QColor(40, 48, 36));
    painter.fillRect(image.rect(), sky);
    return image;
}

bool near(int actual, double expected)
{
    // Two levels of slack absorb rounding: half of an odd channel value, such as 127.5, has no
    // exact integer.
    return std::abs(actual - expected) <= 2;
}

} // namespace

TEST(CropOverlayPaint, DimsOutsideTheCropAndDrawsTheGridAndMarks)
{
    editor_testing::EditorHarness h;
    h.model->showPhoto(h.at(0));
    h.model->status().setImageSize({4000, 3000});
    h.canvas->cropFrame = editor::CanvasRenderer::CropFrame{100, 50, 0.15}; // the photo spans 600 × 450 points
    core::Adjustments edit;
    edit.cropLeft = edit.cropRight = 0.15;
    edit.cropTop = edit.cropBottom = 0.12;
    h.model->adjust().setValue(edit);
    h.model->beginCropping();

    const QSize size(800, 560);
    const QImage photo = photoLike(size);
    // The two images share their pixels until the painter writes to `image`, which then gets its
    // own copy. `photo` stays unpainted for the comparisons.
    QImage image = photo;
    editor::CropOverlay overlay(*h.model);
    const editor::CropOverlayScene scene = overlay.scene(size, 40, 0.5);
    {
        // The inner block ends the painter before the image is saved and its pixels are read.
        QPainter painter(&image);
        editor::paintCropOverlay(painter, scene);
    }
    QDir().mkpath(VELLOMARINE_ARTIFACTS_DIR);
    ASSERT_TRUE(image.save(QStringLiteral(VELLOMARINE_ARTIFACTS_DIR "/crop_overlay.png")));

    // The crop: x 100 + 0.15·600 = 190 … 610, y from the top 560 − (50 + 0.15·2640) = 114 … 446.
    const QRectF& crop = scene.crop;
    EXPECT_NEAR(crop.left(), 190, 1e-9);
    // A top crop of 0.12 leaves 3000 − 360 = 2640 pixels below the edge. The frame counts upward
    // from the bottom of the view, hence the subtraction from 560.
    EXPECT_NEAR(crop.top(), 114, 1e-9);
    EXPECT_NEAR(crop.width(), 420, 1e-9);

    const auto dimmed = [&](QPoint at) {
        const QColor before = photo.pixelColor(at), after = image.pixelColor(at);
        return near(after.red(), before.red() * 0.5) && near(after.blue(), before.blue() * 0.5);
    };
    EXPECT_TRUE(dimmed({50, 300})) << "left of the crop, half dark";
    EXPECT_TRUE(dimmed({400, 500})) << "below the crop";
    EXPECT_EQ(image.pixelColor(400, 20), photo.pixelColor(400, 20)) << "the top inset stays clear";
    // This point also misses the grid, whose lines run at x 330 and 470 and at y 228 and 342.
    EXPECT_EQ(image.pixelColor(300, 200), photo.pixelColor(300, 200)) << "inside the crop untouched";

    // 190 + 420 / 3 = 330. At y 250 the pixel is clear of the horizontal lines, so only the
    // vertical one can brighten it.
    const int gridX = static_cast<int>(crop.left() + crop.width() / 3);
    EXPECT_GT(image.pixelColor(gridX, 250).lightness(), photo.pixelColor(gridX, 250).lightness())
        << "a grid line at a third";
    // Ten points along the top edge from the left corner, on the arm and not at its end.
    const QColor corner = image.pixelColor(static_cast<int>(crop.left() + 10), static_cast<int>(crop.top()));
    EXPECT_GE(corner.lightness(), 240) << "the corner arm is white";
    const QColor bar = image.pixelColor(static_cast<int>(crop.center().x() + 12), static_cast<int>(crop.bottom()));
    EXPECT_GE(bar.lightness(), 240) << "the side bar is white";
}

TEST(CropOverlayPaint, MarksShrinkOnSmallCropsAndNothingButDimmingWithoutALayout)
{
    // For a crop 30 wide, 10 is a third of the width and 7.5 a quarter of it.
    EXPECT_DOUBLE_EQ(editor::cornerArmLength(QRectF(0, 0, 30, 60)), 10);
    EXPECT_DOUBLE_EQ(editor::sideBarHalfLength(QRectF(0, 0, 30, 60)), 7.5);

    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // The crop is left unset, so there is no hole to spare from the dimming and nothing to put
    // marks on.
    editor::CropOverlayScene scene;
    scene.viewSize = QSizeF(200, 100);
    scene.topInset = 20;
    {
        QPainter painter(&image);
        editor::paintCropOverlay(painter, scene);
    }
    EXPECT_EQ(image.pixelColor(100, 10), QColor(Qt::white));
    EXPECT_TRUE(near(image.pixelColor(100, 60).red(), 127.5)) << "everything below the inset dims";
}
