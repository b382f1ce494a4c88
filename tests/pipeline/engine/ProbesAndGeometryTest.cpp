// The work estimate, crop geometry and half-float conversion.

#include "EngineTestSupport.h"

#include "pipeline/engine/CropGeometry.h"
#include "pipeline/engine/WorkEstimate.h"
#include "pipeline/engine/detail/HalfConversion.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace pipeline;
using engine_test::coordinatePixel;
using engine_test::expectImage;
using engine_test::imageOf;

TEST(EstimatedWorkBytes, FollowsTheSizeWithFloorsAndCap)
{
    struct Case {
        const char* name;
        std::optional<io::PixelSize> size;
        std::int64_t bytes;
    };
    // The estimate is 48 bytes a pixel: 6000 × 4000 gives 1,152,000,000, which also serves when
    // the size is unknown. Sides below 1 count as 1, so 0.5 × 3 gives 3 × 48 = 144. The huge size
    // is capped at 2^61, as its true product would not fit into 64 bits.
    const Case cases[] = {
        {"unknown", std::nullopt, 1'152'000'000},
        {"6000 × 4000", io::PixelSize{6000, 4000}, 1'152'000'000},
        {"0 × 0", io::PixelSize{0, 0}, 48},
        {"0.5 × 3", io::PixelSize{0.5, 3}, 144},
        {"huge", io::PixelSize{1e18, 1e18}, std::int64_t(1) << 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(estimatedWorkBytes(c.size), c.bytes);
    }
}

TEST(ApplyCropGeometry, WholeImageOrNoSizeIsUnchanged)
{
    const Image image = imageOf(8, 6, coordinatePixel);
    EXPECT_EQ(applyCropGeometry(image, {8, 6, 0, {0, 0, 8, 6}, false}).node(), image.node());
    // With a width of zero there is no ratio between the geometry and the image, so even a real
    // angle and crop are ignored.
    EXPECT_EQ(applyCropGeometry(image, {0, 6, 0.3, {1, 1, 2, 2}, false}).node(), image.node());
}

TEST(ApplyCropGeometry, CropsAtTheImagesResolutionFromTheOrigin)
{
    // The geometry was made for 4 × 3; the image is twice that size.
    const Image image = imageOf(8, 6, coordinatePixel);
    // The ratio is 8 / 4 = 2, so the crop becomes {2, 2, 4, 3} in image pixels and is then moved
    // to the origin: output (0, 0) holds input (2, 2).
    const Image cropped = applyCropGeometry(image, {4, 3, 0, {1, 1, 2, 1.5}, false});
    EXPECT_EQ(cropped.extent(), (Rect{0, 0, 4, 3}));
    expectImage(cropped, {0, 0, 4, 3}, [](int x, int y) { return coordinatePixel(x + 2, y + 2); }, 0);
}

TEST(ApplyCropGeometry, StraighteningKeepsTheCentreAndClampsTheCorners)
{
    // One even colour makes interpolation invisible, so a deviation can only come from
    // transparency mixed in at the borders.
    const Image flat = Image::constant({0.5f, 0.5f, 0.5f, 1}).cropped({0, 0, 40, 30});
    const Image turned = applyCropGeometry(flat, {40, 30, 0.2, {0, 0, 40, 30}, false});
    EXPECT_EQ(turned.extent(), (Rect{0, 0, 40, 30}));
    // Clamped before turning: even the corners stay opaque.
    expectImage(turned, {0, 0, 40, 30}, [](int, int) { return Rgba{0.5f, 0.5f, 0.5f, 1}; }, 1e-5f);
    // With the last flag set the image is not clamped first, so the corner pixel, turned in from
    // beyond the picture, is mostly transparent.
    const Image editing = applyCropGeometry(flat, {40, 30, 0.2, {0, 0, 40, 30}, true});
    EXPECT_LT(engine_test::render(editing, {0, 0, 1, 1})[0].a, 0.5f);
}

TEST(HalfConversion, BothPathsRoundTheSameWay)
{
    std::vector<float> values;
    // Counting in integers gives -70 to 70 in steps of 0.007 without the rounding errors a float
    // counter would pile up.
    for (int i = -70000; i <= 70000; i += 7) {
        values.push_back(float(i) / 1000.0f);
    }
    // The edges of the half format: 65504 is its largest finite value, 65520 the first to round up
    // to infinity, 1e-8 is too small and becomes zero, and 6.1e-5 lies just below the smallest
    // normal number. Negative zero must keep its sign.
    for (const float v : {0.0f, -0.0f, 65504.0f, 65520.0f, 1e-8f, 6.1e-5f, std::numeric_limits<float>::infinity()}) {
        values.push_back(v);
    }
    // Chunk lengths reach every path: eight at a time, a pixel (four) at a time, and the rest.
    for (const std::size_t chunk : {values.size(), std::size_t{4}, std::size_t{13}}) {
        std::vector<Half> converted(values.size());
        std::vector<float> back(values.size());
        // A chunk of 13 splits into eight, four and one, so one call passes through all three
        // paths. The last chunk may be shorter.
        for (std::size_t at = 0; at < values.size(); at += chunk) {
            const std::size_t n = std::min(chunk, values.size() - at);
            detail::floatToHalf(values.data() + at, converted.data() + at, n);
            detail::halfToFloat(converted.data() + at, back.data() + at, n);
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            const Half reference = static_cast<Half>(values[i]);
            // Compared as bits, since == would take 0 and -0 for equal.
            ASSERT_EQ(std::memcmp(&reference, &converted[i], sizeof(Half)), 0) << values[i] << ", chunk " << chunk;
            ASSERT_EQ(back[i], static_cast<float>(reference)) << values[i] << ", chunk " << chunk;
        }
    }
}

TEST(HalfConversion, PlanesBecomeThePixelsFloatToHalfGives)
{
    std::vector<float> planes[3];
    for (int i = 0; i < 301; ++i) {
        planes[0].push_back(float(i * 37 % 1001) / 7.0f - 20.0f);
        planes[1].push_back(float(i) * 1e-4f);
        // Every fifth value overflows to infinity, mixed with ordinary negative numbers, so range
        // handling is tested within a single vector step.
        planes[2].push_back(i % 5 ? -float(i) : 65520.0f);
    }
    std::vector<float> interleaved;
    // The planes hold no alpha; the fourth value of 1 is what planesToHalf has to supply by
    // itself.
    for (int i = 0; i < 301; ++i)
        interleaved.insert(interleaved.end(), {planes[0][i], planes[1][i], planes[2][i], 1.0f});
    std::vector<Half> want(interleaved.size());
    detail::floatToHalf(interleaved.data(), want.data(), interleaved.size());
    // Lengths reach the eight-pixel steps and the rest.
    for (const std::size_t chunk : {std::size_t{301}, std::size_t{8}, std::size_t{13}}) {
        std::vector<Half> got(want.size());
        for (std::size_t at = 0; at < 301; at += chunk) {
            const std::size_t n = std::min<std::size_t>(chunk, 301 - at);
            // The planes advance by one value per pixel but the output by four, hence the factor
            // on its offset only. Chunks of 8 leave a last piece of 5 pixels from the 301.
            detail::planesToHalf(planes[0].data() + at, planes[1].data() + at, planes[2].data() + at,
                                 got.data() + 4 * at, n);
        }
        ASSERT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(Half)), 0) << "chunk " << chunk;
    }
}
