/*
 * Checks the orange tint that shows where local masks apply. The first tests take the steps one at
 * a time: choosing the masks, merging their coverages and blending the tint into an image. The
 * fixture tests then run the whole path on a canvas with a flat grey photo, where colour can only
 * come from the tint, and read pixels back through the canvas layout. Canvas changes show up only
 * in a later frame, so each change is followed by advancing the harness clock before pixels are
 * read.
 */
#include "CanvasHarness.h"
#include "support/TempFolder.h"

#include "canvas/FrameComposition.h"
#include "canvas/MaskTint.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/masks/LocalMasks.h"
#include "platform/MainQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using core::LocalMask;
using core::MaskComponent;
using editor::MaskOverlay;

LocalMask maskWith(MaskComponent shape, bool enabled = true)
{
    // The id is left as the default mask carries it. Overlays name masks by id, so the tests rely
    // on two masks having different ones.
    LocalMask mask;
    mask.components = {std::move(shape)};
    mask.enabled = enabled;
    return mask;
}

// Positions and radius are fractions of the photo's longer side, so 0.08 on a photo 400 pixels
// wide is 32 pixels. Both radii are equal and the feather is zero, which gives a circle with a
// hard edge.
MaskComponent radialAt(double x, double y, double radius)
{
    MaskComponent shape;
    shape.kind = MaskComponent::Kind::radial;
    shape.start = {x, y};
    shape.end = {radius, radius};
    shape.feather = 0;
    return shape;
}

MaskComponent linearFrom(core::MaskPoint start, core::MaskPoint end)
{
    MaskComponent shape;
    shape.kind = MaskComponent::Kind::linear;
    shape.start = start;
    shape.end = end;
    return shape;
}

std::vector<core::Uuid> idsOf(const std::vector<LocalMask>& masks)
{
    std::vector<core::Uuid> ids;
    for (const LocalMask& mask : masks)
        ids.push_back(mask.id);
    return ids;
}

std::vector<pipeline::Rgba> renderOf(const pipeline::Image& image, const pipeline::IntRect& rect)
{
    // The pixels come back row by row, so (x, y) is at y × width + x.
    return pipeline::RenderEngine::shared().context()->renderPixels(image, rect);
}

} // namespace

TEST(MaskTint, OverlayMasksFollowTheOverlayAndTheEnabledFlags)
{
    const LocalMask on = maskWith(radialAt(0.3, 0.3, 0.1));
    const LocalMask off = maskWith(radialAt(0.7, 0.3, 0.1), false);
    const core::Uuid unknown = core::Uuid::random();
    // An overlay of all masks respects the enabled flag, while naming one mask overrides it. An id
    // that no longer matches gives an empty list, and comparing with the original hides every
    // overlay.
    const struct Case {
        const char* name;
        std::optional<MaskOverlay> overlay;
        bool showOriginal;
        std::vector<core::Uuid> expected;
    } cases[] = {
        {"no overlay", std::nullopt, false, {}},
        {"all: the enabled masks only", MaskOverlay::all(), false, {on.id}},
        {"one enabled mask", MaskOverlay::mask(on.id), false, {on.id}},
        {"one disabled mask still shows", MaskOverlay::mask(off.id), false, {off.id}},
        {"a mask that is gone", MaskOverlay::mask(unknown), false, {}},
        {"the original is compared", MaskOverlay::all(), true, {}},
    };
    for (const Case& c : cases) {
        canvas::CanvasInputs state;
        state.adjustments.masks = {on, off};
        state.maskOverlay = c.overlay;
        state.showOriginal = c.showOriginal;
        EXPECT_EQ(idsOf(canvas::overlayMasks(state)), c.expected) << c.name;
    }
    EXPECT_EQ(idsOf(canvas::enabledMasks({off, on, off})), std::vector{on.id});
}

