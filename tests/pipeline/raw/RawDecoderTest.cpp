#include "RawTestFiles.h"

#include "pipeline/engine/ColorFilters.h"
#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/raw/RawControls.h"
#include "support/FifoWatch.h"
#include "support/TempFolder.h"
#include "support/TestData.h"
#include "core/Photo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <filesystem>
#include <vector>

using namespace pipeline;
using raw_tests::centreOf;
using raw_tests::develop;
using raw_tests::displayed;
using raw_tests::meanAround;
using raw_tests::openGenerated;
using testing_support::DngSpec;
using testing_support::SceneColour;
using testing_support::TempFolder;

namespace {

std::shared_ptr<const Texture> linearOf(RawDecoder& decoder)
{
    auto linear = decoder.linearTexture();
    EXPECT_TRUE(linear.has_value());
    return linear ? *linear : std::make_shared<Texture>(1, 1);
}

void expectColour(const Rgba& p, const SceneColour& c, float relative)
{
    EXPECT_NEAR(p.r, c.r, c.r * relative);
    EXPECT_NEAR(p.g, c.g, c.g * relative);
    EXPECT_NEAR(p.b, c.b, c.b * relative);
    EXPECT_EQ(p.a, 1.0f);
}

/// As `expectColour` for a developed colour, whose smallest channel the display tone's colour
/// lift can take near zero: no channel's tolerance is below that of a quarter of the brightest.
void expectDisplayed(const Rgba& p, const SceneColour& c, float relative)
{
    const double floor = 0.25 * std::max({c.r, c.g, c.b});
    EXPECT_NEAR(p.r, c.r, std::max(c.r, floor) * relative);
    EXPECT_NEAR(p.g, c.g, std::max(c.g, floor) * relative);
    EXPECT_NEAR(p.b, c.b, std::max(c.b, floor) * relative);
    EXPECT_EQ(p.a, 1.0f);
}

} // namespace

TEST(RawDecoder, ColouredPatchDevelopsToItsColour)
{
    const SceneColour colour{0.30, 0.15, 0.06};
    TempFolder folder;
    DngSpec spec;
    spec.illuminantKelvin = 4200;
    spec.scene = [&](int, int) { return colour; };
    auto decoder = openGenerated(folder, spec);
    ASSERT_TRUE(decoder);
    for (auto [scale, draft] : {std::pair{1.0f, false}, {1.0f, true}, {0.5f, false}, {0.25f, false}}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale << " draft " << draft);
        decoder->setScaleFactor(scale);
        decoder->setDraftMode(draft);
        expectDisplayed(centreOf(*develop(*decoder)), displayed(colour), 0.01f);
    }
}

TEST(RawDecoder, AnySizeDevelopsAtFullSize)
{
    // The smallest LibRaw opens, odd sides, and one photosite past whole tiles.
    const SceneColour colour{0.25, 0.12, 0.05};
    for (auto [width, height] : {std::pair{22, 22}, {23, 25}, {257, 97}, {513, 193}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        TempFolder folder;
        DngSpec spec;
        spec.width = width;
        spec.height = height;
        spec.scene = [&](int, int) { return colour; };
        auto decoder = openGenerated(folder, spec);
        ASSERT_TRUE(decoder);
        for (bool draft : {false, true}) {
            decoder->setDraftMode(draft);
            const auto linear = linearOf(*decoder);
            ASSERT_EQ(linear->width(), width);
            ASSERT_EQ(linear->height(), height);
            for (auto [x, y] : {std::pair{0, 0}, {width - 1, height - 1}, {width / 2, height / 2}})
                expectColour(linear->pixel(x, y), colour, 0.01f);
        }
    }
}

// The real camera files of the test data: each opens, and develops at half size to an opaque
// picture of half its native size with finite colours.
TEST(RawDecoder, EveryRawTestFileDevelopsAtItsNativeSize)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testing_support::kTestData)) {
        if (!entry.is_regular_file() || !core::isRawFileName(entry.path()))
            continue;
        SCOPED_TRACE(entry.path().string());
        auto decoder = RawDecoder::open(entry.path());
        ASSERT_TRUE(decoder.has_value()) << decoder.error().detail;
        const PixelSize native = (*decoder)->nativeSize();
        ASSERT_GT(native.width, 0);
        ASSERT_GT(native.height, 0);
        (*decoder)->setScaleFactor(0.5f);
        const auto output = develop(**decoder);
        EXPECT_EQ(output->width(), (*decoder)->outputSize().width);
        EXPECT_EQ(output->height(), (*decoder)->outputSize().height);
        EXPECT_NEAR(output->width(), native.width / 2, 1);
        EXPECT_NEAR(output->height(), native.height / 2, 1);
        const Rgba centre = centreOf(*output);
        EXPECT_EQ(centre.a, 1.0f);
        for (const float c : {centre.r, centre.g, centre.b})
            EXPECT_TRUE(std::isfinite(c) && c > -0.5f && c < 1.5f) << c;
    }
}

