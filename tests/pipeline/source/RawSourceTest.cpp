/*
 * Writes small synthetic DNG files, opens them as raw sources and checks size, white balance,
 * colour and tone of what they develop to. Most scenes are one flat colour, so a small block at
 * the centre stands for the whole image. Sizes are checked against the scale asked for, colours
 * against neutral grey, an undeveloped edit, or the display tone function run on the same numbers.
 * Each test keeps its temporary folder alive for as long as the source in use.
 */
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/graph/Pipeline.h"
#include "pipeline/kernels/RawDisplayTone.h"
#include "pipeline/source/ImageSource.h"
#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>

using namespace pipeline;
using core::Adjustments;
using testing_support::DngSpec;
using testing_support::TempFolder;

namespace {

// A failed write is recorded but does not stop the test; the open that follows then has no valid
// file to work with.
std::filesystem::path writeDng(const TempFolder& folder, DngSpec spec, const char* name = "photo.dng")
{
    const auto file = folder / name;
    EXPECT_TRUE(testing_support::writeBayerDng(file, spec));
    return file;
}

// The target defaults to the largest long edge, which the cases below use for a full decode that
// is resampled afterwards.
std::unique_ptr<ImageSource> openRaw(const std::filesystem::path& file, double scale = 1,
                                     double targetLongEdge = ImageSource::kLargestLongEdge)
{
    ImageSource::OpenOptions options;
    options.isRaw = true;
    options.scale = scale;
    options.targetLongEdge = targetLongEdge;
    return ImageSource::open(file, options);
}

// Averages a block of 5 × 5 pixels, hence the division by 25. For a 96 × 64 image it covers x 46
// to 50 and y 30 to 34, well away from the borders. Alpha is set to 1 and not measured.
Rgba centreOf(const Image& image)
{
    const IntRect e = image.extent().integral();
    const auto pixels =
        RenderEngine::shared().exportContext()->renderPixels(image, {e.x + e.width / 2 - 2, e.y + e.height / 2 - 2, 5, 5});
    Rgba sum{};
    for (const auto& p : pixels) {
        sum.r += p.r;
        sum.g += p.g;
        sum.b += p.b;
    }
    return {sum.r / 25, sum.g / 25, sum.b / 25, 1};
}

// Compares red and blue with the mean of the three channels. Green needs no check of its own: if
// both are within 1 percent of the mean, green is within 2 percent.
void expectNeutral(const Rgba& c, float tolerance = 0.01f)
{
    const float mean = (c.r + c.g + c.b) / 3;
    EXPECT_NEAR(c.r / mean, 1.0f, tolerance) << c.r << " " << c.g << " " << c.b;
    EXPECT_NEAR(c.b / mean, 1.0f, tolerance) << c.r << " " << c.g << " " << c.b;
}

} // namespace

