#include "ColourDifference.h"
#include "RawTestFiles.h"

#include <tbb/global_control.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace pipeline;
using raw_tests::openGenerated;
using testing_support::DngSpec;
using testing_support::SceneColour;
using testing_support::TempFolder;

// Reduced developments (1/2, 1/4) bring red and blue to the greens' centre: neutral detail
// stays neutral however it falls on the filter pattern.

namespace {

/// The largest colour difference of the linear development, |r − g| or |b − g|, over its
/// lightest green.
double worstColourDifference(const Texture& linear)
{
    double light = 0;
    for (int y = 0; y < linear.height(); ++y)
        for (int x = 0; x < linear.width(); ++x)
            light = std::max(light, double(linear.pixel(x, y).g));
    double worst = 0;
    for (int y = 0; y < linear.height(); ++y) {
        for (int x = 0; x < linear.width(); ++x) {
            const Rgba p = linear.pixel(x, y);
            worst = std::max({worst, std::abs(double(p.r) - p.g) / light, std::abs(double(p.b) - p.g) / light});
        }
    }
    return worst;
}

} // namespace

TEST(ReducedDevelopment, NeutralEdgesAndLinesStayNeutral)
{
    struct Case {
        const char* name;
        std::function<bool(int, int)> light;
        double bound;
    };
    const Case cases[] = {
        // Edges on both parities of the pattern, along rows and columns.
        {"square", [](int x, int y) { return x >= 61 && x < 190 && y >= 70 && y < 187; }, 0.01},
        {"bars of 5 and 7 photosites", [](int x, int) { return x % 12 < 5; }, 0.01},
        {"edges at 30° and 60°", [](int x, int y) { return 0.5 * x + 0.866 * y < 180 || 0.866 * x - 0.5 * y > 150; }, 0.12},
        {"disc", [](int x, int y) { return std::hypot(x - 128.0, y - 128.0) < 90; }, 0.12},
    };
    for (const Case& c : cases) {
        for (const float scale : {0.5f, 0.25f}) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << scale);
            TempFolder folder;
            DngSpec spec{.width = 256, .height = 256};
            spec.scene = [&](int x, int y) { return c.light(x, y) ? SceneColour{0.5, 0.5, 0.5} : SceneColour{0.03, 0.03, 0.03}; };
            auto decoder = openGenerated(folder, spec);
            ASSERT_TRUE(decoder);
            decoder->setScaleFactor(scale);
            auto linear = decoder->linearTexture();
            ASSERT_TRUE(linear.has_value());
            ASSERT_EQ((*linear)->width(), int(256 * scale));
            EXPECT_LE(worstColourDifference(**linear), c.bound);
        }
    }
}

TEST(ReducedDevelopment, TheResultIsTheSameOnOneThreadAndOnMany)
{
    // Tall enough for several bands of rows at either scale, with edges and a ramp in every band.
    TempFolder folder;
    DngSpec spec{.width = 192, .height = 640};
    spec.scene = [](int x, int y) {
        const double t = (x + y) / 832.0;
        return std::hypot(x - 96.0, (y % 160) - 80.0) < 50 ? SceneColour{0.6, 0.5 * t, 0.2} : SceneColour{0.1 * t, 0.3, 0.05};
    };
    auto decoder = openGenerated(folder, spec);
    ASSERT_TRUE(decoder);
    const auto develop = [&](std::size_t threads) {
        const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        auto linear = decoder->linearTexture();
        EXPECT_TRUE(linear.has_value());
        const Texture& image = **linear;
        const auto* bytes = reinterpret_cast<const unsigned char*>(image.row(0));
        return std::vector<unsigned char>(bytes, bytes + image.byteCount());
    };
    for (const float scale : {0.5f, 0.25f}) {
        SCOPED_TRACE(scale);
        decoder->setScaleFactor(scale);
        const auto alone = develop(1);
        const auto together = develop(8);
        ASSERT_EQ(alone.size(), together.size());
        EXPECT_TRUE(alone == together) << "the development differs between one thread and eight";
    }
}

TEST(ReducedDevelopment, HueTurnsSmoothlyWhereAChannelBeginsToClip)
{
    // An orange ramp brightening left to right until red, then green, clips.
    TempFolder folder;
    DngSpec spec{.width = 512, .height = 64};
    spec.scene = [](int x, int) {
        const double t = 0.1 + 2.9 * x / 512.0;
        return SceneColour{0.9 * t, 0.4 * t, 0.1 * t};
    };
    auto decoder = openGenerated(folder, spec);
    ASSERT_TRUE(decoder);
    for (const float scale : {0.5f, 0.25f}) {
        SCOPED_TRACE(scale);
        decoder->setScaleFactor(scale);
        auto linear = decoder->linearTexture();
        ASSERT_TRUE(linear.has_value());
        const Texture& image = **linear;
        const int y = image.height() / 2;
        const auto hue = [&](int x) {
            const auto lab = raw_tests::labOf(image.pixel(x, y));
            return std::atan2(lab[2], lab[1]) * 180 / 3.14159265358979;
        };
        double worst = 0;
        for (int x = 2; x + 3 < image.width(); ++x)
            worst = std::max(worst, std::abs(hue(x + 1) - hue(x)));
        // A quarter-size pixel spans twice the ramp a half-size one does: the bound is per photosite.
        EXPECT_LE(worst, 2 * (0.5 / scale)) << "degrees between neighbouring pixels";
        std::printf("[ measure  ] largest hue step at %.2f: %.2f°\n", scale, worst);
    }
}
