// The eyedropper's loupe: where it sits, how it shows, hides and presses, what it draws, and the
// canvas driving it on the editor screen.
#include "ScreenHarness.h"

#include "canvas/CanvasView.h"
#include "controls/AppearanceStyle.h"
#include "controls/ReduceMotion.h"
#include "editor_views/WhiteBalanceLoupe.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using editor_views::WhiteBalanceLoupe;

/// Moves the shared virtual clock in short frames, running what comes due.
void advance(double seconds)
{
    // Stepping by 1/120 s lets animations pass through their in-between states, and draining after
    // each step runs queued work before the next one. 0.1 s takes 12 steps. A remainder shorter
    // than a frame is stepped as it is, and the 1e-9 limit drops what floating-point subtraction
    // leaves over.
    constexpr double kFrame = 1.0 / 120.0;
    for (double left = seconds; left > 1e-9; left -= kFrame) {
        screenClock().advance(std::min(kFrame, left));
        platform::mainQueue().drain();
    }
}

// Ties the global reduce-motion setting to a scope, so that it is cleared even when a test returns
// early. The destructor sets false instead of the previous value, so these scopes must not be
// nested.
class ScopedReduceMotion {
public:
    ScopedReduceMotion() { controls::setReduceMotionSetting(true); }
    ~ScopedReduceMotion() { controls::setReduceMotionSetting(false); }
};

