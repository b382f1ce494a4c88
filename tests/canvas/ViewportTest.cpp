#include "CanvasHarness.h"

#include "canvas/FrameBitmap.h"
#include "canvas/FrameComposition.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/source/ImageSource.h"
#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 400;

/// Peak signal-to-noise ratio of two 8-bit frames of one size, over red, green and blue.
double psnr(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int shift : {16, 8, 0}) {
                const double d = double((p >> shift) & 0xff) - double((q >> shift) & 0xff);
                sum += d * d;
            }
        }
    }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

/// The photo as export develops it at full size, placed and finished exactly as the canvas
/// frame `state` is: the picture a zoomed viewport should show.
QImage exportRenderOfFrame(const core::Photo& photo, const core::Adjustments& edit, const canvas::CanvasInputs& state)
{
    pipeline::ImageSource::OpenOptions options;
    options.isRaw = photo.isRaw;
    const auto source = pipeline::ImageSource::open(photo.url, options);
    if (!source)
        return {};
    const canvas::FrameComposition composition(state, kWidth, kHeight);
    const pipeline::Image exported = source->renderForExport(edit);
    const pipeline::Image frame = composition.finished(composition.placed(exported, 1.0), false, false);
    canvas::FrameBitmap bitmap;
    return bitmap.render(frame, *pipeline::RenderEngine::shared().context());
}

/// Fine stripes that a quarter-size base cannot hold.
testing_support::SceneColour stripes(int x, int y)
{
    const double a = 0.5 + 0.4 * std::sin(x * 0.9) * std::cos(y * 0.6);
    const double b = 0.5 + 0.4 * std::cos(x * 0.45 + y * 0.8);
    return {0.15 + 0.3 * a, 0.1 + 0.3 * b, 0.08 + 0.2 * a * b};
}

struct ViewportCase {
    std::string name;
    std::function<core::Photo(const testing_support::TempFolder&)> photo;
};

class CanvasViewport : public ::testing::TestWithParam<ViewportCase> {};

} // namespace

/// Zoomed to 4 on a session made at a quarter of the photo's size, the frame comes from the full
/// resolution and matches an export render of the same region; the quarter-size base, enlarged,
/// would lose the photo's fine detail.
TEST_P(CanvasViewport, AZoomFourViewportMatchesTheSameRegionOfAFullResolutionExport)
{
    testing_support::TempFolder folder;
    const core::Photo photo = GetParam().photo(folder);
    CanvasHarness harness(kWidth, kHeight);
    const auto session = openSession(photo, 0.25);
    ASSERT_TRUE(session);
    const auto requests = loadFullResolutionOnRequest(harness);
    core::Adjustments edit;
    edit.exposure = 0.4;
    edit.saturation = 15;
    harness.canvas->showPhoto(photo, edit, session, std::nullopt);
    harness.advance(0.5);
    harness.canvas->setZoom(4.0, std::nullopt);
    harness.advance(1.0);
    ASSERT_EQ(*requests, 1);
    ASSERT_TRUE(session->fullStage);
    EXPECT_FALSE(session->fullStageStale);

    const auto frame = harness.canvas->presented()->latest();
    ASSERT_TRUE(frame);
    const QImage reference = exportRenderOfFrame(photo, edit, harness.canvas->inputsSnapshot());
    ASSERT_EQ(reference.size(), frame->image.size());
    frame->image.save(QString::fromStdString((artifactsFolder() / ("viewport-" + GetParam().name + ".png")).string()));
    reference.save(QString::fromStdString((artifactsFolder() / ("viewport-" + GetParam().name + "-export.png")).string()));
    EXPECT_GE(psnr(frame->image, reference), 40.0);
}

INSTANTIATE_TEST_SUITE_P(
    Photos, CanvasViewport,
    ::testing::Values(ViewportCase{"jpeg", [](const testing_support::TempFolder&) {
                                       return photoAt("../shared/testdata/jpeg/pentax_ist_d.jpg");
                                   }},
                      ViewportCase{"dng",
                                   [](const testing_support::TempFolder& folder) {
                                       testing_support::DngSpec spec;
                                       spec.width = 1200;
                                       spec.height = 800;
                                       spec.scene = stripes;
                                       const auto file = folder / "stripes.dng";
                                       EXPECT_TRUE(testing_support::writeBayerDng(file, spec));
                                       return photoAt(file);
                                   }}),
    [](const ::testing::TestParamInfo<ViewportCase>& info) { return info.param.name; });

