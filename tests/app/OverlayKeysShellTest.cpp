// Every overlay of the real window is modal to the keyboard: Tab and Shift+Tab walk its own parts
// only, Escape closes it from wherever its focus is, and once it is closed the keys reach the grid
// or the editor beneath again, without a click (or the control whose click opened it, which took
// them with the click). The grid has the keys from the start.
#include "EditorInWindow.h"
#include "OverlayPlaces.h"
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/intro/LaunchIntro.h"
#include "browser/GridTools.h"
#include "canvas/CanvasView.h"
#include "editor_views/EditorScreen.h"
#include "browser/PhotoGridView.h"
#include "browser/preview/QuickPreview.h"
#include "controls/FlatPopover.h"
#include "controls/PopoverPresenter.h"
#include "controls/ToolbarButtons.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "export_views/ExportOverlay.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"
#include "profile/Avatar.h"
#include "profile/IconChooser.h"
#include "profile/Profile.h"
#include "profile/WelcomeOverlay.h"
#include "profile/page/ProfileCard.h"
#include "profile/page/ProfileHeader.h"
#include "profile/page/ProfileOverlay.h"
#include "profile/page/ProfilePage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

using app_testing::drawnSelected;
using controls::testing::VirtualTime;
using overlay_testing::chooserShown;
using overlay_testing::isInside;
using overlay_testing::Overlay;
using overlay_testing::Place;

const std::vector<std::string> kSamples{"pentax_ist_d.jpg", "sony_dsc_h9.jpg", "canon_eos_450d.jpg"};

/// The parts of `overlay` that Tab may reach.
int tabStops(const QWidget& overlay)
{
    int stops = 0;
    for (const QWidget* part : overlay.findChildren<QWidget*>()) {
        if ((part->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && part->isVisible() && part->isEnabled())
            ++stops;
    }
    return stops;
}

profile::ProfileOverlay* profileOverlay(Place& p) { return p.window().findChild<profile::ProfileOverlay*>(); }

void openProfilePage(Place& p)
{
    for (const Overlay& overlay : overlay_testing::commonOverlays()) {
        if (std::string(overlay.name) == "profile page")
            overlay.open(p);
    }
}

/// Tab and Shift+Tab, each more often than the overlay has parts, keep the focus inside it.
void walkInside(Place& p, const Overlay& overlay)
{
    QWidget* shown = overlay.shown(p);
    ASSERT_NE(shown, nullptr) << "the overlay opens";
    const int walk = tabStops(*shown) + 3;
    for (const int key : {int(Qt::Key_Tab), int(Qt::Key_Backtab)}) {
        for (int step = 0; step < walk; ++step) {
            p.type(key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            ASSERT_TRUE(isInside(overlay.shown(p), QApplication::focusWidget()))
                << (key == Qt::Key_Tab ? "Tab " : "Shift+Tab ") << step + 1 << " leaves the focus on "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        }
    }
    // Space presses what has the focus inside; nothing beneath opens its chooser.
    EXPECT_FALSE(chooserShown());
}

/// Escape closes the overlay, then whatever it was opened from.
void escapeAll(Place& p, const Overlay& overlay)
{
    p.type(Qt::Key_Escape);
    p.settle();
    ASSERT_EQ(overlay.shown(p), nullptr) << "Escape closes the overlay";
    // An alert is a window of its own: once it closes, the window manager activates the main
    // window again, which the offscreen platform leaves to the program.
    p.reactivate();
    if (QWidget* beneath = overlay.beneath(p)) {
        EXPECT_TRUE(isInside(beneath, QApplication::focusWidget())) << "the focus goes back to what opened it";
        for (int escape = 0; escape < 2 && overlay.beneath(p); ++escape) {
            p.type(Qt::Key_Escape);
            p.settle();
        }
        ASSERT_EQ(overlay.beneath(p), nullptr) << "a second Escape closes what opened it";
    }
}

void runOverlay(const Overlay& overlay, bool editor)
{
    SCOPED_TRACE(std::string(overlay.name) + (editor ? " in the editor" : " in the grid"));
    Place p(editor);
    overlay.open(p);
    if (testing::Test::HasFatalFailure())
        return;
    walkInside(p, overlay);
    if (testing::Test::HasFatalFailure())
        return;
    escapeAll(p, overlay);
    if (testing::Test::HasFatalFailure())
        return;

    if (overlay.openedBy(p)) {
        // A click opened it: the keys are back on the control clicked, then at home.
        EXPECT_EQ(p.keysAreBackAfter(overlay), "");
        EXPECT_FALSE(chooserShown());
        return;
    }
    p.type(Qt::Key_Right);
    p.settle();
    if (editor) {
        EXPECT_EQ(QApplication::focusWidget(), &p.w.root().editorScreen()->canvasView()) << "the keys are the canvas's";
        EXPECT_EQ(p.photoName(), p.shownName(1)) << "Right reaches the editor";
    } else {
        EXPECT_EQ(drawnSelected(p.grid()), (std::set<std::size_t>{1})) << "Right reaches the grid";
        p.type(Qt::Key_Space);
        p.settle();
        EXPECT_TRUE(p.w.shell().quickPreview().isOpen()) << "Space reaches the grid";
        p.type(Qt::Key_Escape);
        p.settle();
    }
    EXPECT_FALSE(chooserShown());
}

TEST(OverlayKeysShell, TabStaysInEveryOverlayOfTheGridAndEscapeHandsTheKeysBack)
{
    for (const Overlay& overlay : overlay_testing::overlaysOf(false))
        runOverlay(overlay, false);
}

TEST(OverlayKeysShell, TabStaysInEveryOverlayOfTheEditorAndEscapeHandsTheKeysBack)
{
    for (const Overlay& overlay : overlay_testing::overlaysOf(true))
        runOverlay(overlay, true);
}

TEST(OverlayKeysShell, KeysTypedOverAnOverlayReachNothingBeneath)
{
    // Delete and J are window shortcuts (Move to Trash, clipping); "." marks a favourite.
    Place p(false);
    openProfilePage(p); // the keys on the page's first stop, the avatar
    for (const int key : {int(Qt::Key_Delete), int(Qt::Key_Period), int(Qt::Key_Right), int(Qt::Key_Space)})
        p.type(key);
    p.settle();
    EXPECT_EQ(p.w.shownBox(QStringLiteral("trashConfirmation")), nullptr) << "no trash question";
    EXPECT_TRUE(p.w.shell().library().favorites().empty()) << "no favourite";
    EXPECT_EQ(drawnSelected(p.grid()), (std::set<std::size_t>{0})) << "the selection stays";
    EXPECT_FALSE(p.w.shell().quickPreview().isOpen());
    EXPECT_TRUE(profile::ProfilePage::shared().isOpen());
}

TEST(OverlayKeysShell, AClickAnywhereOnTheDimmedAreaRoundTheProfileCardClosesThePage)
{
    Place p(false);
    openProfilePage(p);
    auto* overlay = profileOverlay(p);
    const QRect face = overlay->profileCard()->faceRect().translated(overlay->profileCard()->pos());
    const int gap = 4;
    const QPoint points[] = {
        {face.left() - gap, face.center().y()},  {face.right() + gap, face.center().y()},
        {face.center().x(), face.top() - gap},   {face.center().x(), face.bottom() + gap},
        {face.left() - gap, face.top() - gap},   {face.right() + gap, face.bottom() + gap},
        {face.center().x(), overlay->height() - 2}, {2, 2},
    };
    for (const QPoint at : points) {
        SCOPED_TRACE(QStringLiteral("%1, %2").arg(at.x()).arg(at.y()).toStdString());
        if (!profile::ProfilePage::shared().isOpen())
            openProfilePage(p);
        ASSERT_TRUE(overlay->rect().contains(at));
        QWidget* target = overlay->childAt(at);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(overlay, at));
        p.settle();
        EXPECT_FALSE(profile::ProfilePage::shared().isOpen()) << "a click on the dimmed area closes the page";
    }
    // The card's own face does not.
    openProfilePage(p);
    QTest::mouseClick(overlay->profileCard(), Qt::LeftButton, {},
                      overlay->profileCard()->faceRect().topLeft() + QPoint(gap, face.height() / 2));
    p.settle();
    EXPECT_TRUE(profile::ProfilePage::shared().isOpen());
}

} // namespace

