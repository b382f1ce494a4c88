/*
 * Checks two images derived from an open photo session: the edited thumbnail and the small image
 * for the histogram. Thumbnails arrive through a callback, which thumbnailOf turns into a blocking
 * call. The histogram image is returned directly and leaves its base in the session, where later
 * calls reuse it for as long as the base revision stays the same.
 */
#include "CanvasHarness.h"
#include "canvas/SessionProducts.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <future>

namespace {

/// Runs `work` the way the canvas does, then waits for its image.
pipeline::Image thumbnailOf(pipeline::PhotoSession& session, const core::Adjustments& edit)
{
    // A promise can be moved but not copied, so the callback holds it through a shared pointer,
    // which also keeps it alive until the answer comes. If the callback never ran, get() below
    // would block forever.
    auto answer = std::make_shared<std::promise<pipeline::Image>>();
    auto image = answer->get_future();
    canvas::renderThumbnail(session, edit, [answer](pipeline::Image result) { answer->set_value(result); });
    return image.get();
}

} // namespace

TEST(CanvasSessionProducts, EditedThumbnailsTakeTheCropsLongEdgeUpTo640)
{
    testing_support::TempFolder folder;
    const auto file = folder / "wide.jpg";
    writeFlatJpeg(file, QColor(30, 140, 90), 1200, 800);
    const core::Photo photo = photoAt(file);
    struct Case {
        const char* name;
        double scale;
        double cropRight, cropTop; ///< fractions cut away
        int width, height;         ///< 0: no thumbnail
    };
    // The crop is taken first, then its long edge is limited to 640. The tall crop keeps 1200 ×
    // 0.4 = 480 by 800 and shrinks by 0.8 to 384 × 640. With the top cut too, 480 × 560 already
    // fits and is not enlarged. At scale 0.25 the base is only 300 × 200, too small, so no image
    // comes.
    const Case cases[] = {
        {"whole photo", 1.0, 0, 0, 640, 426},
        {"tall crop", 1.0, 0.6, 0, 384, 640},
        {"crop smaller than 640 keeps its size", 1.0, 0.6, 0.3, 480, 560},
        {"base smaller than the thumbnail", 0.25, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto session = openSession(photo, c.scale);
        ASSERT_TRUE(session);
        core::Adjustments edit;
        edit.cropRight = c.cropRight;
        edit.cropTop = c.cropTop;
        const pipeline::Image image = thumbnailOf(*session, edit);
        if (c.width == 0) {
            EXPECT_TRUE(image.isNull());
            continue;
        }
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.extent().width, c.width);
        EXPECT_EQ(image.extent().height, c.height);
    }
}

TEST(CanvasSessionProducts, TheHistogramBaseIsKeptUntilTheBaseRevisionMoves)
{
    testing_support::TempFolder folder;
    const auto file = folder / "histogram.jpg";
    writeFlatJpeg(file, QColor(200, 60, 60), 600, 400);
    const auto session = openSession(photoAt(file));
    ASSERT_TRUE(session);
    core::Adjustments edit;
    ASSERT_TRUE(canvas::histogramImage(*session, edit, {}));
    const auto first = session->histogramBase->texture;
    // Contrast changes the edit but not the base revision, so the cached texture must survive it.
    edit.contrast = 20;
    const auto image = canvas::histogramImage(*session, edit, {});
    ASSERT_TRUE(image);
    EXPECT_EQ(session->histogramBase->texture, first) << "the same base revision reuses it";
    EXPECT_EQ(image->extent().width, 256);
    EXPECT_EQ(image->extent().height, 171); // 170.7 rounded out
    // Raising the revision by hand stands for a newly rendered base.
    ++session->baseRevision;
    ASSERT_TRUE(canvas::histogramImage(*session, edit, {}));
    EXPECT_EQ(session->histogramBase->revision, session->baseRevision) << "a new revision rebuilds it";
}
