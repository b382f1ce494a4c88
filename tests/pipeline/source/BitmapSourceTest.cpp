/*
 * Opens JPEG files at several scales and checks what the resulting ImageSource reports and
 * develops. Colour checks compare the mean of the rendered pixels before and after an edit, so
 * they hold for the photo as a whole and not for single pixels. Where an edit should change
 * nothing, the tests compare graph nodes instead, which shows that no filter was added at all.
 * Expected sizes follow from the two photos' dimensions given below.
 */
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/io/ImageDecoder.h"
#include "pipeline/source/ImageSource.h"
#include "pipeline/source/WhiteBalanceFilter.h"

#include <gtest/gtest.h>

using namespace pipeline;
using core::Adjustments;

namespace {

const std::filesystem::path kPhoto = "../shared/testdata/jpeg/pentax_ist_d.jpg"; // 1536 × 1024
const std::filesystem::path kRotated = "../shared/testdata/jpeg/canon_sx60hs_rot90.jpg"; // 2048 × 1536 stored

// Renders the whole extent and averages each channel. The image must have at least one pixel, as
// the sums are divided by the pixel count.
Rgba meanOf(const Image& image)
{
    const auto pixels = RenderEngine::shared().exportContext()->renderPixels(image, image.extent().integral());
    Rgba sum{};
    for (const auto& p : pixels) {
        sum.r += p.r;
        sum.g += p.g;
        sum.b += p.b;
        sum.a += p.a;
    }
    const auto n = static_cast<float>(pixels.size());
    return {sum.r / n, sum.g / n, sum.b / n, sum.a / n};
}

// Returns null when the file cannot be opened, so tests that use the source check it or rely on a
// file known to decode.
std::unique_ptr<ImageSource> openPhoto(double scale, const std::filesystem::path& file = kPhoto)
{
    ImageSource::OpenOptions options;
    options.scale = scale;
    return ImageSource::open(file, options);
}

} // namespace

