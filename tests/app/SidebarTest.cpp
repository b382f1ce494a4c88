/*
 * Drives the sidebar, its slide animation and the root view that holds both, and reads the result
 * back from their accessors and from drawn pixels. The sidebar tests push a library state in with
 * setState and inspect the rows, highlight and icons that come out. The slide tests move a clock
 * by hand with advance, so they can stop at a chosen instant of the animation instead of waiting
 * for it. The root view tests add a store and settings, to show which changes of the columns reach
 * the saved setting.
 */
#include "ShellHarness.h"
#include "app/RootView.h"
#include "app/Sidebar.h"
#include "app/SidebarList.h"
#include "app/SidebarRow.h"
#include "app/SidebarSlide.h"
#include "controls/AnimatedIcons.h"
#include "controls/FlatButton.h"
#include "controls/PlainText.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/WidgetHarness.h"
#include "library/LibraryStates.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using app_testing::StoreHarness;
using controls::testing::VirtualTime;

// Gives five rows in a fixed order that the tests index into: 0 for all files, 1 for edited, 2 for
// favorites, then one for each folder, 3 being present and 4 flagged missing. Adding a folder at
// the end keeps these indexes valid.
library::SidebarState sampleState()
{
    library::SidebarState state;
    state.selected = library::Scope::all();
    state.all = 248;
    state.edited = 12;
    state.favorites = 5;
    state.folders = {{"/photos/2024 Iceland", false, 200}, {"/media/card/DCIM", true, 48}};
    return state;
}

TEST(Sidebar, ShowsCountsMarksTheMissingFolderAndHighlightsTheScope)
{
    app::Sidebar sidebar({});
    sidebar.resize(210, 500);
    sidebar.setState(sampleState());

    const auto& rows = sidebar.rows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0]->title(), QStringLiteral("All Files"));
    EXPECT_EQ(rows[0]->count(), 248u);
    EXPECT_EQ(rows[1]->count(), 12u);
    EXPECT_EQ(rows[2]->count(), 5u);
    EXPECT_EQ(rows[3]->title(), QStringLiteral("2024 Iceland"));
    EXPECT_EQ(rows[3]->symbol(), QStringLiteral("folder"));
    EXPECT_EQ(rows[3]->toolTip(), controls::plainToolTip(QStringLiteral("/photos/2024 Iceland")));
    EXPECT_EQ(rows[4]->symbol(), QStringLiteral("externaldrive.badge.xmark"));
    EXPECT_EQ(app::Sidebar::folderTooltip("/media/card/DCIM", true),
              QStringLiteral("/media/card/DCIM — not available. Is the drive connected?"));
    EXPECT_TRUE(rows[0]->isSelected());
    EXPECT_FALSE(rows[3]->isSelected());

    // A second setState with only the missing flag cleared must change the symbol of a row that
    // has already been shown.
    auto remounted = sampleState();
    remounted.folders[1].missing = false;
    sidebar.setState(remounted);
    EXPECT_EQ(sidebar.rows()[4]->symbol(), QStringLiteral("folder"));
}

TEST(Sidebar, AClickMovesTheHighlightBeforeTheStoreAnswers)
{
    std::optional<library::Scope> asked;
    // The callback only records the scope and sends no new state back, so a highlight that moves
    // can only have been moved by the sidebar itself.
    app::Sidebar sidebar({.select = [&](const library::Scope& scope) { asked = scope; }});
    sidebar.setState(sampleState());
    // The row's press runs its action.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
    // sendEvent delivers before it returns, so the checks below need no event loop, and the event
    // may live on the stack.
    QCoreApplication::sendEvent(sidebar.rows()[3], &press);
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(*asked, library::Scope::ofFolder("/photos/2024 Iceland"));
    EXPECT_TRUE(sidebar.rows()[3]->isSelected());
    EXPECT_FALSE(sidebar.rows()[0]->isSelected());
}

// The rows are made anew when the folder list changes: the highlight, the keys and the list's
// place among the stops go over to the new ones.
TEST(Sidebar, RowsMadeAnewKeepTheHighlightTheKeysAndTheirPlaceInTheTabOrder)
{
    VirtualTime time;
    app::Sidebar sidebar({});
    auto state = sampleState();
    state.selected = library::Scope{library::Scope::Kind::favorites, {}};
    sidebar.setState(state);
    sidebar.resize(qRound(controls::points(210)), 500);
    sidebar.show();
    QApplication::setActiveWindow(&sidebar);
    // A widget has the keyboard focus only while its window is active, so the focus checks depend
    // on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sidebar));
    // Kept to be compared as an address: after the next setState the old list must not be used
    // through this pointer.
    app::SidebarList* before = &sidebar.list();
    before->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(before->hasFocus());

    state.folders.push_back({"/photos/2025 Lofoten", false, 7});
    sidebar.setState(state);
    // Work that setState put on the main queue has to run before the new list is examined.
    platform::mainQueue().drain();
    ASSERT_NE(&sidebar.list(), before) << "the rows were made anew";
    ASSERT_EQ(sidebar.rows().size(), 6u);
    EXPECT_TRUE(sidebar.rows()[2]->isSelected()) << "Favorites keeps the highlight";
    EXPECT_FALSE(sidebar.list().highlightRect().isEmpty());
    EXPECT_TRUE(sidebar.list().hasFocus()) << "the new list has the keys";
    QTest::keyClick(&sidebar.list(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), sidebar.findChild<controls::FlatButton*>()) << "Tab goes on to Add Folder";
}