TEST(MaskTint, SettingTheOverlayReportsOnlyChanges)
{
    // The calls build on each other: each answer depends on the state the call before it left. A
    // fresh state already has no overlay and the flag off, so the first call changes nothing.
    canvas::CanvasInputs state;
    EXPECT_FALSE(state.setMaskOverlay(std::nullopt, false));
    EXPECT_TRUE(state.setMaskOverlay(std::nullopt, true)) << "the flag alone is a change";
    EXPECT_TRUE(state.setMaskOverlay(MaskOverlay::all(), true)) << "absent and present differ";
    EXPECT_FALSE(state.setMaskOverlay(MaskOverlay::all(), true));
    const core::Uuid id = core::Uuid::random();
    EXPECT_TRUE(state.setMaskOverlay(MaskOverlay::mask(id), true));
    // The overlay is built anew with the same id, so overlays have to compare by value for this to
    // count as no change.
    EXPECT_FALSE(state.setMaskOverlay(MaskOverlay::mask(id), true));
}

TEST(MaskTint, CoveragesCombineByTheirMaximumAndMatchAtReducedResolution)
{
    // Two linear ramps running across each other in opposite directions: in the middle their
    // sum is about one, their maximum about a half.
    const LocalMask left = maskWith(linearFrom({0.1, 0.25}, {0.9, 0.25}));
    // Both ramps run between x = 20 and x = 180 on the 200-pixel-wide image, at half its height,
    // so they cross at x = 100.
    const LocalMask right = maskWith(linearFrom({0.9, 0.25}, {0.1, 0.25}));
    const canvas::Size size{200, 100};
    const pipeline::IntRect rect{0, 0, 200, 100};
    const auto a = renderOf(pipeline::maskImage(left, {0, 0, 200, 100}), rect);
    const auto b = renderOf(pipeline::maskImage(right, {0, 0, 200, 100}), rect);
    const auto both = renderOf(canvas::placedMaskCoverage({left, right}, size, {}, 1.0), rect);
    // Drawn at half size through a geometry that scales by one half: the same picture at the
    // lower resolution the frame asks for.
    const auto half = renderOf(canvas::placedMaskCoverage({left, right}, size,
                                                          pipeline::AffineTransform::scale(0.5, 0.5), 0.5),
                               {0, 0, 100, 50});
    float largestGap = 0;
    for (int y = 5; y < 100; y += 10) {
        for (int x = 2; x < 200; x += 4) {
            const std::size_t i = std::size_t(y) * 200 + x;
            EXPECT_NEAR(both[i].r, std::max(a[i].r, b[i].r), 1e-3) << x << "," << y;
            // The same place in the half-size render, 100 pixels to a row: (102, 55) becomes (51,
            // 27), index 2751. One such pixel covers two by two full-size ones, so a small gap
            // between the values is expected.
            const std::size_t j = std::size_t(y / 2) * 100 + x / 2;
            largestGap = std::max(largestGap, std::abs(half[j].r - both[i].r));
        }
    }
    EXPECT_LT(largestGap, 0.03f);
    // The pixel at (100, 50), where the ramps cross. Adding them would give about one here and
    // break the upper limit.
    const float middle = both[50 * 200 + 100].r;
    EXPECT_GT(middle, 0.25f);
    EXPECT_LT(middle, 0.75f) << "not added up";
    EXPECT_TRUE(canvas::placedMaskCoverage({}, size, {}, 1.0).isNull());
    EXPECT_TRUE(canvas::placedMaskCoverage({left}, {0, 0}, {}, 1.0).isNull());
}

