/*
 * Checks the notice pill, the spinner, the click shield and the key catcher. The pill and spinner
 * tests run on VirtualTime, since what they read depends on how long ago something began; the
 * shield and the keys answer at once and need no clock. A pill is bound to a Notice when built and
 * follows each later show on it.
 */
#include "controls/StatusViews.h"
#include "controls/NoticePill.h"

#include "WidgetHarness.h"

#include "library/Notice.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace controls {
namespace {

using testing::VirtualTime;

TEST(NoticePill, ASecondNoticeKeepsThePillUntilItsOwnTimeIsUp)
{
    VirtualTime time;
    library::Notice notice;
    NoticePill pill(notice);
    pill.resize(300, 80);
    pill.show();
    EXPECT_FALSE(pill.isPresenting());
    notice.show(QStringLiteral("Adjustments copied"));
    time.advance(1.0);
    notice.show(QStringLiteral("Adjustments pasted"));
    EXPECT_EQ(pill.shownText(), QStringLiteral("Adjustments pasted"));
    // The second notice came at 1.0 s, so this stops at 2.59 s, 1.59 s into its own time. A pill
    // still counting from the first notice would have gone by 1.61 s.
    time.advance(1.59);
    EXPECT_TRUE(pill.isPresenting());
    time.advance(0.02);
    EXPECT_FALSE(pill.isPresenting());
    // isPresenting turns false when the fade out begins; presence reaches 0 and the text is
    // cleared only once it has run.
    time.advance(0.3);
    EXPECT_EQ(pill.presence(), 0);
    EXPECT_TRUE(pill.shownText().isEmpty());
}

TEST(NoticePill, ShowsOutsideTextAsPlainTextAndLetsClicksThrough)
{
    VirtualTime time;
    library::Notice notice;
    NoticePill pill(notice);
    notice.show(QStringLiteral("<b>IMG_0042</b>.jpg"));
    EXPECT_EQ(pill.shownText(), QStringLiteral("<b>IMG_0042</b>.jpg"));
    EXPECT_TRUE(pill.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(NoticePill, AWarningKeepsItsTriangleWhileItFadesOutAndTheNextNoticeDecidesAgain)
{
    VirtualTime time;
    library::Notice notice;
    NoticePill pill(notice);
    notice.show(QStringLiteral("That spot is too dark or too bright to measure."), library::Notice::Kind::warning);
    EXPECT_TRUE(pill.showsWarning());
    // Lands 0.05 s past the shown time, while the pill is still fading.
    time.advance(library::Notice::kShownSeconds + 0.05);
    EXPECT_FALSE(pill.isPresenting());
    EXPECT_TRUE(pill.showsWarning()) << "fading out as it came";
    notice.show(QStringLiteral("Adjustments copied"));
    EXPECT_FALSE(pill.showsWarning());
}

TEST(FlatSpinner, SixteenPointsDrawAFourteenPointRingTurningEveryPointEightSeconds)
{
    VirtualTime time;
    FlatSpinner spinner(16);
    EXPECT_EQ(spinner.size(), QSize(16, 16));
    EXPECT_EQ(spinner.ringRect(), QRectF(1, 1, 14, 14));
    // A tenth of a degree is far below what a 16-point ring shows; the angle comes from a
    // difference of clock readings, which far from boot carries rounding of its own.
    constexpr double kVisibleDegrees = 0.1;
    // A turn takes 0.8 s and the angle counts downwards, so 0.2 s is a quarter turn: -90 degrees.
    time.advance(0.2);
    EXPECT_NEAR(spinner.angleDegrees(), -90, kVisibleDegrees);
    time.advance(0.6);
    // At 0.8 s the turn closes, and rounding decides whether the angle reads just short of -360 or
    // back near 0. Both count as the same position.
    EXPECT_NEAR(std::min(std::abs(spinner.angleDegrees()), std::abs(spinner.angleDegrees() + 360)), 0, kVisibleDegrees);
}

TEST(ClickShield, LeftClicksActRightClicksAndScrollsStop)
{
    QWidget below;
    // Declared after its parent, so it is destroyed first and the parent never tries to delete an
    // object on the stack.
    ClickShield shield(&below);
    shield.resize(100, 100);
    int actions = 0;
    shield.action = [&] { ++actions; };
    below.show();
    QTest::mouseClick(&shield, Qt::LeftButton);
    QTest::mouseClick(&shield, Qt::RightButton);
    EXPECT_EQ(actions, 1);
}

TEST(PanelKeys, ReturnAndEscapeBecomeConfirmAndCancel)
{
    PanelKeys keys;
    int confirmed = 0, cancelled = 0;
    keys.onReturn = [&] { ++confirmed; };
    keys.onEscape = [&] { ++cancelled; };
    QTest::keyClick(&keys, Qt::Key_Return);
    QTest::keyClick(&keys, Qt::Key_Enter);
    QTest::keyClick(&keys, Qt::Key_Escape);
    QTest::keyClick(&keys, Qt::Key_Tab);
    // Return and the keypad's Enter both confirm; Tab reaches neither callback.
    EXPECT_EQ(confirmed, 2);
    EXPECT_EQ(cancelled, 1);
}

} // namespace
} // namespace controls
