/*
 * Checks popover placement as plain geometry, then drives a live FlatPopover in a small window
 * with clicks, keys and focus changes. Time is virtual: the tests advance it after showAt() and
 * close() to run the fades without waiting. Closing has two stages that they check apart, as
 * isShown() turns false at once while isVisible() stays true until the fade has run. Several tests
 * follow a single press through both of its effects, on the popover and on the widget under the
 * pointer.
 */
#include "controls/ChoiceRows.h"
#include "controls/FlatPopover.h"
#include "controls/NeutralToggles.h"
#include "controls/QuietSlider.h"
#include "controls/StatusViews.h"
#include "library/LibraryKeys.h"

#include "WidgetHarness.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace controls {
namespace {

using testing::VirtualTime;

TEST(PopoverPlacement, KeepsThePanelEightPointsAboveTheBottom)
{
    const QRectF visible(0, 0, 800, 600);
    const QRectF anchor(100, 560, 40, 20); // its bottom 20 pt above the visible bottom
    const QRectF panel = popoverFrame(anchor, QSizeF(200, 100), PopoverEdge::below, visible);
    // Six points below the anchor the panel would run from 586 to 686. The limit is 600 - 8 = 592,
    // so it moves up to start at 492 and keeps its full height instead of shrinking.
    EXPECT_DOUBLE_EQ(panel.bottom(), 592);
    EXPECT_DOUBLE_EQ(panel.height(), 100);
}

TEST(PopoverPlacement, PlacesByEdgeAndPushesInsideTheSides)
{
    const QRectF visible(0, 0, 800, 600);
    // Centred on the anchor's middle at x 120, so 120 - 30 = 90, and six points under its bottom
    // at 120.
    EXPECT_EQ(popoverFrame(QRectF(100, 100, 40, 20), QSizeF(60, 30), PopoverEdge::below, visible),
              QRectF(90, 126, 60, 30));
    // The same gap upwards: 100 - 6 - 30 = 64.
    EXPECT_EQ(popoverFrame(QRectF(100, 100, 40, 20), QSizeF(60, 30), PopoverEdge::above, visible),
              QRectF(90, 64, 60, 30));
    // Left of an anchor at x 20 there is no room for 60 points, so the panel is pushed in to the
    // margin at 8. Its middle stays level with the anchor's: 110 - 15 = 95.
    EXPECT_EQ(popoverFrame(QRectF(20, 100, 40, 20), QSizeF(60, 30), PopoverEdge::leading, visible),
              QRectF(8, 95, 60, 30));
    // Beside the anchor the gap is eight points, 140 + 8 = 148, and the fractional width of 60.2
    // is rounded up to 61.
    EXPECT_EQ(popoverFrame(QRectF(100, 100, 40, 20), QSizeF(60.2, 30), PopoverEdge::trailing, visible),
              QRectF(148, 95, 61, 30));
    // Beside an anchor near the top, a tall panel stays inside; taller than the area, its top wins.
    EXPECT_EQ(popoverFrame(QRectF(100, 20, 40, 20), QSizeF(60, 300), PopoverEdge::trailing, visible),
              QRectF(148, 8, 60, 300));
    // Keeping the bottom at 592 would put the top at -308; the top margin of 8 takes precedence,
    // so the panel overflows downwards.
    EXPECT_DOUBLE_EQ(popoverFrame(QRectF(100, 20, 40, 20), QSizeF(60, 900), PopoverEdge::trailing, visible).top(), 8);
    // Wider than the area: the right-hand limit wins.
    EXPECT_DOUBLE_EQ(popoverFrame(QRectF(100, 100, 40, 20), QSizeF(900, 30), PopoverEdge::below, visible).right(),
                     792);
}

// The window is the parent of both buttons and the popover and deletes them. Anchor and other sit
// at opposite ends of it, which leaves other clear of the open panel for outside clicks.
class PopoverTest : public ::testing::Test {
protected:
    PopoverTest()
    {
        window.resize(400, 300);
        anchor = new QPushButton(QStringLiteral("Info"), &window);
        anchor->setGeometry(100, 20, 60, 24);
        other = new QPushButton(QStringLiteral("Other"), &window);
        other->setGeometry(300, 250, 60, 24);
        popover = new FlatPopover(&window);
        popover->setContent(new QLabel(QStringLiteral("Panel content")));
        window.show();
    }