namespace {

TEST(OverlayKeysShell, FromTheStartRightMovesOnFromTheCurrentPhotoWithoutAClick)
{
    for (const bool intro : {false, true}) {
        SCOPED_TRACE(intro ? "after the intro and the welcome" : "in the sandbox");
        VirtualTime time;
        app_testing::ShellWindow w{kSamples};
        auto& profile = profile::Profile::shared();
        const QString nameBefore = profile.name();
        QWidget& window = w.shell().window();
        QApplication::setActiveWindow(&window);
        if (intro) {
            // The window's first appearance outside the sandbox: the intro, then the welcome.
            app::LaunchIntro::start(window, [&profile] { profile.setWelcoming(true); });
            for (int step = 0; step < 100 && !profile.welcoming(); ++step) {
                time.advance(0.1);
                platform::mainQueue().drain();
            }
            ASSERT_TRUE(profile.welcoming()) << "the welcome follows the intro";
            time.advance(0.5);
            for (int step = 0; step < 2 && profile.welcoming(); ++step) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                platform::mainQueue().drain();
                time.advance(0.5);
            }
            ASSERT_FALSE(profile.welcoming());
            time.advance(1.0);
        }
        ASSERT_TRUE(w.waitForGridPictures());
        platform::mainQueue().drain();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(w.gridView().currentItem(), 0u) << "the grid shows the first photo current";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        platform::mainQueue().drain();
        time.advance(0.5);
        EXPECT_EQ(drawnSelected(w.gridView()), (std::set<std::size_t>{1})) << "Right selects the photo after it";
        EXPECT_EQ(QApplication::focusWidget(), &w.gridView());
        profile.setName(nameBefore);
    }
}

} // namespace