TEST(Sidebar, AFavoritesRowThatComesIntoViewChosenShowsItsHeartFullWithoutMotion)
{
    VirtualTime time;
    app::Sidebar sidebar({});
    auto state = sampleState();
    state.selected = library::Scope{library::Scope::Kind::favorites, {}};
    sidebar.setState(state);
    const controls::FillingHeart* heart = sidebar.rows()[2]->heart();
    ASSERT_NE(heart, nullptr);
    EXPECT_TRUE(heart->isOn());
    // No time is advanced after setState, so an animated heart would still be short of these
    // resting values.
    EXPECT_EQ(heart->fill(), 1.0);
    EXPECT_EQ(heart->popScale(), 1.0);
    EXPECT_EQ(heart->burst(), 0.0);
}

TEST(Sidebar, Screenshot)
{
    app::Sidebar sidebar({});
    sidebar.resize(qRound(controls::points(210)), 360);
    sidebar.setState(sampleState());
    sidebar.show();
    EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(sidebar, QStringLiteral("app-sidebar"))));
}

TEST(Sidebar, AddFolderSpansTheFooter)
{
    app::Sidebar sidebar({});
    sidebar.resize(qRound(controls::points(240)), 360);
    sidebar.setState(sampleState());
    sidebar.show();
    auto* add = sidebar.findChild<controls::FlatButton*>();
    ASSERT_NE(add, nullptr);
    const QImage picture = add->grab().toImage();
    // Just inside the leading end of the capsule, which a label-hugging capsule would not reach,
    // against the background beside it.
    const int middle = picture.height() / 2;
    const QColor outside = picture.pixelColor(0, middle);
    // The picture is measured in device pixels, hence the ratio: if 8 points come to 8 pixels, a
    // ratio of 2 samples x = 16.
    const QColor inside = picture.pixelColor(qRound(controls::points(8) * picture.devicePixelRatio()), middle);
    EXPECT_NE(inside, outside) << "the capsule takes the footer's width, not the label's";
    // All of it the profile button leaves.
    const QWidget* profileButton = sidebar.findChild<QWidget*>("profile");
    ASSERT_NE(profileButton, nullptr);
    // What is left after 24 points, the profile button and one gap, with a pixel of slack. At one
    // pixel a point, a 28 pixel button and a gap of 8 would ask for at least 240 - 24 - 28 - 8 - 1
    // = 179.
    EXPECT_GE(add->width(), sidebar.width() - qRound(controls::points(24)) - profileButton->width() -
                                add->parentWidget()->layout()->spacing() - 1);
}

// The slide holds on to the splitter, so the splitter must stay declared before it: members are
// built in this order and destroyed in reverse.
struct SlideFixture {
    SlideFixture()
    {
        splitter.addWidget(new QWidget);
        splitter.addWidget(new QWidget);
        splitter.resize(1000, 400);
        splitter.setSizes({250, 750});
        splitter.show();
        slide.setColumnsHidden([this](bool hidden) { columnsHidden.push_back(hidden); });
        // Read back rather than taken as 250, because the splitter fits the requested sizes to the
        // space its handle leaves.
        startWidth = slide.sidebarWidth();
    }
    VirtualTime time;
    QSplitter splitter;
    app::SidebarSlide slide{splitter};
    std::vector<bool> columnsHidden;
    int startWidth = 0;
};

TEST(SidebarSlide, LastsFiftyFiveHundredthsAndThenCollapses)
{
    controls::setReduceMotionSetting(false);
    SlideFixture f;
    ASSERT_TRUE(f.slide.slide(true));
    EXPECT_FALSE(f.slide.slide(true)) << "already going there";
    f.time.advance(0.3);
    EXPECT_TRUE(f.slide.isRunning());
    EXPECT_GT(f.slide.sidebarWidth(), 0);
    EXPECT_EQ(f.slide.layoutWidth(), std::optional(f.startWidth)) << "the rows keep their width";
    f.time.advance(0.22);
    EXPECT_TRUE(f.slide.isRunning()) << "0.52 s in";
    // 0.3 + 0.22 + 0.05 = 0.57 s, so the end is pinned between 0.52 and 0.57 s.
    f.time.advance(0.05);
    EXPECT_FALSE(f.slide.isRunning());
    EXPECT_EQ(f.slide.sidebarWidth(), 0);
    // One entry means the callback ran once in all, neither at each step nor for the refused
    // second call.
    EXPECT_EQ(f.columnsHidden, std::vector<bool>{true});
    EXPECT_FALSE(f.slide.layoutWidth().has_value());
}