TEST(RawDecoder, ColoursBeyondSrgbKeepTheirNegativeChannels)
{
    // Display P3's green at 0.3, in linear sRGB: red and blue are negative. The camera sees it
    // with three positive responses.
    const SceneColour p3Green{-0.0674, 0.3126, -0.0236};
    TempFolder folder;
    DngSpec spec;
    spec.illuminantKelvin = 4200;
    spec.scene = [&](int, int) { return p3Green; };
    auto decoder = openGenerated(folder, spec);
    ASSERT_TRUE(decoder);
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        decoder->setScaleFactor(scale);
        const Rgba developed = centreOf(*develop(*decoder));
        const SceneColour shown = displayed(p3Green);
        EXPECT_NEAR(developed.r, shown.r, 0.004);
        EXPECT_NEAR(developed.g, shown.g, 0.004);
        EXPECT_NEAR(developed.b, shown.b, 0.004);
    }
}

TEST(RawDecoder, ExposureScalesTheLinearImageByTheGainTable)
{
    TempFolder folder;
    DngSpec spec;
    spec.scene = [](int x, int) { return SceneColour{0.02 + 0.002 * x, 0.05, 0.03}; };
    auto decoder = openGenerated(folder, spec);
    ASSERT_TRUE(decoder);
    const auto before = linearOf(*decoder);
    decoder->setExposure(1);
    const auto after = linearOf(*decoder);
    for (int x : {10, 30, 50}) {
        const Rgba a = meanAround(*before, x, 20, 1);
        const Rgba b = meanAround(*after, x, 20, 1);
        EXPECT_NEAR(b.r / a.r, rawExposureGain(1), 0.004);
        EXPECT_NEAR(b.g / a.g, rawExposureGain(1), 0.004);
        EXPECT_NEAR(b.b / a.b, rawExposureGain(1), 0.004);
    }
}

// Fine detail too: capture sharpening judges detail by the sensor's levels, not by the
// exposure's, so the full-size development at another exposure is the same image times the gain.
TEST(RawDecoder, ExposureScalesSharpenedDetailByTheGainToo)
{
    TempFolder folder;
    DngSpec spec;
    spec.width = 96;
    spec.height = 64;
    // Bars three photosites wide, 15 % apart, around the levels where detail and nearness to
    // white decide how much is restored.
    spec.scene = [](int x, int y) {
        const double level = 0.1 + 0.5 * y / 64.0;
        const double bar = (x / 3) % 2 ? 1.15 : 1.0;
        return SceneColour{level * bar, level * bar, level * bar};
    };
    auto decoder = openGenerated(folder, spec);
    ASSERT_TRUE(decoder);
    const auto before = linearOf(*decoder);
    decoder->setExposure(1);
    const auto after = linearOf(*decoder);
    double worst = 0;
    for (int y = 4; y < spec.height - 4; ++y)
        for (int x = 4; x < spec.width - 4; ++x)
            worst = std::max(worst, std::abs(double(after->pixel(x, y).g) / before->pixel(x, y).g / rawExposureGain(1) - 1));
    // Half floats carry about a thousandth.
    EXPECT_LT(worst, 0.004);
}

