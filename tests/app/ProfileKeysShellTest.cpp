// The keyboard after the profile page, in the real window: however the user went about the page
// before it closed, the grid's arrow keys work again at once, without a click into the grid.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "browser/PhotoGridView.h"
#include "controls/FlatPopover.h"
#include "controls/FlatSegmented.h"
#include "controls/FocusRing.h"
#include "controls/Points.h"
#include "controls/WidgetHarness.h"
#include "platform/MainQueue.h"
#include "profile/Avatar.h"
#include "profile/IconChooser.h"
#include "profile/Profile.h"
#include "profile/page/ProfileCard.h"
#include "profile/page/ProfileHeader.h"
#include "profile/page/ProfileOverlay.h"
#include "profile/page/ProfilePage.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using app_testing::drawnSelected;
using controls::testing::VirtualTime;

/// A key as the user types it: to whatever has the keyboard focus.
void typeKey(int key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* focused = QApplication::focusWidget();
    // ASSERT_NE returns from this helper only. The caller runs on with the failure recorded, which
    // the loop over the ways looks up with HasFatalFailure.
    ASSERT_NE(focused, nullptr) << "something holds the keyboard focus";
    QTest::keyClick(focused, Qt::Key(key), modifiers);
    // What the key handler put on the main queue runs here, so the caller sees its effect on the
    // next line. Motions still need the virtual clock advanced.
    platform::mainQueue().drain();
}

// A real window over three photos, with the shared profile's name and icon put back at the end.
// The tests build a new one for each way or appearance, so no pass starts with the state the last
// one left.
struct PageShell {
    PageShell()
    {
        // QApplication::focusWidget() follows the active window, and typeKey sends its keys there.
        QApplication::setActiveWindow(&window.shell().window());
        EXPECT_TRUE(window.waitForGridPictures());
        profile.setName(QStringLiteral("Bo"));
    }
    ~PageShell()
    {
        // The page is shared and outlives this window, so it is closed first. The second of
        // virtual time then runs while the window still exists, as members go only after this
        // body.
        if (page.isOpen())
            page.close();
        time.advance(1.0);
        profile.setName(nameBefore);
        profile.setIcon(iconBefore);
    }

    browser::PhotoGridView& grid() { return window.gridView(); }
    profile::ProfileCard* card()
    {
        // Looked up anew on each call and null until the overlay and its card exist. openPage
        // polls on that; header() dereferences the result, so call it only once the page is open.
        auto* overlay = window.shell().window().findChild<profile::ProfileOverlay*>();
        return overlay ? overlay->profileCard() : nullptr;
    }
    profile::ProfileHeader& header() { return card()->header(); }

    bool chooserShown()
    {
        for (auto* chooser : window.shell().window().findChildren<profile::IconChooser*>()) {
            auto* popover = qobject_cast<controls::FlatPopover*>(chooser->parentWidget());
            if (popover && popover->isShown())
                return true;
        }
        return false;
    }