TEST(WhiteBalanceLoupe, SitsUpAndRightOfThePointerAndCrossesOverAtTheRightAndTopEdges)
{
    // The centre lies 50 points from the pointer on each axis, and an axis changes sign when the
    // 36-point disc would cross the edge. A pointer at x = 914 gives 914 + 50 + 36 = 1000, which
    // still fits; 915 gives 1001, so the centre moves to 915 - 50 = 865.
    const QRectF canvas(0, 0, 1000, 800); // y up: bottom() is the top edge
    struct Case {
        const char* name;
        QPointF pointer;
        QPointF centre;
    };
    const Case cases[] = {
        {"room on both sides", {100, 100}, {150, 150}},
        {"near the right edge", {980, 100}, {930, 150}},
        {"near the top edge", {100, 760}, {150, 710}},
        {"in the top-right corner", {980, 760}, {930, 710}},
        {"the disc just touching the right edge", {914, 100}, {964, 150}},
        {"one point further", {915, 100}, {865, 150}},
        {"near the left and bottom edges nothing changes", {5, 5}, {55, 55}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WhiteBalanceLoupe::centreFor(c.pointer, canvas), c.centre) << c.name;

    QWidget parent;
    parent.resize(1000, 800);
    auto* loupe = new WhiteBalanceLoupe(&parent);
    // The disc is 9 blocks of 8 points, 72 across, with a 16-point margin on each side: 72 + 2 ×
    // 16 = 104.
    EXPECT_EQ(loupe->size(), QSize(104, 104));
    loupe->move(QPointF(100, 100));
    // The centre (150, 150) less half the widget's size puts the lower-left corner at (98, 98). Qt
    // wants the upper-left corner with y down, hence parent height - 98 - 104 = 598.
    EXPECT_EQ(loupe->pos(), QPoint(98, 800 - 98 - 104)) << "origin (98, 98) with y up";
    // The corner comes to (98.4, 97.6). Truncating would give 97 for y, so this pair tells
    // rounding from truncation.
    loupe->move(QPointF(100.4, 99.6));
    EXPECT_EQ(loupe->pos(), QPoint(98, 800 - 98 - 104)) << "rounded to whole points";

    WhiteBalanceLoupe alone;
    alone.move(QPointF(100, 100));
    // The flip to y down has no parent height to start from and counts from 0, giving y = -202.
    EXPECT_EQ(alone.pos(), QPoint(98, -98 - 104)) << "without a parent nothing bounds it";
}

TEST(WhiteBalanceLoupe, ShowingGrowsAndFadesInAndHidingContinuesFromWhatIsOnScreen)
{
    QWidget parent;
    parent.resize(400, 300);
    // A child widget reports isVisible() only while its ancestors are shown, so the visibility
    // checks below depend on this.
    parent.show();
    auto* loupe = new WhiteBalanceLoupe(&parent);
    EXPECT_FALSE(loupe->isVisible());
    EXPECT_EQ(loupe->bodyOpacity(), 0.0);
    // Mouse events have to reach the widget beneath, since the loupe follows the pointer across
    // it.
    EXPECT_TRUE(loupe->testAttribute(Qt::WA_TransparentForMouseEvents));

    loupe->setShown(true, true);
    EXPECT_TRUE(loupe->isVisible());
    EXPECT_DOUBLE_EQ(loupe->bodyScale(), WhiteBalanceLoupe::kHiddenScale) << "grows from 0.86";
    advance(0.1);
    // The clock stands still between this reading and the second show, so the opacity can be
    // compared exactly; a restarted animation would jump back.
    const double opacity = loupe->bodyOpacity();
    const double scale = loupe->bodyScale();
    EXPECT_GT(opacity, 0.0);
    EXPECT_LT(opacity, 1.0);
    EXPECT_GT(scale, WhiteBalanceLoupe::kHiddenScale);
    EXPECT_LT(scale, 1.0);

    loupe->setShown(true, true);
    EXPECT_EQ(loupe->bodyOpacity(), opacity) << "a second show starts nothing";
    advance(0.02);
    EXPECT_GT(loupe->bodyOpacity(), opacity);

    const double reached = loupe->bodyOpacity();
    const double reachedScale = loupe->bodyScale();
    loupe->setShown(false, true);
    EXPECT_EQ(loupe->bodyOpacity(), reached) << "hiding fades from the opacity reached";
    EXPECT_EQ(loupe->bodyScale(), reachedScale) << "and shrinks from the scale reached";
    // The hide is still running after 0.08 s and has ended by 0.18 s in total; the widget is taken
    // off the screen only at that end.
    advance(0.08);
    EXPECT_LT(loupe->bodyOpacity(), reached);
    EXPECT_LT(loupe->bodyScale(), reachedScale);
    advance(0.1);
    EXPECT_EQ(loupe->bodyOpacity(), 0.0);
    EXPECT_FALSE(loupe->isVisible()) << "hidden once faded out";

    loupe->setShown(true, true);
    advance(0.3);
    EXPECT_EQ(loupe->bodyOpacity(), 1.0);
    EXPECT_EQ(loupe->bodyScale(), 1.0);
    // No clock step follows, so opacity and visibility must both be final when the call returns.
    loupe->setShown(false, false);
    EXPECT_EQ(loupe->bodyOpacity(), 0.0) << "without animation the state applies at once";
    EXPECT_FALSE(loupe->isVisible());
}

TEST(WhiteBalanceLoupe, ThePressDipsTo092AndBackAlsoWithReduceMotion)
{
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    auto* loupe = new WhiteBalanceLoupe(&parent);
    // This has to precede setShown, which is expected to jump to its end state under the setting.
    // Being declared after the loupe, it is also undone before the parent deletes the loupe.
    const ScopedReduceMotion reduced;
    loupe->setShown(true, true);
    EXPECT_EQ(loupe->bodyOpacity(), 1.0) << "reduce motion shows at once";
    EXPECT_EQ(loupe->bodyScale(), 1.0);

    loupe->press();
    EXPECT_TRUE(loupe->isPressing());
    // The dip is sampled every 10 ms for 0.3 s, longer than the 0.24 s press. A sample can fall
    // beside the exact low point, hence the tolerance of 0.01.
    double lowest = 1.0;
    for (int i = 0; i < 30; ++i) {
        advance(0.01);
        lowest = std::min(lowest, loupe->bodyScale());
    }
    EXPECT_NEAR(lowest, WhiteBalanceLoupe::kPressScale, 0.01);
    EXPECT_FALSE(loupe->isPressing()) << "over after 0.24 s";
    EXPECT_EQ(loupe->bodyScale(), 1.0);

    loupe->setShown(false, true);
    EXPECT_EQ(loupe->bodyOpacity(), 0.0) << "reduce motion hides at once";
    EXPECT_FALSE(loupe->isVisible());
}

/// A 9 × 9 sample whose pixel (x, y) has red 20x and green 20y, with a transparent first row.
QImage numberedSample()
{
    QImage sample(9, 9, QImage::Format_ARGB32_Premultiplied);
    // Indices up to 8 give codes up to 160, within 8 bits, and a different colour for each opaque
    // pixel, so a block drawn in the wrong place shows up.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            sample.setPixelColor(x, y, y == 0 ? QColor(Qt::transparent) : QColor(20 * x, 20 * y, 90));
    return sample;
}

TEST(WhiteBalanceLoupe, DrawsEachSamplePixelAsASharpEightPointBlockWithTheMiddleOneFramed)
{
    QWidget backdrop;
    backdrop.resize(200, 200);
    backdrop.setAutoFillBackground(true);
    QPalette palette = backdrop.palette();
    // A saturated yellow differs clearly from the sample's colours, the canvas grey and the
    // frame's lines, so backdrop showing through is easy to tell.
    palette.setColor(QPalette::Window, QColor(230, 200, 40));
    backdrop.setPalette(palette);
    auto* loupe = new WhiteBalanceLoupe(&backdrop);
    loupe->move(QPoint(40, 40));
    backdrop.show();
    loupe->setSample(numberedSample());
    // Shown without animation, the loupe is at full size and opacity for the grab with no clock
    // step. At a smaller scale the blocks would miss the 8-point grid.
    loupe->setShown(true, false);
    // The points below index this image's pixels directly, which holds at a device pixel ratio of
    // 1.
    const QImage shot = backdrop.grab().toImage();
    // The disc's top-left corner in the backdrop.
    const QPoint disc = loupe->pos() + QPoint(16, 16);
    const auto at = [&](int x, int y) { return shot.pixelColor(disc + QPoint(x, y)); };

    // These blocks lie clear of the rim, the middle frame and the transparent row. (2, 4) and (4,
    // 2) mirror each other, so swapped axes would fail: the first must be (40, 80, 90). Comparing
    // all 64 points exactly rules out smoothing between samples.
    for (const QPoint block : {QPoint(2, 4), QPoint(4, 2), QPoint(6, 5), QPoint(3, 6)}) {
        const QColor expected(20 * block.x(), 20 * block.y(), 90);
        for (int dy = 0; dy < 8; ++dy)
            for (int dx = 0; dx < 8; ++dx)
                ASSERT_EQ(at(8 * block.x() + dx, 8 * block.y() + dy), expected)
                    << "block " << block.x() << ", " << block.y() << " at " << dx << ", " << dy;
    }
    // Point (36, 4) falls in column 36 / 8 = 4 of row 0, the transparent one, and 0.42 × 255 is
    // about 107.
    EXPECT_NEAR(at(36, 4).red(), 107, 1) << "an empty sample pixel shows the canvas grey (0.42)";
    EXPECT_EQ(at(36, 4).red(), at(36, 4).blue());
    EXPECT_EQ(at(36, 36), QColor(80, 80, 90)) << "the pointer's pixel keeps its colour inside the frame";
    // The middle block (4, 4) covers points 32 to 39 on both axes, so x = 32 is its first column
    // and x = 31 the last one outside.
    EXPECT_GT(at(32, 36).lightness(), 220) << "a white line on the middle block's edge";
    EXPECT_LT(at(31, 36).lightness(), 60) << "a dark line just outside it";
    EXPECT_GT(at(36, 0).lightness(), 200) << "the light rim at the disc's edge";
    EXPECT_EQ(shot.pixelColor(loupe->pos() + QPoint(2, 2)), QColor(230, 200, 40)) << "outside the disc stays clear";

    saveScreenshot(backdrop, QStringLiteral("white-balance-loupe"));
}

TEST(WhiteBalanceLoupe, TheEyedropperCursorIsARingRoundItsHotSpot)
{
    // Bound by reference because the next check compares addresses; a copy would never match.
    const QCursor& cursor = editor_views::eyedropperCursor();
    EXPECT_EQ(&cursor, &editor_views::eyedropperCursor()) << "made once";
    const QImage image = cursor.pixmap().toImage();
    ASSERT_EQ(image.size(), QSize(19, 19));
    EXPECT_EQ(cursor.hotSpot(), QPoint(9, 9));
    EXPECT_EQ(image.pixelColor(9, 9).alpha(), 0) << "the middle is clear, so the picked pixel shows";
    // The hot spot is at 9, so x = 14 is 5 pixels out and x = 15 is 6.
    EXPECT_GT(image.pixelColor(14, 9).lightness(), 200) << "a white ring 5 pt out";
    EXPECT_GT(image.pixelColor(15, 9).alpha(), 0) << "with a dark halo outside it";
    EXPECT_LT(image.pixelColor(15, 9).lightness(), 100);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

// Sends a move with no button held, so it counts as hovering and not as a drag. sendEvent delivers
// before returning, so callers can check the result at once.
void hover(QWidget& widget, QPointF at)
{
    QMouseEvent event(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

TEST(WhiteBalanceLoupe, TheEditorScreensCanvasShowsItOverThePhotoWithTheEyedropperOn)
{
    ScreenHarness h(1);
    h.open(0);
    canvas::CanvasView& view = h.screen->canvasView();
    // The cast gives null both when the canvas has no loupe and when it has one of another type,
    // and the assertion below stops the test in either case.
    const auto* loupe = dynamic_cast<const WhiteBalanceLoupe*>(view.loupe());
    ASSERT_NE(loupe, nullptr);
    const QPointF middle(view.width() / 2.0, view.height() / 2.0);

    // The mode must be on before the pointer moves, since it is the hover that is expected to
    // bring up the loupe and its sample.
    h.model().status().setEyedropper(true);
    hover(view, middle);
    EXPECT_TRUE(loupe->isShown());
    EXPECT_EQ(loupe->sample().size(), QSize(9, 9));
    // Widget coordinates run downwards, so up is -50. The conversion to QRectF matters:
    // QRect::center() works in whole pixels and would land half a pixel off for an even size such
    // as 104.
    EXPECT_EQ(QRectF(loupe->geometry()).center(), middle + QPointF(50, -50)) << "up and right of the pointer";
    EXPECT_EQ(view.cursor().shape(), Qt::BitmapCursor) << "the eyedropper's own ring";
    h.advance(0.3);
    for (const auto& [appearance, name] : {std::pair{controls::Appearance::light, "loupe-over-photo-light"},
                                           std::pair{controls::Appearance::dark, "loupe-over-photo-dark"}}) {
        controls::testing::showInAppearance(*h.screen, appearance);
        h.advance(0.1);
        EXPECT_TRUE(hasContent(saveScreenshot(h.screen->canvasColumn(), QString::fromLatin1(name))));
    }

    h.model().status().setEyedropper(false);
    // isShown() follows the request at once, while isVisible() stays true until the fade has run,
    // so the clock moves on between the two checks.
    EXPECT_FALSE(loupe->isShown());
    h.advance(0.3);
    EXPECT_FALSE(loupe->isVisible());
    EXPECT_NE(view.cursor().shape(), Qt::BitmapCursor) << "the pointer is restored";
}

} // namespace