/// After a RAW-level change the zoomed view does not use the stage made for the old values; once
/// the values rest it develops a new one in the same texture.
TEST(CanvasViewportStage, AStaleStageIsRebuiltInItsTextureOnceTheValuesRest)
{
    CanvasHarness harness(kWidth, kHeight);
    const core::Photo photo = photoAt("../shared/testdata/jpeg/pentax_ist_d.jpg");
    const auto session = openSession(photo, 0.25);
    ASSERT_TRUE(session);
    loadFullResolutionOnRequest(harness);
    harness.canvas->showPhoto(photo, {}, session, std::nullopt);
    harness.advance(0.3);
    harness.canvas->setZoom(4.0, std::nullopt);
    harness.advance(0.5);
    ASSERT_TRUE(session->fullStage);
    const auto texture = session->fullStage->texture;

    core::Adjustments brighter;
    brighter.exposure = 0.7;
    harness.canvas->setAdjustments(brighter);
    harness.advance(CanvasHarness::kRefresh);
    EXPECT_TRUE(session->fullStageStale) << "the old stage does not stand for new values";
    harness.advance(1.0);
    ASSERT_TRUE(session->fullStage);
    EXPECT_FALSE(session->fullStageStale);
    EXPECT_EQ(session->fullStage->params.exposure, 0.7);
    EXPECT_EQ(session->fullStage->texture, texture) << "a stage of the same size reuses its texture";
}

/// Back at fit, the zoomed session keeps its full resolution for 10 s, then lets it go; the next
/// zoom asks for it again.
TEST(CanvasViewportStage, TheFullResolutionGoesTenSecondsAfterTheViewReturnsToFit)
{
    CanvasHarness harness(kWidth, kHeight);
    const core::Photo photo = photoAt("../shared/testdata/jpeg/pentax_ist_d.jpg");
    const auto session = openSession(photo, 0.25);
    ASSERT_TRUE(session);
    const auto requests = loadFullResolutionOnRequest(harness);
    harness.canvas->showPhoto(photo, {}, session, std::nullopt);
    harness.advance(0.3);
    harness.canvas->setZoom(4.0, std::nullopt);
    harness.advance(0.5);
    ASSERT_TRUE(session->full);
    harness.canvas->setZoom(std::nullopt, std::nullopt);
    harness.advance(9.0);
    EXPECT_TRUE(session->full) << "kept in case the user zooms in again";
    harness.advance(1.5);
    EXPECT_FALSE(session->full);
    EXPECT_FALSE(session->fullStage);
    harness.canvas->setZoom(4.0, std::nullopt);
    harness.advance(0.5);
    EXPECT_EQ(*requests, 2);
    EXPECT_TRUE(session->full);
}

/// A stage whose render fails while it runs keeps the base on screen and its values: the next
/// frame stages again instead of believing the failed values are there. A RAW photo with lifted
/// shadows: its stages render a blend into the slot's texture (a bitmap's base is never rendered
/// on its own, and a plain RAW development goes straight into its slot without a render).
TEST(CanvasStageFailure, AStageThatFailsWhileItRunsKeepsTheOldBase)
{
    CanvasHarness harness(kWidth, kHeight);
    testing_support::TempFolder folder;
    const core::Photo photo = gradientDng(folder.path(), "failing.dng");
    const auto session = openSession(photo, 0.25);
    ASSERT_TRUE(session);
    auto failures = std::make_shared<std::vector<std::string>>();
    canvas::Canvas::Callbacks callbacks;
    callbacks.onFailure = [failures](std::optional<std::filesystem::path>, const std::string& message) {
        failures->push_back(message);
    };
    harness.canvas->setCallbacks(callbacks);
    harness.canvas->showPhoto(photo, {}, session, std::nullopt);
    harness.advance(0.5);
    const auto params = session->baseParams;
    const auto revision = session->baseRevision;
    const auto slot = session->currentSlot().baseTexture;
    const QColor before = harness.pixel(kWidth / 2, kHeight / 2);

    session->context->setTasksFailForTesting(true);
    core::Adjustments brighter;
    brighter.exposure = 1.0;
    brighter.shadows = 40;
    harness.canvas->setAdjustments(brighter);
    harness.advance(1.0);
    session->context->setTasksFailForTesting(false);
    ASSERT_FALSE(failures->empty());
    EXPECT_EQ(failures->front(), canvas::kRenderFailed);
    EXPECT_EQ(session->baseParams, params);
    EXPECT_EQ(session->baseRevision, revision);
    EXPECT_EQ(session->currentSlot().baseTexture, slot);
    EXPECT_EQ(harness.pixel(kWidth / 2, kHeight / 2), before) << "the old base stays on screen";

    harness.canvas->setAdjustments(brighter);
    harness.advance(1.0);
    EXPECT_EQ(session->baseParams->exposure, 1.0);
    EXPECT_GT(harness.pixel(kWidth / 2, kHeight / 2).lightness(), before.lightness());
}
