/*
 * Checks the reduced picture a canvas can show before a photo's session exists: how large it is,
 * when there is none, when it appears and how it carries the edit. Some tests call quickPreview
 * and quickPreviewOf directly; others pass showPhoto a null session, so that the preview is what
 * the canvas has to draw. Time is virtual, and runPreviews must move it and then wait for the
 * preview queue before inputsSnapshot or the presented frame is read.
 */
#include "CanvasHarness.h"

#include "canvas/QuickPreview.h"
#include "platform/SerialQueue.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

/// Runs `seconds` of virtual time, then lets the preview queue and the canvas finish.
void runPreviews(CanvasHarness& harness, double seconds)
{
    // The order matters: moving the clock lets due timers queue their work, the empty sync job
    // returns once earlier jobs on the serial preview queue are done, and settle then lets the
    // canvas take up the results.
    canvasClock().advance(seconds);
    static_cast<platform::SerialQueue&>(*harness.canvas->previewQueue()).sync([] {});
    harness.settle();
}

/// A small JPEG whose header claims `width` × `height`.
void writeJpegClaiming(const std::filesystem::path& file, int width, int height)
{
    writeFlatJpeg(file, Qt::gray, 16, 16);
    QFile jpeg(QString::fromStdString(file.string()));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadWrite));
    QByteArray bytes = jpeg.readAll();
    // After the marker FF C0 come two length bytes and one precision byte, so the height sits at
    // offsets 5 and 6 and the width at 7 and 8, high byte first: 60000 is EA 60. The marker cannot
    // be at 0, where a JPEG has its start marker. A failed ASSERT returns from this helper, not
    // from the calling test.
    const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    bytes[sof + 5] = char(height >> 8), bytes[sof + 6] = char(height & 0xFF);
    bytes[sof + 7] = char(width >> 8), bytes[sof + 8] = char(width & 0xFF);
    jpeg.seek(0);
    jpeg.write(bytes);
}

TEST(QuickPreview, CoversThePhotoFittedToTheCanvasAtTheDecodersNearestReduction)
{
    const core::Photo photo = photoAt(kPhoto); // 4048 × 3036
    const auto size = pipeline::io::filePixelSize(photo.url);
    ASSERT_TRUE(size);
    // longEdge is the long side of the fitted photo, rounded up and capped at 2560. For 2560 ×
    // 1000 that is 4048 × 1000 / 3036 = 1333.3, so 1334. A canvas without a size gets the cap.
    struct Row {
        const char* name;
        canvas::Size drawable;
        int longEdge;
    } const rows[] = {
        {"a canvas of 800 x 600", {800, 600}, 800},
        {"a wide canvas: the height decides", {2560, 1000}, 1334},
        {"a canvas larger than 2560", {4000, 4000}, 2560},
        {"a canvas with no size yet", {0, 0}, 2560},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(canvas::quickPreviewLongEdge(*size, row.drawable), row.longEdge);
        const auto preview = canvas::quickPreview(photo, row.drawable);
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->pixelSize, *size);
        const auto extent = preview->preview.image.extent();
        const double longEdge = std::max(extent.width, extent.height);
        // With reductions by powers of two, 4048 becomes 2024 or 1012: 1012 covers 800 and stays
        // below 1600, 2024 covers 1334 and stays below 2668, and 2560 needs the full 4048, below
        // 5120.
        EXPECT_GE(longEdge, row.longEdge) << "it covers the canvas";
        EXPECT_LT(longEdge, 2 * row.longEdge) << "at the nearest native reduction";
        EXPECT_NEAR(preview->preview.scale, extent.width / size->width, 1e-12);
        EXPECT_NEAR(extent.width / extent.height, size->width / size->height, 0.01);
    }
}