    /// Ctrl+Shift+P typed to the grid, and the page in with its figures.
    void openPage()
    {
        // The shortcut goes to the focused widget, so the grid must have been clicked before this.
        typeKey(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        // Each poll moves the virtual clock on by 0.1, since motions stand still without it. The
        // order of the conditions matters: card() may still be null when isVisible() would be
        // asked.
        ASSERT_TRUE(testing_support::drainUntil([&] {
            time.advance(0.1);
            return page.isOpen() && page.stats() && card() && card()->isVisible();
        })) << "Ctrl+Shift+P opens the page";
        time.advance(0.5);
    }

    /// A click as the user makes it, the motion it starts run to its end.
    void click(QWidget& target, QPoint at = {})
    {
        // A null point stands for the centre, so QPoint(0, 0) cannot be used to click the top left
        // corner.
        QTest::mouseClick(&target, Qt::LeftButton, {}, at.isNull() ? target.rect().center() : at);
        platform::mainQueue().drain();
        time.advance(0.5);
    }

    // Declared before the window, so the virtual clock is there when the window is built and goes
    // only after it.
    VirtualTime time;
    app_testing::ShellWindow window{{"pentax_ist_d.jpg", "sony_dsc_h9.jpg", "canon_eos_450d.jpg"}};
    profile::ProfilePage& page = profile::ProfilePage::shared();
    profile::Profile& profile = profile::Profile::shared();
    // Member initialisers run before the constructor's body, so this holds the user's name and not
    // "Bo".
    const QString nameBefore = profile.name();
    const QString iconBefore = profile.icon();
};

TEST(ProfileKeysShell, AfterThePageClosesByAnyWayRightMovesTheGridsSelection)
{
    // The name labels a failure through SCOPED_TRACE. Each function gets an open page with its
    // motion ended, and must leave it closed or closing.
    struct Way {
        const char* name;
        std::function<void(PageShell&)> closePage;
    } const ways[] = {
        {"Escape at once", [](PageShell&) { typeKey(Qt::Key_Escape); }},
        {"Tab, then Escape",
         [](PageShell&) {
             typeKey(Qt::Key_Tab);
             typeKey(Qt::Key_Escape);
         }},
        {"a period segment clicked, then Escape",
         [](PageShell& s) {
             auto* periods = s.card()->findChild<controls::FlatSegmented*>();
             ASSERT_NE(periods, nullptr);
             s.click(*periods, periods->segmentRect(1).center().toPoint());
             // Proves that the click landed on the second segment, not just somewhere on the
             // control.
             ASSERT_EQ(periods->selectedIndex(), 1);
             typeKey(Qt::Key_Escape);
         }},
        {"the close button", [](PageShell& s) { s.click(*s.header().closeButton()); }},
        {"a click on the header, then Escape",
         [](PageShell& s) {
             s.click(s.header(), QPoint(s.header().width() / 2, 4));
             typeKey(Qt::Key_Escape);
         }},
        {"the icon chooser, then Escape twice",
         [](PageShell& s) {
             s.click(*s.header().avatarButton());
             ASSERT_TRUE(s.chooserShown()) << "the avatar opens the icon chooser";
             typeKey(Qt::Key_Escape);
             // typeKey leaves the clock alone, so the chooser's closing is given its time before
             // the check and the second Escape.
             s.time.advance(0.5);
             ASSERT_FALSE(s.chooserShown());
             ASSERT_TRUE(s.page.isOpen()) << "the first Escape closes only the chooser";
             typeKey(Qt::Key_Escape);
         }},
        {"the name typed, Return, then Escape",
         [](PageShell& s) {
             s.click(*s.header().pencilButton());
             ASSERT_EQ(QApplication::focusWidget(), s.header().nameField());
             QTest::keyClicks(QApplication::focusWidget(), "Ana");
             // This Return ends the editing and leaves the page open, which is why an Escape has
             // to follow.
             typeKey(Qt::Key_Return);
             s.time.advance(0.5);
             ASSERT_FALSE(s.header().isEditing());
             typeKey(Qt::Key_Escape);
         }},
        {"the backdrop clicked",
         [](PageShell& s) {
             auto* overlay = s.window.shell().window().findChild<profile::ProfileOverlay*>();
             QWidget* backdrop = overlay->findChild<QWidget*>(QStringLiteral("backdrop"));
             ASSERT_NE(backdrop, nullptr);
             // Searches rightwards from the left edge at half height for a point where the
             // backdrop is the topmost child. It gives up at a quarter of the width: at x = 300
             // for an overlay 1200 wide.
             QPoint bare(0, overlay->height() / 2);
             while (bare.x() < overlay->width() / 4 && overlay->childAt(bare) != backdrop)
                 bare.rx() += 1;
             ASSERT_EQ(overlay->childAt(bare), backdrop) << "the dimmed backdrop shows beside the card";
             // The point was found in the overlay's coordinates, while click expects the target's
             // own.
             s.click(*backdrop, backdrop->mapFrom(overlay, bare));
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        PageShell s;
        auto& grid = s.grid();
        // This click does two things the rest needs: it selects photo 0 and gives the grid the
        // keys.
        s.click(*grid.viewport(), grid.viewportFrame(0).center().toPoint());
        ASSERT_EQ(drawnSelected(grid), (std::set<std::size_t>{0}));
        s.openPage();

        way.closePage(s);
        // A failed ASSERT inside a way's function leaves only that function, so the test has to
        // stop here itself.
        if (HasFatalFailure())
            return;
        s.time.advance(0.5);
        ASSERT_FALSE(s.page.isOpen());

        // No click comes before this key. Had the focus stayed on something else, the selection
        // would still be {0} instead of moving to {1}.
        typeKey(Qt::Key_Right);
        s.time.advance(0.5);
        EXPECT_EQ(drawnSelected(grid), (std::set<std::size_t>{1})) << "Right reaches the grid";
        EXPECT_EQ(QApplication::focusWidget(), &grid);
    }
}

} // namespace

namespace {

TEST(ProfileKeysShell, AfterTheWelcomeRightMovesTheGridsSelection)
{
    PageShell s;
    auto& grid = s.grid();
    s.click(*grid.viewport(), grid.viewportFrame(0).center().toPoint());
    // Emptied after the constructor set "Bo", so the welcome starts without a name.
    s.profile.setName({});
    s.profile.setWelcoming(true);
    s.time.advance(0.5);
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr) << "the welcome's name field has the keys";
    QTest::keyClicks(QApplication::focusWidget(), "Ana");
    typeKey(Qt::Key_Return);
    // Asked only after the first Return: without a note, a second one would go to whatever has the
    // keys by then.
    if (s.profile.welcomeNote())
        typeKey(Qt::Key_Return); // a build with a feedback address shows its note first
    s.time.advance(1.0);
    ASSERT_FALSE(s.profile.welcoming());

    typeKey(Qt::Key_Right);
    EXPECT_EQ(drawnSelected(grid), (std::set<std::size_t>{1})) << "Right reaches the grid";
    EXPECT_EQ(QApplication::focusWidget(), &grid);
}

TEST(ProfileKeysShell, ThePageOpensWithTheAvatarRingedAndAClickTakesTheRingAway)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        PageShell s;
        s.window.useAppearance(dark);
        s.click(*s.grid().viewport(), s.grid().viewportFrame(0).center().toPoint());
        s.openPage();
        profile::AvatarButton& avatar = *s.header().avatarButton();
        // Beside the disc's rim, level with its centre: the ring's place.
        const auto ringPlace = [&avatar] {
            // The grab is in device pixels while the point is in widget coordinates, hence the
            // ratio: at a ratio of 2, (70, 35) reads pixel (140, 70).
            const QImage picture = avatar.grab().toImage();
            const double ratio = picture.devicePixelRatio();
            const QPointF at(avatar.width() / 2.0 + controls::points(32 + 3), avatar.height() / 2.0);
            return picture.pixelColor((at * ratio).toPoint());
        };
        // The page opens with the keys on its first stop, the avatar, ringed.
        ASSERT_EQ(QApplication::focusWidget(), &avatar) << "the page opens with the keys on the avatar";
        const QColor ringed = ringPlace();
        const QColor ring = controls::focusRingColor(avatar.palette());
        EXPECT_NEAR(ringed.red(), ring.red(), 40) << "the ring is drawn in the focus colour";
        controls::testing::saveScreenshot(*s.card(), dark ? QStringLiteral("app-profile-avatar-focus-dark")
                                                          : QStringLiteral("app-profile-avatar-focus"));

        // A click on the page moves the focus away: no ring stays behind.
        s.click(s.header(), QPoint(s.header().width() / 2, 4));
        const QColor bare = ringPlace();
        // The absolute difference lets the ring be lighter or darker than the card, as either may
        // hold in the two appearances.
        EXPECT_GT(std::abs(ringed.lightness() - bare.lightness()), 20) << "where the bare avatar leaves the card showing";

        typeKey(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), &avatar) << "Tab reaches the avatar";
        // The same pixel must match exactly, so the ring that Tab brings is the one the page
        // opened with.
        EXPECT_EQ(ringPlace(), ringed);
        s.window.useAppearance(false);
    }
}

} // namespace
