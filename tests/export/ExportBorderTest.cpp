/*
 * Checks the white frame around an export: first the border width computed from picture size and
 * fraction, then the framed pixels. The second test passes a computed width on to the drawing
 * step, so it covers both together.
 */
#include "export/ExportBorder.h"

#include "ExportTestPixels.h"

#include <gtest/gtest.h>

TEST(ExportBorder, WidthComesFromTheLongerSide)
{
    struct Case {
        QSize size;
        double fraction;
        int border;
    };
    // 300 × 0.05 gives 15; 250 × 0.01 is 2.5 and rounds up to 3, in portrait as in landscape.
    const Case cases[] = {
        {{300, 200}, 0.05, 15}, {{300, 200}, 0.01, 3}, {{250, 150}, 0.01, 3}, {{150, 250}, 0.01, 3},
        {{6000, 4000}, 0.20, 1200}, {{300, 200}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " " << c.fraction);
        EXPECT_EQ(exporting::borderWidth(c.size, c.fraction), c.border);
    }
}

TEST(ExportBorder, FramesThePictureInWhiteOnAllSides)
{
    const auto photo = export_test::gradientPhoto(300, 200);
    const auto framed = exporting::addBorder(photo, exporting::borderWidth(photo.size(), 0.05));
    ASSERT_TRUE(framed);
    ASSERT_EQ(framed->size(), QSize(330, 230));
    for (int y = 0; y < 230; ++y) {
        const auto row = framed->row(y);
        for (int x = 0; x < 330; ++x) {
            const bool inside = x >= 15 && x < 315 && y >= 15 && y < 215;
            for (int c = 0; c < 4; ++c) {
                const std::uint16_t expected = inside ? photo.row(y - 15)[4 * (x - 15) + c] : 65535;
                // FAIL leaves the test at the first wrong channel, instead of reporting up to
                // 303600 mismatches.
                if (row[4 * x + c] != expected)
                    FAIL() << "pixel " << x << "," << y << " channel " << c;
            }
        }
    }
}