// The extent is the file's size times the scale, in whole pixels: 400 × 102.4 / 600 is 68.27 and
// gives 68. A scale of 0.004 is raised to 0.01, so 600 × 400 becomes 6 × 4. The reported pixel
// scale remains the exact share asked for, within those limits.
TEST(RawSource, OpensAtAPowerOfTwoReductionAndResamplesToTheScaledSize)
{
    TempFolder temp;
    const auto file = writeDng(temp, DngSpec{.width = 600, .height = 400});
    struct Case {
        const char* name;
        double scale, target;
        Rect extent;
        double pixelScale;
    };
    const Case cases[] = {
        // A share of 102.4 / 600 decodes at a quarter (150 × 100) and resamples to 102 × 68.
        {"analysis size", 102.4 / 600, 102.4, {0, 0, 102, 68}, 102.4 / 600},
        {"full decode resampled", 0.25, ImageSource::kLargestLongEdge, {0, 0, 150, 100}, 0.25},
        {"tiny scales count as 0.01", 0.004, ImageSource::kLargestLongEdge, {0, 0, 6, 4}, 0.01},
        {"scale above one is one", 2, ImageSource::kLargestLongEdge, {0, 0, 600, 400}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = openRaw(file, c.scale, c.target);
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(source->isRaw());
        EXPECT_EQ(source->extent(), c.extent);
        EXPECT_DOUBLE_EQ(source->pixelScale(), c.pixelScale);
        EXPECT_EQ(source->stage(Adjustments{}).extent(), c.extent);
    }
    EXPECT_EQ(openRaw(file, 2)->rawOutputScale(), (std::array<double, 2>{1, 1}));
}

// The scene is lit at 4300 K, and the estimate from the file may be off by 100 K. An edit without
// changes uses the file's own balance, so the grey has to come out neutral.
TEST(RawSource, AsShotValuesComeFromTheFileAndGreyStaysNeutral)
{
    TempFolder temp;
    const auto source = openRaw(writeDng(temp, DngSpec{.width = 96, .height = 64, .illuminantKelvin = 4300}));
    ASSERT_NE(source, nullptr);
    EXPECT_NEAR(source->asShotTemperature(), 4300, 100);
    EXPECT_TRUE(source->supportsSharpness());
    expectNeutral(centreOf(source->renderForExport(Adjustments{})));
}

// Follows one colour with negative linear sRGB parts through the export. A clamp to sRGB at some
// step would lift its red to 0, which the last check would catch.
TEST(RawSource, ColoursOutsideSrgbReachADisplayP3ExportInsideP3)
{
    // A surface of Display P3's green at 0.3 (in linear sRGB red and blue are negative).
    TempFolder temp;
    const auto file = writeDng(temp, DngSpec{.width = 96, .height = 64, .scene = [](int, int) {
        return testing_support::SceneColour{-0.0674, 0.3126, -0.0236};
    }});
    const auto source = openRaw(file);
    ASSERT_NE(source, nullptr);
    const Rgba exported = centreOf(Pipeline::convertOutput(source->renderForExport(Adjustments{}), OutputSpace::displayP3));
    // Linear sRGB → linear Display P3.
    const auto p3Of = [](float r, float g, float b) {
        // The factors of each row add up to 1, so white stays white and equal channels stay equal.
        return std::array<float, 3>{0.8224621f * r + 0.1775380f * g, 0.0331941f * r + 0.9668058f * g,
                                    0.0170827f * r + 0.0723974f * g + 0.9105199f * b};
    };
    const auto p3 = p3Of(exported.r, exported.g, exported.b);
    // The display tone leaves a colour beyond sRGB unlifted, inside P3: the export shows it as
    // the tone made it, still beyond sRGB (its red below 0 there).
    float r = -0.0674f, g = 0.3126f, b = -0.0236f;
    kernels::rawDisplayTone(r, g, b);
    const auto toned = p3Of(r, g, b);
    // Makes sure the toned colour is still outside sRGB. Otherwise the comparison would pass
    // without testing anything.
    ASSERT_LT(r, 0.0f);
    for (int c = 0; c < 3; ++c) {
        EXPECT_GE(toned[c], -0.002f) << c;
        EXPECT_NEAR(p3[c], toned[c], 0.01f) << c;
    }
    EXPECT_LT(exported.r, -0.01f) << "clipped to sRGB";
}

// The point picked, 48, 32, is the middle of the 96 × 64 image. The pick comes back as temperature
// and tint in the units of the edit, ready to be stored in Adjustments.
TEST(RawSource, PickedWhiteBalanceMakesTheGreyNeutralAgain)
{
    TempFolder temp;
    const auto source = openRaw(writeDng(temp, DngSpec{.width = 96, .height = 64, .illuminantKelvin = 5500}));
    ASSERT_NE(source, nullptr);
    Adjustments offBalance;
    offBalance.temperature = 60;
    offBalance.tint = -40;
    // The source is developed off balance before the pick, so the pick must give the right answer
    // regardless of the edit last staged.
    const Image tinted = source->stage(offBalance);
    const Rgba before = centreOf(tinted);
    EXPECT_GT(std::abs(before.r - before.b), 0.01f) << "the edit moves the grey off neutral";

    const auto picked = source->pickWhiteBalance({48, 32});
    ASSERT_TRUE(picked.has_value());
    Adjustments balanced;
    balanced.temperature = (*picked)[0];
    balanced.tint = (*picked)[1];
    expectNeutral(centreOf(source->stage(balanced)));
}

TEST(RawSource, ToneControlsDevelopThroughTheLinearSpaceFilter)
{
    TempFolder temp;
    // A dark grey, two and a half stops below middle grey: where shadows and black act.
    const auto file = writeDng(temp, DngSpec{.width = 96, .height = 64, .scene = [](int, int) {
        return testing_support::SceneColour{0.03, 0.03, 0.03};
    }});
    const auto source = openRaw(file);
    ASSERT_NE(source, nullptr);
    const Rgba plain = centreOf(source->stage(Adjustments{}));
    struct Case {
        const char* name;
        // A pointer to member lets one loop set a different control in each case.
        double Adjustments::* field;
        double value;
        bool brighter;
    };
    for (const Case& c : {Case{"shadows lift", &Adjustments::shadows, 60, true},
                          Case{"shadows deepen", &Adjustments::shadows, -60, false},
                          Case{"black crushes", &Adjustments::black, -60, false}}) {
        SCOPED_TRACE(c.name);
        Adjustments edit;
        edit.*c.field = c.value;
        const Image developed = source->stage(edit);
        ASSERT_FALSE(developed.isNull());
        EXPECT_EQ(centreOf(developed).g > plain.g, c.brighter);
    }
}

// The callback is given the file's width of 600 and told that raw files reduce by halvings, where
// a JPEG has eighths. Its 0.5 is such a step, so the decoder delivers 300 × 200 directly and the
// remaining output scale is 1 on both axes.
TEST(RawSource, AScaleChosenFromTheFileSizeDecodesAtThatReduction)
{
    TempFolder temp;
    const auto file = writeDng(temp, DngSpec{.width = 600, .height = 400});
    ImageSource::OpenOptions options;
    options.isRaw = true;
    double askedWidth = 0;
    options.scaleForSize = [&](double width, double, NativeReductions steps) {
        EXPECT_EQ(steps, NativeReductions::halvings);
        askedWidth = width;
        return 0.5;
    };
    const auto source = ImageSource::open(file, options);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(askedWidth, 600);
    EXPECT_EQ(source->extent(), (Rect{0, 0, 300, 200}));
    EXPECT_EQ(source->pixelScale(), 0.5);
    EXPECT_EQ(source->rawOutputScale(), (std::array<double, 2>{1, 1})) << "binned to the size itself: no resampling";
    EXPECT_EQ(source->stage(Adjustments{}).extent(), (Rect{0, 0, 300, 200}));
}