TEST(RawDecoder, BaselineExposureBrightensTheOutputOnly)
{
    TempFolder folder;
    DngSpec spec;
    spec.scene = [](int, int) { return SceneColour{0.1, 0.1, 0.1}; };
    auto plain = openGenerated(folder, spec, "plain.dng");
    spec.baselineExposure = 1.0;
    auto lifted = openGenerated(folder, spec, "lifted.dng");
    ASSERT_TRUE(plain && lifted);
    const float linear = centreOf(*linearOf(*plain)).g;
    EXPECT_NEAR(centreOf(*linearOf(*lifted)).g, linear, 1e-3);
    // The display tone of twice the scene.
    EXPECT_NEAR(centreOf(*develop(*plain)).g, kernels::rawDisplayCurve(linear), 2e-3);
    EXPECT_NEAR(centreOf(*develop(*lifted)).g, kernels::rawDisplayCurve(2 * linear), 2e-3);
}

TEST(RawDecoder, QuarterTurnedPhotosDevelopUpright)
{
    // A red mark in the stored top-left corner, grey elsewhere.
    const auto scene = [](int x, int y) {
        return x < 16 && y < 16 ? SceneColour{0.3, 0.02, 0.02} : SceneColour{0.1, 0.1, 0.1};
    };
    struct Case {
        int orientation;
        int markX; ///< where the mark lands upright, texture coordinates (row 0 at the bottom)
        int markY;
    };
    // Stored 64 × 48; upright 48 × 64. Orientation 6 puts the stored top row on the right edge,
    // 8 on the left edge (upside down).
    for (const Case& c : {Case{6, 40, 56}, Case{8, 8, 8}, Case{1, 8, 40}}) {
        SCOPED_TRACE(c.orientation);
        TempFolder folder;
        DngSpec spec;
        spec.orientation = c.orientation;
        spec.scene = scene;
        auto decoder = openGenerated(folder, spec);
        ASSERT_TRUE(decoder);
        EXPECT_EQ(decoder->orientation(), c.orientation);
        const bool turned = c.orientation != 1;
        const PixelSize upright = turned ? PixelSize{48, 64} : PixelSize{64, 48};
        EXPECT_EQ(decoder->nativeSize(), upright);
        const auto output = develop(*decoder);
        ASSERT_EQ(output->width(), upright.width);
        ASSERT_EQ(output->height(), upright.height);
        const Rgba mark = meanAround(*output, c.markX, c.markY);
        EXPECT_GT(mark.r, 5 * mark.g);
        // The linear image stays in the stored frame.
        EXPECT_EQ(linearOf(*decoder)->width(), 64);
    }
}

TEST(RawDecoder, QuarterScaleOfA24MegapixelFrameBinsByFour)
{
    TempFolder folder;
    DngSpec spec;
    spec.width = 6000;
    spec.height = 4000;
    spec.scene = [](int, int) { return SceneColour{0.2, 0.1, 0.05}; };
    auto decoder = openGenerated(folder, spec);
    ASSERT_TRUE(decoder);
    decoder->setScaleFactor(0.25f);
    EXPECT_EQ(decoder->reduction(), 4);
    EXPECT_EQ(decoder->outputSize(), (PixelSize{1500, 1000}));
    const auto output = develop(*decoder);
    EXPECT_EQ(output->width(), 1500);
    EXPECT_EQ(output->height(), 1000);
    expectDisplayed(centreOf(*output), displayed({0.2, 0.1, 0.05}), 0.01f);

    decoder->setScaleFactor(1024.0f / 6000); // still 1/4: never below the requested scale
    EXPECT_EQ(decoder->reduction(), 4);
    decoder->setScaleFactor(0.3f);
    EXPECT_EQ(decoder->reduction(), 2);
    decoder->setScaleFactor(0.51f);
    EXPECT_EQ(decoder->reduction(), 1);
}

TEST(RawDecoder, LinearSpaceFilterSeesTheLinearImageAndReplacesIt)
{
    TempFolder folder;
    DngSpec spec;
    spec.orientation = 6;
    spec.scene = [](int, int) { return SceneColour{0.1, 0.1, 0.1}; };
    auto decoder = openGenerated(folder, spec);
    ASSERT_TRUE(decoder);

    Rect seen;
    decoder->setLinearSpaceFilter([&](const Image& linear) {
        seen = linear.extent();
        return Image::constant({0.2f, 0.05f, 0.05f, 1.0f}).cropped(linear.extent());
    });
    const Rgba replaced = centreOf(*develop(*decoder));
    EXPECT_EQ(seen, (Rect{0, 0, 64, 48})); // stored frame, before the turn
    EXPECT_NEAR(replaced.r, displayed({0.2, 0.05, 0.05}).r, 1e-3);
    EXPECT_NEAR(replaced.g, displayed({0.2, 0.05, 0.05}).g, 1e-3);

    const double grey = displayed({0.1, 0.1, 0.1}).r;
    decoder->setLinearSpaceFilter([](const Image&) { return Image(); }); // gives nothing
    EXPECT_NEAR(centreOf(*develop(*decoder)).r, grey, 1e-3);
    decoder->setLinearSpaceFilter({});
    EXPECT_NEAR(centreOf(*develop(*decoder)).r, grey, 1e-3);
}

