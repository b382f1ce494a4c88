// The clipping mark: when it turns red and where a click toggles the clipping display.
#include "editor/EditorStatus.h"
#include "editor_views/ClippingMark.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using editor_views::ClippingMark;

TEST(ClippingMark, TurnsRedOnlyAboveFiveHundredthsOfAPercent)
{
    // Values are fractions of the image: 0.05 percent is 0.0005, which is still off, while 0.00051
    // in a single channel turns the mark on.
    struct Case {
        std::array<float, 3> clipped;
        bool on;
    };
    const Case cases[] = {
        {{0.0004f, 0.0005f, 0.0f}, false},
        {{0.0f, 0.0f, 0.00051f}, true},
        {{0.2f, 0.0f, 0.0f}, true},
        {{0.0f, 0.0f, 0.0f}, false},
    };
    // One mark goes through all the rows, so the last row also checks that red is taken back when
    // clipping ends.
    editor::EditorStatus status;
    ClippingMark mark(status);
    for (const Case& c : cases) {
        mark.setClipped(c.clipped);
        EXPECT_EQ(mark.isOn(), c.on) << c.clipped[0] << " " << c.clipped[1] << " " << c.clipped[2];
        EXPECT_EQ(mark.toolTip().startsWith("Highlights are clipping"), c.on);
        EXPECT_TRUE(mark.toolTip().endsWith("(J)"));
    }
}

TEST(ClippingMark, AClickAnywhereInItsSquareTogglesTheClippingDisplay)
{
    editor::EditorStatus status;
    ClippingMark mark(status);
    mark.show();
    EXPECT_EQ(mark.size(), QSize(18, 18));
    // In the 18x18 square this point lies below the diagonal, where nothing is drawn. It must
    // still take the click; the next one lands in the upper right and switches the display off
    // again.
    QTest::mouseClick(&mark, Qt::LeftButton, {}, QPoint(2, 16)); // the transparent lower-left half
    EXPECT_TRUE(status.showClipping());
    QTest::mouseClick(&mark, Qt::LeftButton, {}, QPoint(13, 5));
    EXPECT_FALSE(status.showClipping());
}

} // namespace