TEST(SidebarSlide, TheFirstSlideInUsesTheDefaultWidthAndAReversalKeepsTheRememberedOne)
{
    controls::setReduceMotionSetting(false);
    SlideFixture f;
    // Hidden before any slide has run, so there is no earlier width to return to.
    f.splitter.widget(0)->hide();
    ASSERT_TRUE(f.slide.slide(false));
    f.time.advance(0.7);
    EXPECT_EQ(f.slide.sidebarWidth(), qRound(controls::points(app::SidebarSlide::kDefaultWidthPoints)));

    f.splitter.setSizes({260, 740});
    const int remembered = f.slide.sidebarWidth();
    ASSERT_TRUE(f.slide.slide(true));
    // The column is now partly closed; a reversal that remembered this width would end too narrow.
    f.time.advance(0.2);
    f.slide.toggle(); // reverse mid-way
    EXPECT_EQ(f.slide.targetShown(), std::optional(true));
    f.time.advance(0.7);
    EXPECT_EQ(f.slide.sidebarWidth(), remembered) << "back to the width remembered before the first slide out";
}

TEST(SidebarSlide, WithReduceMotionItEndsOnItsFirstStep)
{
    controls::setReduceMotionSetting(true);
    SlideFixture f;
    f.slide.slide(true);
    f.time.advance(1.0 / 30);
    EXPECT_FALSE(f.slide.isRunning());
    EXPECT_EQ(f.slide.sidebarWidth(), 0);
    // The setting outlives the test, and the root view tests below slide without setting it. With
    // no ASSERT above, a failed check still reaches this line.
    controls::setReduceMotionSetting(false);
}

TEST(RootView, SidebarHiddenIsWrittenOnlyInTheLibrary)
{
    VirtualTime time;
    StoreHarness harness;
    auto store = harness.makeStore();
    app::RootView root(*store, *harness.settings);
    root.resize(1000, 600);
    root.show();

    root.setColumnsHidden(true);
    EXPECT_EQ(harness.settings->boolean(app::RootView::kSidebarHiddenKey), std::optional(true));
    // Leaves false stored, so a write of true on entering the editor would show.
    root.setColumnsHidden(false);
    EXPECT_EQ(harness.settings->boolean(app::RootView::kSidebarHiddenKey), std::optional(false));

    // Entering the editor collapses the columns without touching the setting.
    store->setEditing(true);
    time.advance(0.1);
    EXPECT_TRUE(root.isEditing());
    EXPECT_TRUE(root.columnsHidden());
    EXPECT_EQ(harness.settings->boolean(app::RootView::kSidebarHiddenKey), std::optional(false));

    store->setEditing(false);
    time.advance(1.0);
    EXPECT_FALSE(root.columnsHidden()) << "slid back in";
    EXPECT_EQ(harness.settings->boolean(app::RootView::kSidebarHiddenKey), std::optional(false));
}

TEST(RootView, TheSidebarKeepsItsMinimumWidthExceptDuringASlide)
{
    VirtualTime time;
    StoreHarness harness;
    auto store = harness.makeStore();
    app::RootView root(*store, *harness.settings);
    root.resize(1000, 600);
    root.show();
    const int minimum = qRound(controls::points(app::Sidebar::kMinimumWidthPoints));
    EXPECT_EQ(root.sidebar().minimumWidth(), minimum);

    ASSERT_TRUE(root.slide().slide(true));
    time.advance(0.2);
    EXPECT_EQ(root.sidebar().minimumWidth(), 0) << "a slide can close the column";
    // 0.7 s in all, so the slide out has ended before the slide in starts.
    time.advance(0.5);
    ASSERT_TRUE(root.slide().slide(false));
    time.advance(0.2);
    EXPECT_EQ(root.sidebar().minimumWidth(), 0);
    time.advance(0.5);
    EXPECT_FALSE(root.slide().isRunning());
    // The minimum returns only once the slide has ended; while it held, the splitter could not
    // narrow the column step by step to nothing.
    EXPECT_EQ(root.sidebar().minimumWidth(), minimum);
    EXPECT_GE(root.slide().sidebarWidth(), minimum);
}

} // namespace
