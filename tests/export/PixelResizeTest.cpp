/*
 * Checks the two halves of an export resize: choosing a picture size and border width that
 * together meet a requested long edge, and resampling 16-bit pixels to a given size. The sizing
 * tests work on numbers alone, first with a table of chosen cases, then with a sweep over sizes
 * and borders. The resampling tests build small synthetic photos, scale them and compare the
 * resulting channel values within tolerances.
 */
#include "export/PixelResize.h"

#include "ExportTestPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

TEST(PixelResize, ScalesDownToTheLongEdgeIncludingTheBorder)
{
    using exporting::LongEdgeFit;
    struct Case {
        const char* name;
        QSize size;
        std::optional<int> longEdge;
        double border;
        // Empty when no resize is expected, which differs from a fit that equals the source size:
        // 6000 to 6000 still yields a fit, 6000 to 8000 does not.
        std::optional<LongEdgeFit> fit;
    };
    // The border is a fraction of the picture's long side and is added on both sides, so 2400 with
    // 0.1 gives 2400 / 1.2 = 2000 for the picture and 200 for each border. The short side is then
    // 4000 * 2000 / 6000, rounded to 1333.
    const Case cases[] = {
        {"landscape to 3000", {6000, 4000}, 3000, 0, LongEdgeFit{{3000, 2000}, 0}},
        {"portrait to 3000", {4000, 6000}, 3000, 0, LongEdgeFit{{2000, 3000}, 0}},
        {"never enlarged", {6000, 4000}, 8000, 0, std::nullopt},
        {"already at size", {6000, 4000}, 6000, 0, LongEdgeFit{{6000, 4000}, 0}},
        {"room for a border", {6000, 4000}, 2400, 0.1, LongEdgeFit{{2000, 1333}, 200}},
        {"1 % border to 1200", {6000, 4000}, 1200, 0.01, LongEdgeFit{{1176, 784}, 12}},
        {"no resize", {6000, 4000}, std::nullopt, 0, std::nullopt},
        {"long edge below 1", {6000, 4000}, 0, 0, std::nullopt},
        {"thin sides stay at least one pixel", {6000, 2}, 300, 0, LongEdgeFit{{300, 1}, 0}},
        {"a non-finite border counts as none", {6000, 4000}, 3000, std::numeric_limits<double>::quiet_NaN(),
         LongEdgeFit{{3000, 2000}, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exporting::fitToLongEdge(c.size, c.longEdge, c.border), c.fit);
    }
}

// Every long edge the sheet accepts, with every border it offers: the written long side is the
// long edge, the short side keeps the aspect, and the border stays the nearest whole pixel to
// its fraction of the picture.
TEST(PixelResize, EveryLongEdgeIsMetExactlyWithEveryBorder)
{
    // Each long side exceeds 20000, the largest edge tried, so a fit must exist every time. The
    // 7-pixel side would round to 0 at small edges and exercises the one-pixel minimum.
    const QSize photos[] = {{24000, 16000}, {16000, 24000}, {21000, 21000}, {20123, 7}};
    for (const QSize photo : photos) {
        const int longer = std::max(photo.width(), photo.height());
        const int shorter = std::min(photo.width(), photo.height());
        for (int percent = 1; percent <= 20; ++percent) {
            const double fraction = percent / 100.0;
            for (int longEdge = 256; longEdge <= 20000; ++longEdge) {
                const auto fit = exporting::fitToLongEdge(photo, longEdge, fraction);
                ASSERT_TRUE(fit) << photo.width() << "x" << photo.height() << " to " << longEdge;
                const int pictureLonger = std::max(fit->picture.width(), fit->picture.height());
                const int pictureShorter = std::min(fit->picture.width(), fit->picture.height());
                // Two equal borders add an even number, so the picture's long side must share the
                // long edge's parity. That can push the border off the nearest pixel, hence the
                // tolerance of 1.
                const bool exact = pictureLonger + 2 * fit->border == longEdge
                    && pictureShorter == std::max(1L, std::lround(double(shorter) * pictureLonger / longer))
                    && (fit->picture.width() >= fit->picture.height()) == (photo.width() >= photo.height())
                    && std::abs(fit->border - pictureLonger * fraction) <= 1;
                // FAIL leaves the test at the first mismatch, so one bad rule does not print over
                // a million messages.
                if (!exact)
                    FAIL() << photo.width() << "x" << photo.height() << " to " << longEdge << " with " << percent
                           << " %: picture " << fit->picture.width() << "x" << fit->picture.height() << ", border "
                           << fit->border;
            }
        }
    }
}

TEST(PixelResize, KeepsAFlatColourAndItsSixteenBits)
{
    // The values would not survive a trip through 8 bits: 12345 would return as 48 * 257 = 12336,
    // outside the tolerance of 2. Three different channels also expose a swap.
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
        // Only even columns turn white, so each group of eight source columns behind one output
        // pixel holds four white and four black.
        for (int x = 0; x < 64; x += 2)
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = 65535;
    }
    const auto scaled = exporting::lanczosResize(photo, QSize(8, 8));
    ASSERT_TRUE(scaled);
    // The outer columns see the stripes' phase at the edge; the inner ones only their average.
    for (int x = 1; x < 7; ++x)
        EXPECT_NEAR(scaled->row(4)[4 * x] / 65535.0, 0.7354, 0.01) << x;
}