    // Declared first, so virtual time is in force before the popover is built and until the window
    // has deleted it.
    VirtualTime time;
    QWidget window;
    QPushButton* anchor;
    QPushButton* other;
    FlatPopover* popover;
};

TEST_F(PopoverTest, EscapeClosesAndIsSwallowed)
{
    popover->showAt(anchor);
    time.advance(0.2);
    ASSERT_TRUE(popover->isVisible());
    // A second taker for Escape in the same window: the popover must get the key first and keep
    // it, so this handler's count stays 0.
    PanelKeys keys(&window);
    int escapes = 0;
    keys.onEscape = [&] { ++escapes; };
    QTest::keyClick(&keys, Qt::Key_Escape);
    EXPECT_FALSE(popover->isShown());
    EXPECT_EQ(escapes, 0);
    time.advance(0.2);
    EXPECT_FALSE(popover->isVisible());
}

TEST_F(PopoverTest, AnOutsideClickClosesAndPassesOn)
{
    popover->showAt(anchor);
    time.advance(0.2);
    QSignalSpy clicked(other, &QPushButton::clicked);
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_FALSE(popover->isShown());
    // The press that closes the popover is not used up by it; the button beneath the pointer still
    // gets its whole click.
    EXPECT_EQ(clicked.size(), 1);
}

// The panel looks the same with the keys or without: their coming and going draws only its
// ring's edge again, not what lies beneath it through its shadow.
TEST_F(PopoverTest, KeysReachingOrLeavingThePanelDrawOnlyTheRingsEdgeBeneathAgain)
{
    auto* beneath = new testing::DrawnRegion(&window);
    beneath->setGeometry(window.rect());
    beneath->lower();
    beneath->show();
    auto* part = new testing::DrawnRegion(nullptr, true);
    part->setFixedSize(160, 100);
    popover->setContent(part);
    QApplication::setActiveWindow(&window);
    popover->showAt(anchor);
    time.advance(0.3);
    part->setFocus(Qt::OtherFocusReason);
    testing::onScreen(window);
    const QPoint middle = popover->mapTo(&window, popover->rect().center());

    // The focus is on part before the loop, so each entry really moves it: to the panel, to the
    // content and back.
    QWidget* const holders[] = {popover, part, popover};
    for (QWidget* holder : holders) {
        SCOPED_TRACE(holder == part ? "to its content" : "to the panel");
        // Cleared before each move, so the region holds what this one change of focus caused to be
        // drawn.
        beneath->drawn = {};
        holder->setFocus(Qt::TabFocusReason);
        const QImage shown = testing::onScreen(window);
        EXPECT_FALSE(beneath->drawn.contains(middle)) << "the middle beneath the panel is left as it was";
        // grab() paints the whole window afresh, so a part that needed drawing again but was left
        // out would show up as a difference.
        EXPECT_EQ(shown, window.grab().toImage().convertToFormat(QImage::Format_RGB32)) << "the window shows what it paints";
    }
}

TEST_F(PopoverTest, AClickInsideKeepsItOpen)
{
    popover->showAt(anchor);
    time.advance(0.2);
    QTest::mouseClick(popover->content(), Qt::LeftButton);
    EXPECT_TRUE(popover->isShown());
}

TEST_F(PopoverTest, ShowingDuringTheFadeOutKeepsItOnScreen)
{
    popover->showAt(anchor);
    time.advance(0.2);
    popover->close(true);
    // Partway through the fade-out. The later 0.3 s goes past the point where that fade would have
    // ended, so a leftover ending would hide the reopened panel.
    time.advance(0.05);
    popover->showAt(anchor);
    time.advance(0.3);
    EXPECT_TRUE(popover->isShown());
    EXPECT_TRUE(popover->isVisible());
}

// A press on the anchor closes the popover as an outside click, and the release that follows would
// toggle it open again. consumeDismissingClick() lets the caller recognise that release, and
// answers true once per closing press.
TEST_F(PopoverTest, TheReleaseOfTheClosingPressIsConsumedOnce)
{
    popover->showAt(anchor);
    time.advance(0.2);
    const QPoint at(10, 10);
    QTest::mousePress(anchor, Qt::LeftButton, {}, at);
    EXPECT_FALSE(popover->isShown());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), anchor->mapToGlobal(QPointF(at)), Qt::LeftButton,
                        Qt::NoButton, {});
    EXPECT_TRUE(popover->consumeDismissingClick(release));
    EXPECT_FALSE(popover->consumeDismissingClick(release));
    // Balances the press above, so QTest leaves no button held down.
    QTest::mouseRelease(anchor, Qt::LeftButton, {}, at);
}