TEST(MaskTint, TheTintIsOrangeScaledByCoverageAndKeepsAlpha)
{
    const pipeline::Image grey = pipeline::Image::constant({0.2f, 0.2f, 0.2f, 1}).cropped({0, 0, 4, 1});
    // One pixel for each situation: none, half, full and more than full coverage.
    std::vector<pipeline::Rgba> cover = {{0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}, {3, 3, 3, 1}};
    const pipeline::Image coverage =
        pipeline::Image::fromPixels(std::make_shared<const std::vector<pipeline::Rgba>>(cover), 4, 1);
    const auto tinted = renderOf(canvas::tintMaskCoverage(grey, coverage), {0, 0, 4, 1});
    // Full coverage keeps 45 % of the picture and adds 55 % of the tint (1, 0.17, 0): red becomes
    // 0.09 + 0.55 = 0.64. Half coverage halves the share to 0.275, giving 0.2 × 0.725 + 0.275 =
    // 0.42.
    const float full = 0.2f * 0.45f + 0.55f;
    EXPECT_NEAR(tinted[0].r, 0.2f, 1e-3) << "no coverage, no tint";
    EXPECT_NEAR(tinted[1].r, 0.2f * 0.725f + 0.275f, 2e-3);
    EXPECT_NEAR(tinted[2].r, full, 2e-3);
    EXPECT_NEAR(tinted[2].g, 0.2f * 0.45f + 0.17f * 0.55f, 2e-3);
    EXPECT_NEAR(tinted[2].b, 0.2f * 0.45f, 2e-3);
    EXPECT_NEAR(tinted[3].r, full, 2e-3) << "coverage is clamped to one";
    for (const auto& pixel : tinted)
        EXPECT_FLOAT_EQ(pixel.a, 1.0f);
    EXPECT_TRUE(canvas::tintMaskCoverage({}, coverage).isNull());
    // Comparing nodes proves that the same image is handed back, not a copy that merely looks
    // equal.
    EXPECT_EQ(canvas::tintMaskCoverage(grey, {}).node(), grey.node()) << "no coverage: the image itself";
}

namespace {

/// A grey photo on the canvas with two small radial masks, left (enabled) and right.
struct TintFixture : ::testing::Test {
    CanvasHarness harness{400, 300};
    testing_support::TempFolder folder;
    core::Adjustments edit;
    // On a 4:3 photo 0.375 of the longer side is half the height, so both circles sit on the
    // horizontal middle line.
    LocalMask left = maskWith(radialAt(0.25, 0.375, 0.08));
    LocalMask right = maskWith(radialAt(0.75, 0.375, 0.08));

    void open(bool rightEnabled = true)
    {
        // Has to come before the masks are copied into the edit; a later change to the member
        // would not reach the canvas.
        right.enabled = rightEnabled;
        edit.masks = {left, right};
        writeFlatJpeg(folder / "grey.jpg", QColor(128, 128, 128));
        const core::Photo photo = photoAt(folder / "grey.jpg");
        harness.canvas->showPhoto(photo, edit, openSession(photo), std::nullopt);
        harness.advance(0.5);
    }

    /// The frame's pixel over full-image point (x, y) (mask units times the longer side).
    QColor at(double maskX, double maskY) const
    {
        const canvas::CanvasLayout layout = harness.canvas->layout();
        const double longer = std::max(layout.imageSize.width, layout.imageSize.height);
        const double s = layout.effectiveZoom();
        const canvas::Point c = layout.effectiveCenter();
        const canvas::Point mid = layout.viewportCenter();
        // The distance from the image point at the viewport's middle, times the zoom: at 0.5, a
        // point 40 image pixels to the right lands 20 drawable pixels to the right. Straightening
        // is not included, so a rotated photo needs the frame's full geometry instead.
        const double x = mid.x + (maskX * longer - c.x) * s;
        const double y = mid.y + (maskY * longer - c.y) * s;
        // The layout counts y from the bottom and the harness from the top.
        return harness.pixel(int(std::lround(x)), int(std::lround(layout.drawable.height - y)));
    }
    QColor leftCentre() const { return at(0.25, 0.375); }
    QColor rightCentre() const { return at(0.75, 0.375); }
    // The circles cover 0.17 to 0.33 and 0.67 to 0.83, so 0.5 is clear of both.
    QColor between() const { return at(0.5, 0.375); }

