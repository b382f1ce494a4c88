// The quick preview's renderer on real files: unedited photos from their own pixels at a useful
// size, edited ones through the render gate, and unreadable ones as no picture at all.
#include "browser/preview/PreviewRenderer.h"
#include "pipeline/admission/RenderWork.h"
#include "support/DngWriter.h"
#include "support/HoldsWithin.h"
#include "support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>

namespace {

namespace fs = std::filesystem;

const fs::path kSamples = fs::path(VELLOMARINE_TESTDATA) / "jpeg";

// Raw is decided by the extension alone, so a file with other contents still counts as raw when it
// is named .dng. The file need not exist, which the test of unreadable photos uses.
core::Photo photoAt(const fs::path& file)
{
    core::Photo photo;
    photo.url = file;
    photo.name = file.stem().string();
    const auto extension = file.extension().string();
    photo.isRaw = extension == ".dng" || extension == ".DNG";
    return photo;
}

int longEdge(const QImage& image) { return std::max(image.width(), image.height()); }

// Samples every fourth pixel in both directions, which is enough to compare the brightness of two
// renderings of one size. A null image gives 0, because the loops do not run and the divisor is
// still 1.
double meanLevel(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            sum += qGray(image.pixel(x, y));
    return sum / ((image.height() / 4 + 1) * (image.width() / 4 + 1));
}

// Renders on the calling thread with a cancel check that never fires, so the picture is the
// renderer's final answer.
QImage render(const core::Photo& photo, const std::optional<core::Adjustments>& edit, int maxPixel)
{
    return browser::renderPreview(photo, edit, maxPixel, [] { return false; });
}

TEST(PreviewRenderer, AnUneditedJpegIsDecodedAtTheWantedSizeNeverBlownUpFromItsExifThumbnail)
{
    // The camera's file carries a 160 × 120 EXIF thumbnail beside its 5184 × 3456 pixels.
    const auto photo = photoAt(kSamples / "canon_eos_1300d.jpg");
    // All three sizes lie below the file's 5184 pixels and far above the thumbnail's 160, so the
    // long edge must match exactly.
    for (const int maxPixel : {1280, 2560, 3200}) {
        SCOPED_TRACE(maxPixel);
        const QImage image = render(photo, std::nullopt, maxPixel);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(longEdge(image), maxPixel);
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        // The short edge is rounded to whole pixels: 1280 wide gives about 853 high, a ratio of
        // 1.5006 against 1.5.
        EXPECT_NEAR(double(image.width()) / image.height(), 5184.0 / 3456.0, 0.01);
    }
    // A photo smaller than the window is shown at its own size.
    const QImage small = render(photoAt(kSamples / "sony_dsc_h9.jpg"), std::nullopt, 3200);
    ASSERT_FALSE(small.isNull());
    EXPECT_LE(longEdge(small), 3264);
}

TEST(PreviewRenderer, AnEditedPhotoIsDevelopedWithItsRecipeThroughTheRenderGate)
{
    const auto photo = photoAt(kSamples / "pentax_ist_d.jpg");
    const QImage plain = render(photo, std::nullopt, 800);
    core::Adjustments brighter;
    brighter.exposure = 1;
    const QImage edited = render(photo, brighter, 800);
    ASSERT_FALSE(plain.isNull());
    ASSERT_FALSE(edited.isNull());
    EXPECT_EQ(longEdge(edited), 800);
    // One step of exposure must show in the pixels; a rendering that ignored the recipe would have
    // about the same mean as the plain one.
    EXPECT_GT(meanLevel(edited), meanLevel(plain) + 10);
    // The gate is shared by the process, so a job or bytes still counted here would also weigh on
    // later renderings.
    const auto counters = pipeline::RenderWork::shared().counters();
    EXPECT_EQ(counters.jobs, 0) << "the admitted job was finished";
    EXPECT_EQ(counters.bytes, 0);
}

TEST(PreviewRenderer, AnEditedRenderingWaitingForTheGateGivesUpWhenCancelled)
{
    auto& gate = pipeline::RenderWork::shared();
    gate.beginUrgent(); // the editor draws a frame: background renders wait
    std::atomic<bool> cancelled{false};
    core::Adjustments edit;
    edit.exposure = 0.5;
    // The rendering needs a thread of its own because it blocks at the gate. The future is
    // declared after the flag and the edit it refers to, so its destructor waits for the thread
    // before they are destroyed.
    auto rendering = std::async(std::launch::async, [&] {
        return browser::renderPreview(photoAt(kSamples / "pentax_ist_d.jpg"), edit, 800,
                                      [&] { return cancelled.load(); });
    });
    // Also stops when the rendering has already ended, so one that slipped past the gate fails at
    // the next check instead of using up the whole time limit.
    EXPECT_TRUE(testing_support::holdsWithin([&] {
        return gate.counters().waiting > 0 || rendering.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    EXPECT_EQ(gate.counters().waiting, 1) << "the rendering waits at the gate";
    // The flag is set before the broadcast, so a waiter woken by it already sees the cancellation.
    cancelled = true;
    gate.broadcast();
    const bool ended = rendering.wait_for(testing_support::kHangLimit) == std::future_status::ready;
    // Ended before the assertion, which returns from the test on failure: an urgent unit left open
    // would hold back the renderings of later tests.
    gate.endUrgentWithoutSurfaceLifetime();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(rendering.get().isNull());
    EXPECT_EQ(gate.counters().jobs, 0);
}

TEST(PreviewRenderer, UnreadablePhotosGiveNoPicture)
{
    testing_support::TempFolder temp;
    {
        // Each writer is a temporary, so its file is flushed and closed at the end of the
        // statement, before anything reads it.
        std::ofstream(temp / "garbage.jpg") << "not a photo at all";
        std::ifstream in(kSamples / "pentax_ist_d.jpg", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(temp / "truncated.jpg", std::ios::binary) << bytes.substr(0, 600);
        // JPEG bytes under a raw extension: the photo is marked as raw although its contents are
        // not.
        std::ofstream(temp / "broken.dng", std::ios::binary) << bytes.substr(0, 4000);
    }
    core::Adjustments edit;
    edit.exposure = 0.3;
    // The last name is never written, so it stands for a file that is gone. Each name is tried
    // without and with an edit, eight renderings in all.
    for (const char* name : {"garbage.jpg", "truncated.jpg", "broken.dng", "deleted.jpg"}) {
        for (const bool edited : {false, true}) {
            SCOPED_TRACE(std::string(name) + (edited ? " edited" : " unedited"));
            const QImage image = render(photoAt(temp / name), edited ? std::optional(edit) : std::nullopt, 1200);
            EXPECT_TRUE(image.isNull());
        }
    }
    // Failed renderings must give their place at the gate back too.
    EXPECT_EQ(pipeline::RenderWork::shared().counters().jobs, 0);
}

TEST(PreviewRenderer, AnUneditedRawShowsItsEmbeddedPreviewWhenItIsUsefulElseItsOwnPixels)
{
    testing_support::TempFolder temp;
    struct Case {
        const char* name;
        int previewWidth;
        int previewHeight;
        int expectedLongEdge;
    };
    // A 1200-pixel preview serves a 2000-pixel window as it is; a 300-pixel one would be a
    // blown-up thumbnail, so the mosaic is developed instead.
    for (const Case& c : {Case{"useful preview", 1200, 800, 1200}, Case{"tiny preview", 300, 200, 2000}}) {
        SCOPED_TRACE(c.name);
        testing_support::DngSpec spec;
        // The mosaic is larger than the 2000 pixels asked for, so the long edge tells the two
        // sources apart: 1200 is the embedded preview at its own size, 2000 the developed mosaic
        // scaled down.
        spec.width = 2400;
        spec.height = 1600;
        spec.previewWidth = c.previewWidth;
        spec.previewHeight = c.previewHeight;
        const fs::path file = temp / (std::string(c.name) + ".dng");
        ASSERT_TRUE(testing_support::writeBayerDng(file, spec));
        const QImage image = render(photoAt(file), std::nullopt, 2000);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(longEdge(image), c.expectedLongEdge);
    }
}

} // namespace
