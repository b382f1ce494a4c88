#include "FakeThumbnails.h"
#include "browser/PhotoGridView.h"
#include "controls/ReduceMotion.h"
#include "controls/WidgetHarness.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace browser {
namespace {

using browser_testing::FakeThumbnails;

core::Photo photoNumber(int i)
{
    core::Photo photo;
    photo.url = "/photos/IMG_" + std::to_string(1000 + i) + ".jpg";
    photo.name = "IMG_" + std::to_string(1000 + i);
    return photo;
}

/// A 1000 × 800 grid of `count` photos (four columns) that records what it reports.
struct GridFixture {
    explicit GridFixture(int count = 40)
        : view(std::make_unique<FakeThumbnails>(log))
    {
        for (int i = 0; i < count; ++i)
            records.photos.push_back(photoNumber(i));
        view.setContent(records.content());
        view.resize(1000, 800);
        view.show();
        view.onSelectionChange = [this](const library::PathSet& urls, std::optional<library::Path> anchor) {
            reports.emplace_back(urls, anchor);
        };
        view.onOpen = [this](const core::Photo& photo) { opened.push_back(photo.url); };
        view.onMenu = [this](const core::Photo& photo, QPoint) { menus.push_back(photo.url); };
    }

    QPoint centre(std::size_t item) const { return view.viewportFrame(item).center().toPoint(); }
    void click(std::size_t item, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, centre(item));
    }
    library::PathSet urls(std::initializer_list<int> items) const
    {
        library::PathSet set;
        for (const int i : items)
            set.insert(photoNumber(i).url);
        return set;
    }

    std::shared_ptr<FakeThumbnails::Log> log = std::make_shared<FakeThumbnails::Log>();
    GridRecords records;
    PhotoGridView view;
    std::vector<std::pair<library::PathSet, std::optional<library::Path>>> reports;
    std::vector<library::Path> opened;
    std::vector<library::Path> menus;
};

