/*
 * Reads pixels and pass counts from a canvas driven on virtual time, to check what it shows during
 * a cross-fade, with clipping marks on, and after a pass that throws. Each test hands a photo to
 * the harness canvas, moves the clock by display refreshes and then samples the latest presented
 * frame or the frame driver's counter. The fixture builds a fresh canvas and folder per test,
 * while the clock behind them is shared and runs on.
 */
#include "CanvasHarness.h"
#include "platform/SerialQueue.h"
#include "support/DrainUntil.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

struct FramesFixture : ::testing::Test {
    CanvasHarness harness{400, 300};
    testing_support::TempFolder folder;

    // The middle of the 400 by 300 drawable, where a fitted photo covers the background.
    QColor centre() const { return harness.pixel(200, 150); }
};

QImage flatPicture(QColor colour)
{
    // 80 by 60 has the same 4:3 shape as the 320 by 240 photo it stands in for, so both fill the
    // same area and the centre pixel compares like with like.
    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST_F(FramesFixture, StandInFirstThenTheSessionThroughATwoTenthsCrossFade)
{
    writeFlatJpeg(folder / "blue.jpg", QColor(20, 40, 220));
    const core::Photo photo = photoAt(folder / "blue.jpg");
    const auto session = openSession(photo);
    ASSERT_TRUE(session);

    const auto generation = harness.canvas->showPhoto(photo, {}, nullptr, std::nullopt);
    harness.canvas->setLayoutInputs(flatPicture(QColor(230, 30, 30)), photo, generation, {320, 240});
    harness.advance(0.1);
    EXPECT_GT(centre().red(), 200) << "the stand-in shows first";

    harness.canvas->updateLayoutInput(session);
    // Settling moves no time, so this samples the fade at its very start, where red still
    // dominates.
    harness.settle();
    EXPECT_GT(centre().red(), 150) << "the fade starts from the stand-in";
    // Six refreshes, half of the fade. An even mix of red 230 and red 20 is about 125, and the
    // wide bounds leave room for JPEG loss and for the exact frame sampled.
    harness.advance(0.1);
    const QColor halfway = centre();
    EXPECT_GT(halfway.red(), 60);
    EXPECT_LT(halfway.red(), 200);
    EXPECT_TRUE(harness.canvas->presented()->latest()->inTransition) << "a frame halfway says so";
    // Nine more refreshes bring the total to 0.25 s, past the end of the 0.2 s fade.
    harness.advance(0.15);
    EXPECT_LT(centre().red(), 40);
    EXPECT_GT(centre().blue(), 200) << "the session shows alone once the fade ends";
    EXPECT_FALSE(harness.canvas->presented()->latest()->inTransition);
}

TEST_F(FramesFixture, AnAllWhitePhotoShowsClippingMarksAndTheMarginStaysPlain)
{
    writeFlatJpeg(folder / "white.jpg", Qt::white);
    const core::Photo photo = photoAt(folder / "white.jpg");
    harness.canvas->showPhoto(photo, {}, openSession(photo), std::nullopt);
    harness.advance(0.3);
    EXPECT_EQ(centre(), QColor(Qt::white));

    harness.canvas->setShowClipping(true);
    harness.advance(0.1);
    EXPECT_GT(centre().red(), 240);
    EXPECT_LT(centre().green(), 80);
    EXPECT_LT(centre().blue(), 80);
    // Two pixels in from the corner lies outside the fitted photo. A neutral tone has equal red
    // and green, which a red mark would break.
    const QColor margin = harness.pixel(2, 2);
    EXPECT_EQ(margin.red(), margin.green()) << "the background is not marked";
}

TEST_F(FramesFixture, AFailingPassIsReportedAndStillEndsOrReArms)
{
    std::vector<std::string> failures;
    editor::CanvasRenderer::Callbacks callbacks;
    callbacks.onFailure = [&](std::optional<std::filesystem::path>, const std::string& message) {
        failures.push_back(message);
    };
    harness.canvas->setCallbacks(callbacks);
    const core::Photo photo = photoAt("../shared/testdata/jpeg/google_pixel_gps.jpg");
    harness.canvas->showPhoto(photo, {}, nullptr, std::nullopt);
    // The photo's picture decodes on the preview queue, which refreshes do not wait for: on a
    // busy machine it can land after any number of them, and its passes would be counted below.
    // Wait until it has landed, then until refreshes run no pass.
    static_cast<platform::SerialQueue&>(*harness.canvas->previewQueue()).sync([] {});
    ASSERT_TRUE(harness.canvas->inputsSnapshot().preview);
    ASSERT_TRUE(testing_support::drainUntil([&] {
        const auto before = harness.canvas->frames().passCount();
        harness.advance(0.3);
        return harness.canvas->frames().passCount() == before;
    }));

    // Idle afterwards: the failed pass cleared its busy state.
    harness.canvas->frames().runDuringNextPass([] { throw std::runtime_error("Rendering failed."); });
    harness.canvas->requestFrame();
    harness.settle();
    EXPECT_EQ(failures, std::vector<std::string>{"Rendering failed."});
    EXPECT_FALSE(harness.canvas->inputsSnapshot().busy);

    // A request during the failing pass still gets its pass at the next refresh.
    const auto passes = harness.canvas->frames().passCount();
    // The request is made from inside the pass, while the canvas is still busy, and the throw
    // follows it, so the request has to survive the failure.
    harness.canvas->frames().runDuringNextPass([this] {
        harness.canvas->requestFrame();
        throw std::runtime_error("Rendering failed.");
    });
    harness.canvas->requestFrame();
    harness.advance(0.1);
    // One is the pass that throws, the other the pass asked for during it.
    EXPECT_EQ(harness.canvas->frames().passCount() - passes, 2u);
    EXPECT_FALSE(harness.canvas->inputsSnapshot().busy);
    // The callback refers to the local `failures`, which dies before the fixture's canvas does, so
    // it must be taken off before the test returns.
    harness.canvas->setCallbacks({});
}