TEST_F(PopoverTest, AReleaseFarAwayOrLateIsNotTheDismissingClick)
{
    // Each case breaks one condition alone: the first release is 9 points away with no delay, the
    // second at the same spot but 1.6 s later.
    for (auto [dx, delay] : {std::pair{9.0, 0.0}, std::pair{0.0, 1.6}}) {
        popover->showAt(anchor);
        time.advance(0.2);
        QTest::mousePress(anchor, Qt::LeftButton, {}, QPoint(10, 10));
        time.advance(delay);
        const QPointF at(10 + dx, 10);
        QMouseEvent release(QEvent::MouseButtonRelease, at, anchor->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
        EXPECT_FALSE(popover->consumeDismissingClick(release));
        QTest::mouseRelease(anchor, Qt::LeftButton, {}, QPoint(10, 10));
    }
}

// Up and Down walk a panel's rows as Tab and Shift+Tab do, but stop at the ends; a part with
// arrows of its own (a slider, a text field) keeps them.
TEST_F(PopoverTest, UpAndDownMoveBetweenRowsAsTabDoesWithoutGoingRound)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* first = new TickChoice(QStringLiteral("One"), [] {});
    auto* box = new NeutralCheckbox(QStringLiteral("Two"));
    auto* slider = new QuietSlider;
    slider->setRange(0, 10);
    slider->setValue(5);
    auto* field = new QLineEdit;
    auto* keeper = new TickChoice(QStringLiteral("Keeps its arrows"), [] {});
    keeper->setProperty(library::kKeepsArrowKeysProperty, true);
    auto* last = new TickChoice(QStringLiteral("Three"), [] {});
    // The order in the layout is the order the steps below expect.
    for (QWidget* part : {static_cast<QWidget*>(first), static_cast<QWidget*>(box), static_cast<QWidget*>(slider),
                          static_cast<QWidget*>(field), static_cast<QWidget*>(keeper), static_cast<QWidget*>(last)})
        column->addWidget(part);
    popover->setContent(content);
    QApplication::setActiveWindow(&window);
    popover->showAt(anchor, PopoverEdge::below, FlatPopover::KeysGo::toContent);
    time.advance(0.3);
    // KeysGo::toContent puts the focus on the content widget itself, not on its first row, which
    // is why the first Down lands on first.
    ASSERT_EQ(QApplication::focusWidget(), content);

    struct Step {
        const char* name;
        Qt::Key key;
        QWidget* focusAfter;
    };
    // The steps form one chain, each starting where the one before left the focus, so a step can't
    // be moved or removed alone. Tab is used to leave the parts that keep their arrows.
    const Step steps[] = {
        {"Down from the content goes to the first row", Qt::Key_Down, first},
        {"Up at the first row stays", Qt::Key_Up, first},
        {"Down goes on to a check box", Qt::Key_Down, box},
        {"and from the box to the slider", Qt::Key_Down, slider},
        {"the slider keeps Down", Qt::Key_Down, slider},
        {"Tab goes on to the field", Qt::Key_Tab, field},
        {"the field keeps Up", Qt::Key_Up, field},
        {"Tab goes on to a row that keeps its arrows", Qt::Key_Tab, keeper},
        {"the row keeps Down", Qt::Key_Down, keeper},
        {"Tab goes on to the last row", Qt::Key_Tab, last},
        {"Down at the last row stays", Qt::Key_Down, last},
        {"Up goes back to the row that keeps its arrows", Qt::Key_Up, keeper},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(QApplication::focusWidget(), step.focusAfter);
        EXPECT_TRUE(popover->isShown());
    }
    EXPECT_LT(slider->value(), 5) << "Down on the slider stepped it";

    // Starts again from the content, since the last step left the focus on keeper.
    content->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(content, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), last) << "Up from the content goes to the last row";
}

} // namespace
} // namespace controls