    void show(std::optional<MaskOverlay> overlay, bool masking = true)
    {
        harness.canvas->setMaskOverlay(std::move(overlay), masking);
        // Lets a frame with the new overlay be drawn before a test reads pixels.
        harness.advance(0.1);
    }
};

// Grey 128 is about 0.216 in linear light. The full tint takes red to 0.647 and blue to 0.097,
// about 210 and 88 once encoded as sRGB, which clears both limits; untinted grey fails both.
bool tinted(QColor colour) { return colour.red() > 190 && colour.blue() < 110; }
bool plainGrey(QColor colour)
{
    // Only the balance of the channels counts, not the brightness. Four steps leave room for
    // rounding in the JPEG and the render.
    return std::abs(colour.red() - colour.blue()) <= 4 && std::abs(colour.red() - colour.green()) <= 4;
}

} // namespace

TEST_F(TintFixture, AnOverlayTintsInsideTheCoverageOnlyAndGoesAwayWithIt)
{
    open();
    // Taken before any overlay is set, so the later comparison can ask for exactly the same
    // colour.
    const QColor before = between();
    ASSERT_TRUE(plainGrey(leftCentre())) << leftCentre().name().toStdString();

    show(MaskOverlay::all());
    EXPECT_TRUE(tinted(leftCentre())) << leftCentre().name().toStdString();
    EXPECT_TRUE(tinted(rightCentre()));
    EXPECT_EQ(between(), before) << "outside the coverage nothing changes";

    show(MaskOverlay::mask(right.id));
    EXPECT_TRUE(plainGrey(leftCentre())) << "only the named mask";
    EXPECT_TRUE(tinted(rightCentre()));

    show(std::nullopt);
    EXPECT_TRUE(plainGrey(leftCentre()));
    EXPECT_TRUE(plainGrey(rightCentre()));
}

TEST_F(TintFixture, AllSkipsDisabledMasksButANamedDisabledMaskShows)
{
    // Only the right mask is disabled; the left one shows that the overlay itself is working.
    open(false);
    show(MaskOverlay::all());
    EXPECT_TRUE(tinted(leftCentre()));
    EXPECT_TRUE(plainGrey(rightCentre())) << rightCentre().name().toStdString();

    show(MaskOverlay::mask(right.id));
    EXPECT_TRUE(plainGrey(leftCentre()));
    EXPECT_TRUE(tinted(rightCentre()));
}

TEST_F(TintFixture, NoTintWhileTheOriginalIsComparedOrWithoutMasks)
{
    open();
    show(MaskOverlay::all());
    harness.canvas->setShowOriginal(true);
    harness.advance(0.5);
    EXPECT_TRUE(plainGrey(leftCentre())) << "the original has no masks to show";
    // The overlay is not set again: it has to survive the comparison and return by itself.
    harness.canvas->setShowOriginal(false);
    harness.advance(0.5);
    EXPECT_TRUE(tinted(leftCentre()));

    edit.masks.clear();
    // The overlay still asks for all masks, but the edit no longer has any to show.
    harness.canvas->setAdjustments(edit);
    harness.advance(0.6);
    EXPECT_TRUE(plainGrey(leftCentre()));
}

TEST_F(TintFixture, ASlidingPhotoStaysPlainUntilItHasArrived)
{
    writeFlatJpeg(folder / "plain.jpg", QColor(128, 128, 128));
    const core::Photo plain = photoAt(folder / "plain.jpg");
    // The first photo has no masks, and the overlay is on before the switch. A tint seen during
    // the slide could therefore only belong to the incoming photo.
    harness.canvas->showPhoto(plain, {}, openSession(plain), std::nullopt);
    harness.canvas->setMaskOverlay(MaskOverlay::all(), true);
    harness.advance(0.5);

    edit.masks = {left, right};
    writeFlatJpeg(folder / "masked.jpg", QColor(128, 128, 128));
    const core::Photo masked = photoAt(folder / "masked.jpg");
    harness.canvas->showPhoto(masked, edit, openSession(masked), 1.0);
    const auto anyTint = [&] {
        const QImage frame = harness.canvas->presented()->latest()->image;
        // Every third pixel in both directions is enough, since a tinted circle is many pixels
        // wide.
        for (int y = 0; y < frame.height(); y += 3)
            for (int x = 0; x < frame.width(); x += 3)
                if (tinted(frame.pixelColor(x, y)))
                    return true;
        return false;
    };
    // The twelve refreshes must fit inside the slide's 0.32 s; a longer loop would reach the
    // moment when the tint is due.
    for (int i = 0; i < 12; ++i) {
        harness.advance(CanvasHarness::kRefresh);
        EXPECT_FALSE(anyTint()) << "refresh " << i;
    }
    harness.advance(0.5);
    EXPECT_TRUE(tinted(leftCentre())) << "the tint comes once the slide has ended";
}