// The rotated file is stored as 2048 × 1536 and stands upright as 1536 × 2048; an eighth of that
// is 192 × 256. A scale of 2 opens at full size and reports a pixel scale of 1.
TEST(BitmapSource, OpensAtItsScaleUprightWithTheBitmapDefaults)
{
    struct Case {
        const char* name;
        std::filesystem::path file;
        double scale;
        Rect extent;
    };
    const Case cases[] = {
        {"full size", kPhoto, 1, {0, 0, 1536, 1024}},
        {"a quarter", kPhoto, 0.25, {0, 0, 384, 256}},
        {"above 1 counts as 1", kPhoto, 2, {0, 0, 1536, 1024}},
        {"turned upright", kRotated, 0.125, {0, 0, 192, 256}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = openPhoto(c.scale, c.file);
        ASSERT_NE(source, nullptr);
        EXPECT_FALSE(source->isRaw());
        EXPECT_EQ(source->extent(), c.extent);
        EXPECT_EQ(source->pixelScale(), std::min(c.scale, 1.0));
        EXPECT_EQ(source->asShotTemperature(), 6500);
        EXPECT_EQ(source->asShotTint(), 0);
        EXPECT_FALSE(source->supportsSharpness());
        EXPECT_FALSE(source->pickWhiteBalance({10, 10}).has_value());
    }
}

TEST(BitmapSource, FilesThatCannotBeDecodedGiveNoSource)
{
    EXPECT_EQ(openPhoto(1, "../shared/testdata/MANIFEST.md"), nullptr);
    EXPECT_EQ(openPhoto(1, "../shared/testdata/jpeg/does-not-exist.jpg"), nullptr);
}

// Equal nodes mean the very same image, not merely equal pixels. A tone edit must leave it alone
// too, or shadows would be applied here and again in the filter graph.
TEST(BitmapSource, UntouchedEditDevelopsToTheOpenedImageItself)
{
    const auto source = openPhoto(0.25);
    ASSERT_NE(source, nullptr);
    const Image first = source->stage(Adjustments{});
    EXPECT_EQ(source->stage(Adjustments{}).node(), first.node());
    Adjustments toneOnly;
    toneOnly.shadows = 50; // tone is the filter graph's business
    EXPECT_EQ(source->stage(toneOnly).node(), first.node());
}

TEST(BitmapSource, ExposureDoublesLinearValuesPerStop)
{
    const auto source = openPhoto(0.125);
    const Rgba plain = meanOf(source->stage(Adjustments{}));
    Adjustments brighter;
    brighter.exposure = 1;
    const Rgba doubled = meanOf(source->stage(brighter));
    EXPECT_NEAR(doubled.g, 2 * plain.g, 2 * plain.g * 0.002f);
    EXPECT_NEAR(doubled.a, plain.a, 1e-6f);
}

TEST(BitmapSource, TemperatureWarmsAndCoolsAndTintMovesGreenMagenta)
{
    const auto source = openPhoto(0.125);
    const Rgba plain = meanOf(source->stage(Adjustments{}));
    // Red over blue serves as the measure of warmth, since it does not change when the whole
    // picture gets brighter or darker.
    const float ratio = plain.r / plain.b;
    struct Case {
        const char* name;
        double temperature, tint;
        bool warmer;
    };
    for (const Case& c : {Case{"warmer", 60, 0, true}, Case{"cooler", -60, 0, false}}) {
        SCOPED_TRACE(c.name);
        Adjustments edit;
        edit.temperature = c.temperature;
        const Rgba moved = meanOf(source->stage(edit));
        EXPECT_EQ(moved.r / moved.b > ratio, c.warmer);
    }
    Adjustments green;
    green.tint = -50;
    Adjustments magenta;
    magenta.tint = 50;
    const Rgba g = meanOf(source->stage(green));
    const Rgba m = meanOf(source->stage(magenta));
    // Compares green's weight against red and blue together, which again leaves brightness out of
    // it.
    EXPECT_GT(g.g / (g.r + g.b), m.g / (m.r + m.b));
}

// At a quarter the photo is 384 × 256. Cropping 0.25 from the left leaves 384 × 0.75 = 288, and
// 0.5 from the top leaves 128; the result starts at the origin again.
TEST(BitmapSource, RenderForExportCropsAndStraightens)
{
    const auto source = openPhoto(0.25);
    EXPECT_EQ(source->renderForExport(Adjustments{}).extent(), (Rect{0, 0, 384, 256}));

    Adjustments cropped;
    cropped.cropLeft = 0.25;
    cropped.cropTop = 0.5;
    const Image result = source->renderForExport(cropped);
    EXPECT_EQ(result.extent(), (Rect{0, 0, 288, 128}));

    Adjustments straightened;
    straightened.straighten = 5;
    const Rect e = source->renderForExport(straightened).extent();
    EXPECT_LT(e.width, 384) << "the crop shrinks to stay inside the turned photo";
    EXPECT_GT(e.width, 300);
}

TEST(WhiteBalanceFilter, EqualLightsAreTheIdentityAndNeutralsMoveToTheTarget)
{
    const Image grey = Image::constant({0.2f, 0.2f, 0.2f, 1}).cropped({0, 0, 4, 4});
    // For 6500 and 0 the filter hands back its input node, so an untouched balance costs no extra
    // step.
    EXPECT_EQ(whiteBalanced(grey, 6500, 0).node(), grey.node());
    // A grey lit by 3000 K light, balanced for 3000 K, is neutral afterwards: the warm cast of
    // the light is removed, so the result is bluer than the input.
    const Rgba cooled = meanOf(whiteBalanced(grey, 3000, 0));
    EXPECT_GT(cooled.b, cooled.r);
}

// The callback's 0.5 takes the place of options.scale, which is 1 here. It is given the size after
// rotation, 1536 × 2048, so the result measures 768 × 1024.
TEST(BitmapSource, AScaleChosenFromTheUprightSizeReplacesTheScale)
{
    std::vector<std::array<double, 2>> asked;
    ImageSource::OpenOptions options;
    options.scale = 1;
    options.scaleForSize = [&](double width, double height, NativeReductions steps) {
        asked.push_back({width, height});
        EXPECT_EQ(steps, NativeReductions::eighths) << "a JPEG reduces in eighths";
        return 0.5;
    };
    const auto source = ImageSource::open(kRotated, options);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(asked, (std::vector<std::array<double, 2>>{{1536, 2048}})) << "asked once, with the upright size";
    EXPECT_EQ(source->extent(), (Rect{0, 0, 768, 1024}));
    EXPECT_EQ(source->pixelScale(), 0.5);
}