TEST(GridInteraction, ShiftClickWithoutAnchorExtendsFromTheLowestSelected)
{
    GridFixture grid;
    grid.view.setSelectedPhotos(grid.urls({9, 5}));
    grid.click(12, Qt::ShiftModifier);
    ASSERT_EQ(grid.reports.size(), 1u);
    EXPECT_EQ(grid.reports[0].first, grid.urls({5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(grid.reports[0].second, photoNumber(12).url);
    EXPECT_FALSE(grid.view.anchorItem()); // a range keeps the anchor it had: none

    // With an anchor the range runs from it and replaces what was selected.
    grid.click(3);
    grid.click(1, Qt::ShiftModifier);
    EXPECT_EQ(grid.reports.back().first, grid.urls({1, 2, 3}));
    EXPECT_EQ(grid.view.anchorItem(), 3u);
}

TEST(GridInteraction, CtrlClickTogglesAndMovesTheAnchor)
{
    GridFixture grid;
    grid.click(3);
    grid.click(7, Qt::ControlModifier);
    EXPECT_EQ(grid.reports.back().first, grid.urls({3, 7}));
    grid.click(3, Qt::ControlModifier);
    EXPECT_EQ(grid.reports.back().first, grid.urls({7}));
    EXPECT_EQ(grid.view.anchorItem(), 3u);
    // Ctrl and Shift together toggle.
    grid.click(9, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(grid.reports.back().first, grid.urls({7, 9}));
    EXPECT_TRUE(grid.menus.empty()); // Ctrl-click never opens the menu
}

TEST(GridInteraction, ABackgroundPressClearsUnlessItMovesFourPoints)
{
    GridFixture grid;
    grid.click(2);
    grid.reports.clear();
    const QPoint background(6, 6); // the margin above the first row
    QTest::mousePress(grid.view.viewport(), Qt::LeftButton, {}, background);
    QTest::mouseMove(grid.view.viewport(), background + QPoint(2, 2));
    QTest::mouseRelease(grid.view.viewport(), Qt::LeftButton, {}, background + QPoint(2, 2));
    ASSERT_EQ(grid.reports.size(), 1u);
    EXPECT_TRUE(grid.reports[0].first.empty());
    EXPECT_FALSE(grid.reports[0].second);

    // Nothing selected: nothing to report.
    QTest::mouseClick(grid.view.viewport(), Qt::LeftButton, {}, background);
    EXPECT_EQ(grid.reports.size(), 1u);
}

TEST(GridInteraction, AMarqueeReportsOnceAtRelease)
{
    GridFixture grid;
    const QPoint start(6, 6);
    QTest::mousePress(grid.view.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(grid.view.viewport(), grid.centre(1));
    QTest::mouseMove(grid.view.viewport(), grid.centre(5)); // second row: items 0, 1, 4, 5
    EXPECT_TRUE(grid.reports.empty());
    EXPECT_EQ(grid.view.selectedItems(), (std::set<std::size_t>{0, 1, 4, 5}));
    QTest::mouseRelease(grid.view.viewport(), Qt::LeftButton, {}, grid.centre(5));
    ASSERT_EQ(grid.reports.size(), 1u);
    EXPECT_EQ(grid.reports[0].first, grid.urls({0, 1, 4, 5}));
    EXPECT_EQ(grid.reports[0].second, photoNumber(5).url); // the highest covered photo

    // With Ctrl the marquee toggles against the selection the press started with.
    QTest::mousePress(grid.view.viewport(), Qt::LeftButton, Qt::ControlModifier, start);
    QTest::mouseMove(grid.view.viewport(), grid.centre(2));
    QTest::mouseRelease(grid.view.viewport(), Qt::LeftButton, Qt::ControlModifier, grid.centre(2));
    EXPECT_EQ(grid.reports.back().first, grid.urls({2, 4, 5}));
}

TEST(GridInteraction, APressOnACellThatMovesFourPointsDragsAMarqueeFromTheSelectionAtThePress)
{
    GridFixture grid;
    grid.click(9);
    grid.reports.clear();
    // Moved under 4 pt: a click on the cell, reported once at the press.
    QTest::mousePress(grid.view.viewport(), Qt::LeftButton, {}, grid.centre(0));
    QTest::mouseMove(grid.view.viewport(), grid.centre(0) + QPoint(2, 2));
    QTest::mouseRelease(grid.view.viewport(), Qt::LeftButton, {}, grid.centre(0) + QPoint(2, 2));
    ASSERT_EQ(grid.reports.size(), 1u);
    EXPECT_EQ(grid.reports[0].first, grid.urls({0}));

    // Further: a marquee from the cell, covering what it spans and reported once more, at release.
    grid.reports.clear();
    QTest::mousePress(grid.view.viewport(), Qt::LeftButton, {}, grid.centre(1));
    QTest::mouseMove(grid.view.viewport(), grid.centre(1) + QPoint(0, 3));
    EXPECT_EQ(grid.view.selectedItems(), (std::set<std::size_t>{1}));
    QTest::mouseMove(grid.view.viewport(), grid.centre(6));
    EXPECT_EQ(grid.view.selectedItems(), (std::set<std::size_t>{1, 2, 5, 6}));
    QTest::mouseRelease(grid.view.viewport(), Qt::LeftButton, {}, grid.centre(6));
    ASSERT_EQ(grid.reports.size(), 2u);
    EXPECT_EQ(grid.reports[1].first, grid.urls({1, 2, 5, 6}));
    EXPECT_EQ(grid.reports[1].second, photoNumber(6).url);

    // With Ctrl the covered cells toggle against the selection before the press, the pressed
    // cell's own toggle included.
    QTest::mousePress(grid.view.viewport(), Qt::LeftButton, Qt::ControlModifier, grid.centre(2));
    QTest::mouseMove(grid.view.viewport(), grid.centre(3) + QPoint(0, 5));
    QTest::mouseRelease(grid.view.viewport(), Qt::LeftButton, Qt::ControlModifier, grid.centre(3) + QPoint(0, 5));
    EXPECT_EQ(grid.reports.back().first, grid.urls({1, 3, 5, 6}));
}

TEST(GridKeys, ArrowsHomeEndAndPagesSelectOrExtendAndReportOnceWithTheItemReached)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::initializer_list<int> selected;
        int reached;
    };
    // Item 5 is in the second row, second column, of four columns; three rows fit in a page.
    const Case cases[] = {
        {"right", Qt::Key_Right, {}, {6}, 6},
        {"left", Qt::Key_Left, {}, {4}, 4},
        {"down", Qt::Key_Down, {}, {9}, 9},
        {"up", Qt::Key_Up, {}, {1}, 1},
        {"home", Qt::Key_Home, {}, {0}, 0},
        {"end", Qt::Key_End, {}, {39}, 39},
        {"shift right", Qt::Key_Right, Qt::ShiftModifier, {5, 6}, 6},
        {"shift up", Qt::Key_Up, Qt::ShiftModifier, {1, 2, 3, 4, 5}, 1},
        {"shift home", Qt::Key_Home, Qt::ShiftModifier, {0, 1, 2, 3, 4, 5}, 0},
        {"page up at the top row's neighbour", Qt::Key_PageUp, {}, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridFixture grid;
        grid.click(5);
        grid.view.setFocus();
        grid.reports.clear();
        QTest::keyClick(&grid.view, c.key, c.modifiers);
        ASSERT_EQ(grid.reports.size(), 1u);
        library::PathSet expected;
        for (const int i : c.selected)
            expected.insert(photoNumber(i).url);
        EXPECT_EQ(grid.reports[0].first, expected);
        EXPECT_EQ(grid.reports[0].second, photoNumber(c.reached).url);
        EXPECT_EQ(grid.view.selectedItems().size(), c.selected.size());
    }
}

TEST(GridKeys, ShiftArrowsGrowAndShrinkTheRangeFromTheAnchor)
{
    GridFixture grid;
    grid.click(5);
    grid.view.setFocus();
    QTest::keyClick(&grid.view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&grid.view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid.view.selectedItems(), (std::set<std::size_t>{5, 6, 7}));
    QTest::keyClick(&grid.view, Qt::Key_Up, Qt::ShiftModifier); // 7 → 3, across the anchor
    EXPECT_EQ(grid.view.selectedItems(), (std::set<std::size_t>{3, 4, 5}));
    EXPECT_EQ(grid.view.anchorItem(), 5u);
    QTest::keyClick(&grid.view, Qt::Key_Left); // a plain arrow moves on from where the keys went
    EXPECT_EQ(grid.view.selectedItems(), (std::set<std::size_t>{2}));
    EXPECT_EQ(grid.view.anchorItem(), 2u);

    // At an edge nothing moves and nothing is reported; with Ctrl the arrows move the current
    // photo alone, reporting nothing either.
    grid.reports.clear();
    QTest::keyClick(&grid.view, Qt::Key_Up);
    QTest::keyClick(&grid.view, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(grid.view.currentItem(), 3u);
    QTest::keyClick(&grid.view, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_TRUE(grid.reports.empty());
    EXPECT_EQ(grid.view.selectedItems(), (std::set<std::size_t>{2}));

    // With nothing selected the keys stay on the photo they last reached, the current one: an
    // arrow moves on from it, or at an edge selects it; End goes to the last.
    grid.view.setSelectedPhotos({});
    EXPECT_EQ(grid.view.currentItem(), 2u);
    QTest::keyClick(&grid.view, Qt::Key_Down);
    EXPECT_EQ(grid.view.selectedItems(), (std::set<std::size_t>{6}));
    grid.view.setSelectedPhotos({});
    QTest::keyClick(&grid.view, Qt::Key_End);
    EXPECT_EQ(grid.view.selectedItems(), (std::set<std::size_t>{39}));
    QTest::keyClick(&grid.view, Qt::Key_Home);
    grid.view.setSelectedPhotos({});
    QTest::keyClick(&grid.view, Qt::Key_Up);
    EXPECT_EQ(grid.view.selectedItems(), (std::set<std::size_t>{0}));
    grid.view.setSelectedPhotos({});
    QTest::keyClick(&grid.view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid.view.selectedItems(), (std::set<std::size_t>{0, 1})) << "the range grows from the current photo";
}

TEST(GridKeys, TheItemReachedIsLeftWhereItIsWhenInViewWithRoomElseCentred)
{
    GridFixture grid;
    QScrollBar* bar = grid.view.verticalScrollBar();
    grid.click(0);
    grid.view.setFocus();
    QTest::keyClick(&grid.view, Qt::Key_Down);
    ASSERT_EQ(grid.view.selectedItems(), (std::set<std::size_t>{4}));
    EXPECT_EQ(bar->value(), 0) << "in view with 30 pt to spare";

    // Keep going down until the reached row is no longer clear of the bottom edge.
    std::size_t item = 4;
    while (grid.view.viewportFrame(item + 4).bottom() <= grid.view.viewport()->height() - 30) {
        QTest::keyClick(&grid.view, Qt::Key_Down);
        item += 4;
    }
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(&grid.view, Qt::Key_Down);
    item += 4;
    ASSERT_EQ(grid.view.selectedItems(), (std::set<std::size_t>{item}));
    EXPECT_NEAR(grid.view.viewportFrame(item).center().y(), grid.view.viewport()->height() / 2.0, 1)
        << "centred";

    QTest::keyClick(&grid.view, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum()) << "centring is clamped to the end of the document";
    QTest::keyClick(&grid.view, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);

    // A page down reaches the row a view's height below, no further.
    QTest::keyClick(&grid.view, Qt::Key_PageDown);
    const std::size_t paged = *grid.view.selectedItems().begin();
    EXPECT_EQ(paged % 4, 0u);
    EXPECT_LE(grid.view.layout().frameForItem(paged).top() - grid.view.layout().frameForItem(0).top(),
              grid.view.viewport()->height());
    EXPECT_GT(grid.view.layout().frameForItem(paged + 4).top() - grid.view.layout().frameForItem(0).top(),
              grid.view.viewport()->height() - grid.view.layout().itemSize().height());
}

// Tabbed to, the grid shows where the keys act: a selection scrolled wholly away comes back into
// view; one partly in view, or a click, leaves the scroll alone.
TEST(GridKeys, TabbingToTheGridBringsASelectionScrolledAwayIntoView)
{
    struct Case {
        const char* name;
        std::initializer_list<int> selected;
        Qt::FocusReason reason;
        bool scrolls;
    };
    const Case cases[] = {
        {"a photo out of view, by Tab", {38}, Qt::TabFocusReason, true},
        {"a photo out of view, by Shift+Tab", {38}, Qt::BacktabFocusReason, true},
        {"a photo out of view, by a click", {38}, Qt::MouseFocusReason, false},
        {"one of two in view", {1, 38}, Qt::TabFocusReason, false},
        {"none", {}, Qt::TabFocusReason, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridFixture grid;
        grid.view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&grid.view));
        grid.view.setSelectedPhotos(grid.urls(c.selected));
        grid.view.clearFocus();
        grid.view.setFocus(c.reason);
        EXPECT_EQ(grid.view.verticalScrollBar()->value() != 0, c.scrolls);
        if (c.scrolls) {
            EXPECT_TRUE(QRectF(grid.view.viewport()->rect()).contains(grid.view.viewportFrame(38)));
        }
    }
}

TEST(GridInteraction, ReturnOpensTheFirstSelectedPhotoOrWithNoneTheCurrentOne)
{
    GridFixture grid;
    grid.view.setFocus();
    QTest::keyClick(&grid.view, Qt::Key_Return);
    EXPECT_EQ(grid.opened, (std::vector<library::Path>{photoNumber(0).url})) << "the first photo in view";
    grid.opened.clear();
    grid.view.setSelectedPhotos(grid.urls({7, 3, 12}));
    QTest::keyClick(&grid.view, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(grid.opened.empty());
    QTest::keyClick(&grid.view, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(&grid.view, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(grid.opened, (std::vector<library::Path>{photoNumber(3).url, photoNumber(3).url}));
    QTest::mouseDClick(grid.view.viewport(), Qt::LeftButton, {}, grid.centre(9));
    EXPECT_EQ(grid.opened.back(), photoNumber(9).url);
}

TEST(GridInteraction, TheContextMenuActsOnTheSelectionOrSelectsTheClickedPhoto)
{
    GridFixture grid;
    grid.view.setSelectedPhotos(grid.urls({1, 2}));
    const auto rightClick = [&](QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid.view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid.view.viewport(), &event);
    };
    rightClick(grid.centre(2)); // part of the selection: kept
    EXPECT_TRUE(grid.reports.empty());
    rightClick(grid.centre(4));
    ASSERT_EQ(grid.reports.size(), 1u);
    EXPECT_EQ(grid.reports[0].first, grid.urls({4}));
    EXPECT_EQ(grid.menus, (std::vector<library::Path>{photoNumber(2).url, photoNumber(4).url}));
    rightClick(QPoint(6, 6)); // empty space: no menu, selection untouched
    EXPECT_EQ(grid.menus.size(), 2u);
    EXPECT_EQ(grid.reports.size(), 1u);
    // The Menu key opens it for the selection; with none, for the current photo, selecting it.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(grid.view.viewport(), &key);
    EXPECT_EQ(grid.menus.back(), photoNumber(4).url);
    grid.view.setSelectedPhotos(grid.urls({2}));
    grid.view.setSelectedPhotos({});
    QApplication::sendEvent(grid.view.viewport(), &key);
    EXPECT_EQ(grid.menus.back(), photoNumber(2).url);
    EXPECT_EQ(grid.reports.back().first, grid.urls({2}));
}

TEST(GridInteraction, OnlyVisibleCellsAskForThumbnailsAndScrollingPrefetchesAhead)
{
    GridFixture grid(50'000);
    const auto [lo, hi] = grid.view.visibleRange();
    EXPECT_EQ(lo, 0u);
    ASSERT_FALSE(grid.log->requested.empty());
    for (const auto& url : grid.log->requested) // the first rows only, out of 50 000
        EXPECT_LT(url.stem().string(), photoNumber(int(hi)).name);
    EXPECT_EQ(grid.log->lastPixels, 320);      // 229 pt at one pixel per point

    const double pitch = grid.view.layout().itemSize().height() + 18;
    grid.view.verticalScrollBar()->setValue(int(20 + 10 * pitch));
    const auto [first, last] = grid.view.visibleRange();
    ASSERT_FALSE(grid.log->prefetched.empty());
    const auto& list = grid.log->prefetched.back();
    const std::size_t n = std::max<std::size_t>(last - first, 8);
    ASSERT_EQ(list.size(), 3 * n);
    EXPECT_EQ(list.front(), photoNumber(int(last)).url);    // just below the view
    EXPECT_EQ(list[2 * n], photoNumber(int(first) - 1).url); // then just above it
}

TEST(GridInteraction, AListThatShrankBeforeTheNewContentArrivedIsNeverReachedPast)
{
    GridFixture grid;
    grid.view.setSelectedPhotos(grid.urls({20, 30}));
    grid.records.photos.resize(10); // the owner changed its list; the new content comes later
    EXPECT_FALSE(grid.view.grab().isNull());
    EXPECT_EQ(grid.view.visibleRange().second, 10u);
    grid.view.setFocus();
    QTest::keyClick(&grid.view, Qt::Key_Return);
    EXPECT_TRUE(grid.opened.empty());
    QTest::mouseClick(grid.view.viewport(), Qt::LeftButton, {}, grid.centre(25)); // now empty space
    ASSERT_EQ(grid.reports.size(), 1u);
    EXPECT_TRUE(grid.reports[0].first.empty());
}

TEST(GridInteraction, ASizeChangeInsideOneBucketAsksForNothingNew)
{
    GridFixture grid(200);
    const std::size_t asked = grid.log->requested.size();
    grid.view.setItemSize(230); // three columns of 310 pt: still the 320 px bucket
    EXPECT_EQ(grid.log->requested.size(), asked);
    grid.view.setItemSize(400); // two columns of 473 pt: the 480 px bucket
    EXPECT_GT(grid.log->requested.size(), asked);
    EXPECT_EQ(grid.log->lastPixels, 480);
}

TEST(GridInteraction, NewContentHandsTheUneditedPhotosToTheWarmUpInOrder)
{
    GridFixture grid(5);
    grid.records.edits.emplace(grid.records.photos[1].url, core::Adjustments{});
    grid.records.edits.emplace(grid.records.photos[3].url, core::Adjustments{});
    grid.view.setContent(grid.records.content());
    ASSERT_FALSE(grid.log->warmed.empty());
    EXPECT_EQ(grid.log->warmed.back(), (std::vector<std::filesystem::path>{grid.records.photos[0].url,
                                                                          grid.records.photos[2].url,
                                                                          grid.records.photos[4].url}));
    const std::size_t handed = grid.log->warmed.size();
    grid.records.favorites.insert(grid.records.photos[0].url); // the same unedited photos
    grid.view.setContent(grid.records.content());
    EXPECT_EQ(grid.log->warmed.size(), handed);
    grid.records.edits.erase(grid.records.photos[3].url);
    grid.view.setContent(grid.records.content());
    ASSERT_EQ(grid.log->warmed.size(), handed + 1);
    EXPECT_EQ(grid.log->warmed.back().size(), 4u);
}

TEST(GridInteraction, AMarqueeHeldBelowTheViewScrollsAndCoversWhatComesIn)
{
    controls::testing::VirtualTime time;
    GridFixture grid;
    ASSERT_EQ(grid.view.verticalScrollBar()->value(), 0);
    QTest::mousePress(grid.view.viewport(), Qt::LeftButton, {}, QPoint(6, 6));
    QTest::mouseMove(grid.view.viewport(), QPoint(500, 830)); // 30 pt below the bottom edge
    const int reached = grid.view.verticalScrollBar()->value();
    time.advance(0.5);
    const int scrolled = grid.view.verticalScrollBar()->value();
    EXPECT_GT(scrolled, reached + 300); // about 30 pt a frame
    const std::size_t last = *grid.view.selectedItems().rbegin();
    EXPECT_GE(grid.view.layout().frameForItem(last).bottom(), 800 + 300); // rows that scrolled in are covered
    EXPECT_TRUE(grid.reports.empty());

    QTest::mouseMove(grid.view.viewport(), QPoint(500, 700)); // back inside: the scrolling stops
    time.advance(0.3);
    EXPECT_EQ(grid.view.verticalScrollBar()->value(), scrolled);
    QTest::mouseRelease(grid.view.viewport(), Qt::LeftButton, {}, QPoint(500, 700));
    EXPECT_EQ(grid.reports.size(), 1u);
}

TEST(GridGlide, AColumnChangeGlidesTheCellsOnScreenToTheirNewPlaces)
{
    controls::testing::VirtualTime time;
    GridFixture grid;
    time.advance(0.5);
    grid.view.grab(); // painted: there is something on screen to glide
    const QRectF before = grid.view.viewportFrame(5);
    grid.view.resize(760, 800); // four columns become three
    ASSERT_TRUE(grid.view.isGliding());
    const QRectF after = grid.view.viewportFrame(5);
    EXPECT_EQ(grid.view.shownFrame(5), before); // starts at its old place
    time.advance(0.1);
    const QRectF midway = grid.view.shownFrame(5);
    EXPECT_GT(midway.left(), std::min(before.left(), after.left()));
    EXPECT_LT(midway.left(), std::max(before.left(), after.left()));
    time.advance(0.4);
    EXPECT_FALSE(grid.view.isGliding());
    EXPECT_EQ(grid.view.shownFrame(5), after);

    grid.view.resize(750, 800); // same columns, smaller items: no glide unless asked for
    EXPECT_FALSE(grid.view.isGliding());
    grid.view.glideNextResize(0.5);
    grid.view.resize(750, 800); // no size change: the request waits
    EXPECT_FALSE(grid.view.isGliding());
    grid.view.resize(745, 800);
    EXPECT_TRUE(grid.view.isGliding());
    time.advance(0.4);
    EXPECT_TRUE(grid.view.isGliding()); // for the half second asked
    time.advance(0.2);
    EXPECT_FALSE(grid.view.isGliding());

    controls::setReduceMotionSetting(true);
    grid.view.resize(1000, 800);
    EXPECT_FALSE(grid.view.isGliding());
    controls::setReduceMotionSetting(false);
}

TEST(CellMotion, SelectionFadesAndPopsTheRingAndTheHeartPopsOnceACellHasSettled)
{
    controls::testing::VirtualTime time;
    GridFixture grid;
    grid.view.cellLook(2); // on screen: bound to its photo
    grid.view.cellLook(3);
    time.advance(0.2);

    grid.click(2);
    CellLook look = grid.view.cellLook(2);
    EXPECT_TRUE(look.selected); // the pill and the title at once
    EXPECT_LT(look.selection, 0.5);
    EXPECT_NEAR(look.ringScale, 1.035, 1e-9);
    time.advance(0.1);
    look = grid.view.cellLook(2);
    EXPECT_GT(look.selection, 0.5);
    EXPECT_LT(look.ringScale, 1.035);
    time.advance(1.0);
    look = grid.view.cellLook(2);
    EXPECT_DOUBLE_EQ(look.selection, 1);
    EXPECT_NEAR(look.ringScale, 1, 1e-3);

    grid.click(3); // deselects 2: a fade, no pop
    look = grid.view.cellLook(2);
    EXPECT_GT(look.selection, 0.5);
    EXPECT_DOUBLE_EQ(look.ringScale, 1);
    time.advance(0.3);
    EXPECT_DOUBLE_EQ(grid.view.cellLook(2).selection, 0);

    grid.records.favorites.insert(grid.records.photos[3].url);
    grid.view.update();
    look = grid.view.cellLook(3);
    EXPECT_LT(look.heart, 0.5);
    EXPECT_NEAR(look.heartScale, 0.2, 1e-9);
    time.advance(1.0);
    look = grid.view.cellLook(3);
    EXPECT_DOUBLE_EQ(look.heart, 1);
    EXPECT_NEAR(look.heartScale, 1, 1e-3);
}

TEST(CellMotion, ANewlyShownCellAndReduceMotionChangeAtOnce)
{
    controls::testing::VirtualTime time;
    GridFixture grid;
    grid.view.cellLook(5); // came on screen just now
    grid.click(5);
    EXPECT_DOUBLE_EQ(grid.view.cellLook(5).selection, 1);

    time.advance(0.2);
    controls::setReduceMotionSetting(true);
    grid.click(6);
    EXPECT_DOUBLE_EQ(grid.view.cellLook(5).selection, 0);
    EXPECT_DOUBLE_EQ(grid.view.cellLook(6).selection, 1);
    controls::setReduceMotionSetting(false);
}

} // namespace
} // namespace browser