TEST(QuickPreview, HeadersBeyondTheDecodersCapsGiveNoPreview)
{
    testing_support::TempFolder folder;
    writeJpegClaiming(folder / "huge.jpg", 60000, 60000);
    writeJpegClaiming(folder / "empty.jpg", 0, 16);
    for (const char* name : {"huge.jpg", "empty.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(canvas::quickPreview(photoAt(folder / name), {400, 300}));
    }
}

TEST(QuickPreview, APreviewOfZeroWidthIsNoPreview)
{
    QImage bitmap(64, 48, QImage::Format_RGB32);
    bitmap.fill(Qt::gray);
    // The scale is bitmap width over photo width, 64 / 640 = 0.1. A zero on either side leaves no
    // usable scale, so the result must be empty.
    struct Case {
        const char* name;
        QImage bitmap;
        pipeline::io::PixelSize size;
        bool present;
    } const cases[] = {
        {"a bitmap of the photo", bitmap, {640, 480}, true},
        {"a bitmap of zero width", QImage(0, 48, QImage::Format_RGB32), {640, 480}, false},
        {"a null bitmap", QImage(), {640, 480}, false},
        {"a photo of zero width", bitmap, {0, 480}, false},
        {"a photo of zero height", bitmap, {640, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto preview = canvas::quickPreviewOf(c.bitmap, c.size);
        ASSERT_EQ(preview.has_value(), c.present);
        if (preview) {
            EXPECT_DOUBLE_EQ(preview->preview.scale, 0.1);
        }
    }
}

TEST(QuickPreview, AnUneditedPhotoShowsItsPreviewAtOnceAnEditedOneAfterTheGrace)
{
    const core::Photo photo = photoAt(kPhoto);
    {
        CanvasHarness harness;
        harness.canvas->showPhoto(photo, {}, nullptr, std::nullopt);
        runPreviews(harness, 0);
        const canvas::CanvasInputs inputs = harness.canvas->inputsSnapshot();
        EXPECT_TRUE(inputs.preview);
        EXPECT_GT(inputs.layout.imageSize.width, 0);
    }
    {
        CanvasHarness harness;
        core::Adjustments edit;
        edit.exposure = 0.5;
        harness.canvas->showPhoto(photo, edit, nullptr, std::nullopt);
        // The two checks fall at 0.79 s and 0.79 + 0.02 = 0.81 s, one on each side of the grace.
        runPreviews(harness, 0.79);
        EXPECT_FALSE(harness.canvas->inputsSnapshot().preview);
        runPreviews(harness, 0.02);
        EXPECT_TRUE(harness.canvas->inputsSnapshot().preview);
    }
}

TEST(QuickPreview, APreviewForAPhotoNoLongerShownIsDropped)
{
    testing_support::TempFolder folder;
    writeFlatJpeg(folder / "other.jpg", Qt::darkGreen);
    const core::Photo first = photoAt(kPhoto);
    CanvasHarness harness;
    core::Adjustments edit;
    edit.exposure = 0.5;
    harness.canvas->showPhoto(first, edit, nullptr, std::nullopt);
    // The next photo arrives with its session before the first one's grace ends.
    const core::Photo second = photoAt(folder / "other.jpg");
    harness.canvas->showPhoto(second, {}, openSession(second), std::nullopt);
    // 0.9 s is past the 0.81 s at which an edited photo's preview is there in the test above, so a
    // missing preview is not just a late one.
    runPreviews(harness, 0.9);
    const canvas::CanvasInputs inputs = harness.canvas->inputsSnapshot();
    EXPECT_FALSE(inputs.preview);
    EXPECT_EQ(inputs.photoURL, second.url);
}

/// The canvas while it shows only the quick preview of `photo` with `edit`.
QImage previewFrame(const core::Photo& photo, const core::Adjustments& edit)
{
    CanvasHarness harness;
    harness.canvas->showPhoto(photo, edit, nullptr, std::nullopt);
    runPreviews(harness, 0.81); // an edited photo's preview waits out the grace
    EXPECT_TRUE(harness.canvas->inputsSnapshot().preview);
    harness.advance(0.5); // past the appear animation
    const auto frame = harness.canvas->presented()->latest();
    return frame ? frame->image : QImage();
}

QColor previewCentre(const core::Photo& photo, const core::Adjustments& edit)
{
    const QImage frame = previewFrame(photo, edit);
    // A missing frame gives an invalid colour. The centre is sampled because it lies on the photo,
    // away from any canvas around it.
    return frame.isNull() ? QColor() : frame.pixelColor(frame.width() / 2, frame.height() / 2);
}

TEST(QuickPreview, ThePreviewOfAnEditedPhotoShowsItsExposureAndWhiteBalance)
{
    testing_support::TempFolder folder;
    writeFlatJpeg(folder / "grey.jpg", QColor(118, 118, 118));
    const core::Photo photo = photoAt(folder / "grey.jpg");
    struct Row {
        const char* name;
        double exposure, temperature, tint;
    };
    const auto shown = [&](const Row& row) {
        core::Adjustments edit;
        edit.exposure = row.exposure;
        edit.temperature = row.temperature;
        edit.tint = row.tint;
        // The same contrast in each row also keeps it out of the comparisons, and previewFrame's
        // wait past the grace suits them all.
        edit.contrast = 1; // edited even when the row changes nothing else
        return previewCentre(photo, edit);
    };
    // By the sRGB curve alone, 118 is about 0.18 in linear light. Multiplied by 2^1.5 = 2.83 it
    // becomes 0.51, or code 190; divided by it, 0.064, or code 72. Both lie more than the required
    // 40 from 118.
    const QColor darker = shown({"-1.5 EV", -1.5, 0, 0});
    const QColor plain = shown({"0 EV", 0, 0, 0});
    const QColor brighter = shown({"+1.5 EV", 1.5, 0, 0});
    // 2^±1.5 in linear light moves a middle grey by dozens of codes either way.
    EXPECT_LT(darker.lightness() + 40, plain.lightness()) << darker.name().toStdString();
    EXPECT_GT(brighter.lightness(), plain.lightness() + 40) << brighter.name().toStdString();
    // Neutral grey stays neutral without a white-balance edit.
    EXPECT_LE(std::abs(plain.red() - plain.blue()), 2);

    // A neutral above the 5000 K target warms the picture, one below cools it; a green tint
    // shift makes it magenta-leaning or green-leaning the DNG way, never leaves it grey.
    const QColor warm = shown({"temperature 150", 0, 150, 0});
    const QColor cool = shown({"temperature -150", 0, -150, 0});
    EXPECT_GT(warm.red(), warm.blue() + 20) << warm.name().toStdString();
    EXPECT_GT(cool.blue(), cool.red() + 20) << cool.name().toStdString();
    // Green is held against the mean of red and blue, in either direction: with red 100 and blue
    // 110 the mean is 105, so green must be at most 96 or at least 114.
    const QColor tinted = shown({"tint 60", 0, 0, 60});
    EXPECT_GT(std::abs(tinted.green() - (tinted.red() + tinted.blue()) / 2), 8) << tinted.name().toStdString();

    // For a person to look at: a real photo's preview at -1.5, 0 and +1.5 EV, side by side.
    QImage strip(3 * 400, 300, QImage::Format_RGB32);
    QPainter painter(&strip);
    for (int i = 0; i < 3; ++i) {
        core::Adjustments edit;
        edit.exposure = 1.5 * (i - 1);
        edit.contrast = 1;
        painter.drawImage(400 * i, 0, previewFrame(photoAt(kPhoto), edit));
    }
    painter.end();
    EXPECT_TRUE(strip.save(QString::fromStdString((artifactsFolder() / "canvas-quick-preview-exposures.png").string())));
}

} // namespace