namespace {

/// A turned, textured scene: what folds into the base rendering must land where it would
/// through a filter, sharpening and turn included.
DngSpec turnedTexturedScene()
{
    DngSpec spec;
    spec.orientation = 6;
    spec.scene = [](int x, int y) { return SceneColour{0.02 + 0.004 * (x % 9), 0.05 + 0.01 * ((x + y) % 4), 0.03}; };
    return spec;
}

} // namespace

TEST(RawDecoder, ASuppliedLinearTextureDevelopsAsTheSameImageTimesItsGain)
{
    // A turned, textured scene: the gain folded into the base rendering must land where a
    // filter that multiplies first would, sharpening and turn included.
    TempFolder folder;
    auto decoder = openGenerated(folder, turnedTexturedScene());
    ASSERT_TRUE(decoder);
    const auto linear = linearOf(*decoder);
    const float gain = 1.7f;
    ColorMatrix scaled;
    scaled.red = {gain, 0, 0, 0};
    scaled.green = {0, gain, 0, 0};
    scaled.blue = {0, 0, gain, 0};
    decoder->setLinearSpaceFilter(
        [&](const Image&) { return colorMatrix(Image::fromTexture(linear), scaled); }, RawDecoder::LinearSource::filter);
    const auto filtered = develop(*decoder);
    decoder->setSuppliedLinear(linear, gain);
    const auto supplied = develop(*decoder);
    ASSERT_EQ(supplied->width(), filtered->width());
    ASSERT_EQ(supplied->height(), filtered->height());
    float largest = 0;
    for (int y = 0; y < supplied->height(); ++y) {
        for (int x = 0; x < supplied->width(); ++x) {
            const Rgba a = supplied->pixel(x, y);
            const Rgba b = filtered->pixel(x, y);
            // Relative to the pixel's brightest channel: the display tone's colour lift takes
            // the smallest channels of these dark colours near zero.
            const float scale = std::max({std::abs(b.r), std::abs(b.g), std::abs(b.b), 1e-3f});
            for (auto [p, q] : {std::pair{a.r, b.r}, {a.g, b.g}, {a.b, b.b}})
                largest = std::max(largest, std::abs(p - q) / scale);
        }
    }
    // The filter's product is stored in half floats before it is rendered; the folded gain is not.
    EXPECT_LT(largest, 4e-3f);

    // A gain that is not positive falls back to the decoder's own development, as does a filter.
    decoder->setSuppliedLinear(linear, 0.0f);
    const Rgba own = centreOf(*develop(*decoder));
    decoder->setLinearSpaceFilter({});
    const Rgba plain = centreOf(*develop(*decoder));
    EXPECT_NEAR(own.g, plain.g, 1e-4f);
    decoder->setSuppliedLinear(linear, gain);
    decoder->setLinearSpaceFilter({});
    EXPECT_NEAR(centreOf(*develop(*decoder)).g, plain.g, 1e-4f);
}

namespace {

std::shared_ptr<const Texture> copyOf(const Texture& texture)
{
    auto copy = Texture::makeUninitialized(texture.width(), texture.height());
    for (int y = 0; y < texture.height(); ++y)
        std::memcpy(copy->row(y), texture.row(y), static_cast<std::size_t>(texture.width()) * 4 * sizeof(Half));
    return copy;
}

} // namespace

