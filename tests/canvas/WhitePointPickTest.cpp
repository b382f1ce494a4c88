// The eyedropper's sample on the canvas: the white balance that makes the picked grey neutral,
// answered on the main thread only while the canvas still shows what was clicked.
#include "CanvasHarness.h"
#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>

namespace {

struct Picked {
    double temperature = 0;
    double tint = 0;
    bool failed = false;
};

/// Picks at full-image pixel (x, y) and collects the answer, if any comes.
std::shared_ptr<std::optional<Picked>> pick(CanvasHarness& harness, double x, double y)
{
    auto answer = std::make_shared<std::optional<Picked>>();
    harness.canvas->pickWhitePoint(x, y, [answer](double temperature, double tint, bool failed) {
        *answer = Picked{temperature, tint, failed};
    });
    return answer;
}

int greyError(const QColor& c)
{
    return std::max({std::abs(c.red() - c.green()), std::abs(c.blue() - c.green()), std::abs(c.red() - c.blue())});
}

} // namespace

TEST(WhitePointPick, APickedGreyComesOutNeutralOnceTheAnswerIsApplied)
{
    // A grey left half and a red right half, shot with a white balance that does not match the
    // light. The pick lands on the grey only where the point is taken to the session's scale.
    testing_support::TempFolder folder;
    const auto file = folder / "grey.dng";
    testing_support::DngSpec spec{.width = 600, .height = 400, .illuminantKelvin = 4300};
    spec.asShotNeutral = std::array{0.7, 1.0, 0.45};
    spec.scene = [](int x, int) {
        return x < 300 ? testing_support::SceneColour{0.18, 0.18, 0.18} : testing_support::SceneColour{0.3, 0.08, 0.05};
    };
    ASSERT_TRUE(testing_support::writeBayerDng(file, spec));
    const core::Photo photo{.url = file, .name = "grey", .isRaw = true};
    CanvasHarness harness(400, 300);
    harness.canvas->showPhoto(photo, {}, openSession(photo, 0.5), std::nullopt);
    harness.advance(0.5);
    const int greyX = 112; // full-image x 150 on this canvas
    EXPECT_GT(greyError(harness.pixel(greyX, 150)), 6) << "the shot's white balance leaves the grey tinted";

    const auto answer = pick(harness, 250, 100);
    harness.settle();
    ASSERT_TRUE(answer->has_value());
    EXPECT_FALSE((*answer)->failed);
    core::Adjustments balanced;
    balanced.temperature = (*answer)->temperature;
    balanced.tint = (*answer)->tint;
    harness.canvas->setAdjustments(balanced);
    harness.advance(1.0);
    EXPECT_LE(greyError(harness.pixel(greyX, 150)), 2) << harness.pixel(greyX, 150).name().toStdString();
}

TEST(WhitePointPick, ABitmapAnswersFailed)
{
    testing_support::TempFolder folder;
    const auto file = folder / "flat.jpg";
    writeFlatJpeg(file, QColor(120, 130, 140));
    const core::Photo photo = photoAt(file);
    CanvasHarness harness;
    harness.canvas->showPhoto(photo, {}, openSession(photo, 1.0), std::nullopt);
    harness.advance(0.3);
    const auto answer = pick(harness, 10, 10);
    harness.settle();
    ASSERT_TRUE(answer->has_value());
    EXPECT_TRUE((*answer)->failed);
}

TEST(WhitePointPick, NoAnswerWithoutASessionOrAfterThePhotoChanged)
{
    testing_support::TempFolder folder;
    const core::Photo raw = gradientDng(folder.path(), "gradient.dng");
    const auto other = folder / "other.jpg";
    writeFlatJpeg(other, QColor(90, 90, 90));
    CanvasHarness harness;

    harness.canvas->showPhoto(raw, {}, nullptr, std::nullopt);
    harness.advance(0.2);
    const auto withoutSession = pick(harness, 300, 200);
    harness.settle();
    EXPECT_FALSE(withoutSession->has_value());

    harness.canvas->showPhoto(raw, {}, openSession(raw, 0.5), std::nullopt);
    harness.advance(0.3);
    const auto overtaken = pick(harness, 300, 200);
    harness.canvas->showPhoto(photoAt(other), {}, openSession(photoAt(other), 1.0), std::nullopt);
    harness.advance(0.3);
    EXPECT_FALSE(overtaken->has_value());
}