TEST_F(TintFixture, TheTintFollowsZoomAndStraighten)
{
    open();
    show(MaskOverlay::mask(left.id));
    harness.canvas->setZoom(1.0);
    harness.advance(0.5);
    EXPECT_TRUE(tinted(leftCentre())) << "the coverage moves with the zoomed photo";
    // Back to the fitted view first, so the straighten check does not depend on the zoom before
    // it.
    harness.canvas->setZoom(std::nullopt);
    edit.straighten = 10;
    harness.canvas->setAdjustments(edit);
    harness.advance(0.6);
    // Straightened, the image point sits elsewhere; the layout's own mapping finds it.
    const canvas::CanvasLayout layout = harness.canvas->layout();
    canvas::CanvasInputs state = harness.canvas->inputsSnapshot();
    // Built from the canvas's own inputs at the harness's 400 × 300, so its geometry matches the
    // frame on screen. It maps full-image pixels to drawable pixels with y upwards, hence the 300
    // − py below.
    const canvas::FrameComposition composition(state, 400, 300);
    const double longer = std::max(layout.imageSize.width, layout.imageSize.height);
    const auto g = composition.fullGeometry();
    const double px = g.mapX(0.25 * longer, 0.375 * longer);
    const double py = g.mapY(0.25 * longer, 0.375 * longer);
    EXPECT_TRUE(tinted(harness.pixel(int(std::lround(px)), int(std::lround(300 - py)))));
}

TEST_F(TintFixture, FramesReportAMovedPlacementOnlyWhileMaskingAndOnlyOnChange)
{
    open();
    int moved = 0;
    harness.canvas->setOnFrameMoved([&moved] { ++moved; });
    harness.canvas->requestFrame();
    harness.advance(0.1);
    EXPECT_EQ(moved, 0) << "the mask tool is off";

    // No overlay is shown here: having the mask tool on is enough for the placement to be
    // reported.
    show(std::nullopt, true);
    EXPECT_EQ(moved, 1) << "the first frame with the tool on places the marks";
    harness.canvas->requestFrame();
    harness.advance(0.1);
    EXPECT_EQ(moved, 1) << "the same placement is reported once";

    harness.canvas->setZoom(1.5);
    harness.advance(0.3);
    EXPECT_EQ(moved, 2);
    // The callback refers to a local counter, while the harness belongs to the fixture and
    // outlives it, so the callback is removed before the test returns.
    harness.canvas->setOnFrameMoved({});
}

// Renders a soft linear and a feathered radial mask over a real photo and saves the picture to
// look at. It asserts only that a frame exists and can be written, not its colours. The photo's
// path is relative, so the test depends on the directory it is run from.
TEST(MaskTintScreen, ARealPhotoWithTwoMasksTinted)
{
    CanvasHarness harness{800, 600};
    const core::Photo photo = photoAt("../shared/testdata/jpeg/google_pixel_gps.jpg");
    core::Adjustments edit;
    LocalMask sky = maskWith(linearFrom({0.5, 0.75}, {0.5, 0.45}));
    MaskComponent centre = radialAt(0.5, 0.3, 0.14);
    centre.feather = 60;
    LocalMask subject = maskWith(centre);
    edit.masks = {sky, subject};
    harness.canvas->showPhoto(photo, edit, openSession(photo), std::nullopt);
    harness.canvas->setMaskOverlay(MaskOverlay::all(), true);
    harness.advance(0.6);
    const auto frame = harness.canvas->presented()->latest();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->image.save(QString::fromStdString((artifactsFolder() / "mask-tint.png").string())));
}