/// An exposure drag supplies one texture at a new gain each frame: from the second frame the
/// decoder renders from the planes it kept, and every frame has the bits of a fresh decoder's
/// rendering. Anything else that changes the image renders from the texture again.
TEST(RawDecoder, AGainDragOverASuppliedTextureRendersFromKeptPlanesExactly)
{
    TempFolder folder;
    auto decoder = openGenerated(folder, turnedTexturedScene());
    ASSERT_TRUE(decoder);
    const auto fresh = [&](const std::shared_ptr<const Texture>& linear, float gain, float sharpness) {
        auto other = RawDecoder::open(folder / "photo.dng");
        EXPECT_TRUE(other.has_value());
        (*other)->setSharpnessAmount(sharpness);
        (*other)->setSuppliedLinear(linear, gain);
        return copyOf(*develop(**other));
    };
    const float sharpness = decoder->sharpnessAmount();
    auto linear = linearOf(*decoder);
    for (const float gain : {1.0f, 1.7f, 0.6f, 2.3f}) {
        decoder->setSuppliedLinear(linear, gain);
        EXPECT_TRUE(raw_tests::sameBits(*develop(*decoder), *fresh(linear, gain, sharpness))) << "gain " << gain;
    }
    EXPECT_EQ(decoder->cleanedRenders(), 2u);

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    float amount = sharpness;
    const Change changes[] = {
        // The decoder develops the new white balance into the very texture it supplied.
        {"white balance", [&] {
             decoder->setNeutralTemperature(decoder->neutralTemperature() + 900);
             const Texture* before = linear.get();
             linear.reset();
             linear = linearOf(*decoder);
             EXPECT_EQ(linear.get(), before);
         }},
        {"another texture of the same pixels", [&] { linear = copyOf(*linear); }},
        {"sharpening", [&] { amount = amount + 0.3f; decoder->setSharpnessAmount(amount); }},
        {"a tone filter in between", [&] {
             decoder->setLinearSpaceFilter([](const Image& image) { return image; });
             develop(*decoder);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply();
        const std::uint64_t before = decoder->cleanedRenders();
        for (const float gain : {1.2f, 0.8f, 1.9f}) {
            decoder->setSuppliedLinear(linear, gain);
            EXPECT_TRUE(raw_tests::sameBits(*develop(*decoder), *fresh(linear, gain, amount))) << "gain " << gain;
        }
        // The first frame after the change renders from the texture, the second keeps planes
        // and the third reads them.
        EXPECT_EQ(decoder->cleanedRenders(), before + 1);
    }
}

/// Planes kept ahead of a drag serve its first frame already, with the bits of a fresh
/// rendering; a decoder without a supplied texture has nothing to keep them of.
TEST(RawDecoder, PlanesKeptAheadServeADragFromItsFirstFrame)
{
    TempFolder folder;
    auto decoder = openGenerated(folder, turnedTexturedScene());
    ASSERT_TRUE(decoder);
    EXPECT_FALSE(decoder->keepCleanedPlanes());
    const auto linear = linearOf(*decoder);
    decoder->setSuppliedLinear(linear, 1.0f);
    ASSERT_TRUE(decoder->keepCleanedPlanes());
    EXPECT_TRUE(decoder->keepCleanedPlanes()) << "kept already";
    for (const float gain : {1.3f, 0.7f}) {
        decoder->setSuppliedLinear(linear, gain);
        const auto rendered = copyOf(*develop(*decoder));
        auto other = RawDecoder::open(folder / "photo.dng");
        ASSERT_TRUE(other.has_value());
        (*other)->setSuppliedLinear(linear, gain);
        EXPECT_TRUE(raw_tests::sameBits(*rendered, *develop(**other))) << "gain " << gain;
    }
    EXPECT_EQ(decoder->cleanedRenders(), 2u);
}

TEST(RawDecoder, ControlChangesNeverReadTheFileAgain)
{
    TempFolder folder;
    DngSpec spec;
    auto decoder = openGenerated(folder, spec);
    ASSERT_TRUE(decoder);
    const auto first = develop(*decoder);
    EXPECT_EQ(develop(*decoder), first); // unchanged controls: the same output
    std::filesystem::remove(folder / "photo.dng");
    decoder->setNeutralTemperature(3000);
    decoder->setScaleFactor(0.5f);
    const auto second = develop(*decoder);
    EXPECT_NE(second, first);
    EXPECT_GT(centreOf(*second).b, centreOf(*second).r);
}

TEST(RawDecoder, UnreadableFilesGiveAnErrorNotACrash)
{
    TempFolder folder;
    DngSpec spec;
    ASSERT_TRUE(testing_support::writeBayerDng(folder / "whole.dng", spec));
    const auto size = std::filesystem::file_size(folder / "whole.dng");

    std::filesystem::copy_file(folder / "whole.dng", folder / "truncated.dng");
    std::filesystem::resize_file(folder / "truncated.dng", size / 2);
    std::filesystem::copy_file(folder / "whole.dng", folder / "header-only.dng");
    std::filesystem::resize_file(folder / "header-only.dng", 600);
    testing_support::writeText(folder / "notes.dng", "These are my holiday notes, not a photo.\n");
    testing_support::writeText(folder / "empty.dng", "");

    for (const char* name : {"truncated.dng", "header-only.dng", "notes.dng", "empty.dng", "missing.dng"}) {
        SCOPED_TRACE(name);
        const auto decoder = RawDecoder::open(folder / name);
        ASSERT_FALSE(decoder.has_value());
        EXPECT_EQ(decoder.error().userText(), "The file couldn't be read.");
        EXPECT_FALSE(decoder.error().detail.empty());
    }
}

TEST(RawDecoder, APipeNamedLikeARawFileIsRefusedWithoutWaiting)
{
    TempFolder folder;
    const auto fifo = folder / "pipe.dng";
    bool failed = false;
    testing_support::makeFifo(fifo);
    EXPECT_FALSE(testing_support::watchFifo(fifo, [&] { failed = !RawDecoder::open(fifo).has_value(); }).opened);
    EXPECT_TRUE(failed);
}

TEST(RawDecoder, HalfSizeBinningIsTheSameOnEveryInstructionSet)
{
    // An odd width, highlights clipped in some channels and a white balance far from the light.
    TempFolder folder;
    DngSpec spec{.width = 203, .height = 64};
    spec.scene = [](int x, int y) {
        const bool blown = (x / 16 + y / 16) % 3 == 0;
        return blown ? SceneColour{1.6, 1.2, 0.4} : SceneColour{0.02 + x / 250.0, 0.1 + y / 160.0, 0.3};
    };
    auto decoder = openGenerated(folder, spec);
    ASSERT_TRUE(decoder);
    decoder->setScaleFactor(0.5f);
    decoder->setNeutralTemperature(3200);
    using detail::SpanVariant;
    std::vector<std::shared_ptr<const Texture>> binned;
    for (const SpanVariant variant : {SpanVariant::avx512, SpanVariant::avx2, SpanVariant::baseline}) {
        if (!detail::cpuSupports(variant))
            continue;
        detail::capSpanVariants(variant);
        binned.push_back(linearOf(*decoder));
    }
    detail::capSpanVariants(SpanVariant::avx512);
    ASSERT_GE(binned.size(), 2u);
    for (std::size_t i = 1; i < binned.size(); ++i) {
        ASSERT_EQ(binned[i]->width(), 101);
        for (int y = 0; y < binned[0]->height(); ++y) {
            for (int x = 0; x < binned[0]->width(); ++x) {
                const Rgba a = binned[0]->pixel(x, y);
                const Rgba b = binned[i]->pixel(x, y);
                ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << "variant " << i << " at " << x << ", " << y;
            }
        }
    }
}

TEST(RawDecoder, DecodersOfOneUnchangedFileShareItsMosaic)
{
    TempFolder folder;
    DngSpec spec{.width = 64, .height = 48};
    spec.scene = [](int, int) { return SceneColour{0.2, 0.2, 0.2}; };
    auto first = openGenerated(folder, spec);
    ASSERT_TRUE(first);
    auto second = RawDecoder::open(folder / "photo.dng");
    ASSERT_TRUE(second);
    EXPECT_EQ(&(*second)->mosaic(), &first->mosaic());

    // Rewritten in place with other pixels of the same size: read again.
    spec.scene = [](int, int) { return SceneColour{0.6, 0.1, 0.1}; };
    ASSERT_TRUE(testing_support::writeBayerDng(folder / "photo.dng", spec));
    auto rewritten = RawDecoder::open(folder / "photo.dng");
    ASSERT_TRUE(rewritten);
    EXPECT_NE(&(*rewritten)->mosaic(), &first->mosaic());
    EXPECT_GT(centreOf(*develop(**rewritten)).r, 2 * centreOf(*develop(*first)).r);
}
