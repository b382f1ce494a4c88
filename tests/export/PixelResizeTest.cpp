#include "export/PixelResize.h"

#include "ExportTestPixels.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(PixelResize, ScalesDownToTheLongEdgeIncludingTheBorder)
{
    struct Case {
        const char* name;
        QSize size;
        std::optional<int> longEdge;
        double border;
        std::optional<QSize> scaled;
    };
    const Case cases[] = {
        {"landscape to 3000", {6000, 4000}, 3000, 0, QSize(3000, 2000)},
        {"portrait to 3000", {4000, 6000}, 3000, 0, QSize(2000, 3000)},
        {"never enlarged", {6000, 4000}, 8000, 0, std::nullopt},
        {"already at size", {6000, 4000}, 6000, 0, std::nullopt},
        {"room for a border", {6000, 4000}, 2400, 0.1, QSize(2000, 1333)},
        {"no resize", {6000, 4000}, std::nullopt, 0, std::nullopt},
        {"long edge below 1", {6000, 4000}, 0, 0, std::nullopt},
        {"thin sides stay at least one pixel", {6000, 2}, 300, 0, QSize(300, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exporting::scaledSizeForLongEdge(c.size, c.longEdge, c.border), c.scaled);
    }
}

TEST(PixelResize, KeepsAFlatColourAndItsSixteenBits)
{
    const auto photo = export_test::solidPhoto(90, 60, 12345, 40001, 777);
    const auto scaled = exporting::lanczosResize(photo, QSize(31, 20));
    ASSERT_TRUE(scaled);
    ASSERT_EQ(scaled->size(), QSize(31, 20));
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 31; ++x) {
            const auto pixel = scaled->row(y).subspan(4 * x, 4);
            EXPECT_NEAR(pixel[0], 12345, 2);
            EXPECT_NEAR(pixel[1], 40001, 2);
            EXPECT_NEAR(pixel[2], 777, 2);
            EXPECT_EQ(pixel[3], 65535);
        }
    }
}

TEST(PixelResize, AveragesLightNotCodes)
{
    // Black and white one-pixel stripes halved: half the light, which the sRGB curve encodes as
    // about 0.735, not the 0.5 an average of codes would give.
    auto photo = export_test::solidPhoto(64, 64, 0, 0, 0);
    for (int y = 0; y < 64; ++y) {
        auto row = photo.row(y);
        for (int x = 0; x < 64; x += 2)
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = 65535;
    }
    const auto scaled = exporting::lanczosResize(photo, QSize(8, 8));
    ASSERT_TRUE(scaled);
    // The outer columns see the stripes' phase at the edge; the inner ones only their average.
    for (int x = 1; x < 7; ++x)
        EXPECT_NEAR(scaled->row(4)[4 * x] / 65535.0, 0.7354, 0.01) << x;
}
