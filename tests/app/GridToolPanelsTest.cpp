// The grid's Sort and Filter buttons in the real window's toolbar open their panels below
// themselves and close them again, by a click or by the keys; a choice in a panel changes what
// the grid shows.
#include "HighlightPath.h"
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "browser/FilterPanel.h"
#include "browser/GridScreen.h"
#include "browser/GridTools.h"
#include "browser/PhotoGridView.h"
#include "browser/SortPanel.h"
#include "controls/ChoiceRows.h"
#include "controls/FlatButton.h"
#include "controls/FlatPopover.h"
#include "controls/FocusRing.h"
#include "controls/NeutralToggles.h"
#include "controls/PopoverPresenter.h"
#include "controls/ToolbarButtons.h"
#include "controls/WidgetHarness.h"
#include "editor_views/PhotoInfoView.h"
#include "library/LibrarySlice.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"
#include "support/TestData.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolBar>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using controls::ToolbarPopover;
using controls::testing::VirtualTime;

// Looks the tools up by type anywhere under the window's toolbar, so the tests depend on no layout
// or object name. The widget belongs to the window: the reference is good only while `w` lives.
browser::GridTools& gridTools(app_testing::ShellWindow& w)
{
    auto* tools = w.shell().window().toolbar().findChild<browser::GridTools*>();
    EXPECT_NE(tools, nullptr);
    return *tools;
}

/// The popover's content when it is on show, else null.
template <typename Content>
Content* shownContent(ToolbarPopover& popover)
{
    // No popover at all and one that is there but not shown both count as closed. Content of
    // another type gives null as well, through the cast below, so a null result means "this panel
    // is not on show", not that nothing is.
    controls::FlatPopover* panel = popover.popover();
    if (!panel || !panel->isShown())
        return nullptr;
    return qobject_cast<Content*>(panel->content());
}

/// A click as a user makes it, with the fade-in of whatever it opens run to its end.
void click(QWidget& target, VirtualTime& time)
{
    // With no position given, the click lands in the middle of the target. What it queues for the
    // main thread has to run before time moves on, or the motion it starts would not yet be there
    // to finish.
    QTest::mouseClick(&target, Qt::LeftButton);
    platform::mainQueue().drain();
    time.advance(0.3);
    QCoreApplication::processEvents(); // widgets a rebuilt panel adds show on the next turn
}

/// The panel hangs below its button, inside the window.
void expectBelow(ToolbarPopover& popover, QWidget& button)
{
    // Call this only once the panel is known to be open, as the popover is used here without a
    // null check. The ASSERT leaves this helper alone; the calling test goes on after a failure.
    const auto frame = popover.popover()->frameForContent();
    ASSERT_TRUE(frame.has_value());
    QWidget* window = button.window();
    // The button's own geometry is relative to its parent, so it is mapped to the window, the
    // space the panel's frame is compared in. QRect::bottom() is the last row inside the button:
    // one at y 10 and 30 high has bottom 39, and a panel from 39 down passes.
    const QRect buttonRect(button.mapTo(window, QPoint(0, 0)), button.size());
    EXPECT_GE(frame->top(), buttonRect.bottom());
    // Across, the panel need not be centred on its button. It is enough that the button's centre
    // lies between the panel's sides, which leaves the panel free to shift sideways and stay
    // inside the window.
    EXPECT_LE(frame->left(), buttonRect.center().x());
    EXPECT_GE(frame->right(), buttonRect.center().x());
    EXPECT_TRUE(QRectF(window->rect()).contains(*frame));
}

// The names in the order the grid holds them, read from the grid and not from the library, so a
// test that waits on them waits for the change to reach the view. Each call builds a new list, and
// an earlier result stays as a snapshot to compare with.
std::vector<std::string> gridNames(app_testing::ShellWindow& w)
{
    std::vector<std::string> names;
    for (const core::Photo& photo : w.root().grid().grid().photos())
        names.push_back(photo.name);
    return names;
}

TEST(GridToolPanels, SortOpensBelowItsButtonAndAChoiceReordersTheGrid)
{
    // Made before the window, and so destroyed after it: locals go in reverse order, and the
    // window never outlives the virtual clock.
    VirtualTime time;
    app_testing::ShellWindow w;
    // The key is set to the name because the direction rows are titled to suit the key: "Z to A"
    // is there to be found when sorting by name, while sorting by size gives "Largest First"
    // instead.
    w.shell().library().setSortOrder({core::SortKey::name, true});
    ASSERT_TRUE(testing_support::drainUntil([&] { return gridNames(w).size() == 2; }));
    ASSERT_TRUE(w.waitForGridPictures()) << "the screenshots show the photos";
    const std::vector<std::string> ascending = gridNames(w);
    auto& sort = gridTools(w).sortButton();

    click(sort, time);
    auto* panel = shownContent<browser::SortPanel>(ToolbarPopover::shared());
    ASSERT_NE(panel, nullptr) << "a click on Sort opens the sort panel";
    expectBelow(ToolbarPopover::shared(), sort);

    controls::TickChoice* zToA = nullptr;
    for (auto* row : panel->findChildren<controls::TickChoice*>())
        if (row->title() == QStringLiteral("Z to A"))
            zToA = row;
    ASSERT_NE(zToA, nullptr);
    click(*zToA, time);
    // Waits for any change, not for the reversed order itself. A wrong order then fails at once in
    // the comparison below, which prints both lists, instead of running out the wait.
    ASSERT_TRUE(testing_support::drainUntil([&] { return gridNames(w) != ascending; }));
    EXPECT_EQ(gridNames(w), std::vector<std::string>(ascending.rbegin(), ascending.rend()));
    EXPECT_NE(shownContent<browser::SortPanel>(ToolbarPopover::shared()), nullptr) << "stays open after a choice";

    click(sort, time);
    EXPECT_EQ(shownContent<browser::SortPanel>(ToolbarPopover::shared()), nullptr) << "a second click closes it";
    click(sort, time);
    EXPECT_NE(shownContent<browser::SortPanel>(ToolbarPopover::shared()), nullptr) << "and a third opens it again";
    // A fourth click leaves the panel closed. The loop below counts on that: in each pass its
    // first click opens the panel and its second closes it.
    click(sort, time);

    for (const bool dark : {false, true}) {
        w.useAppearance(dark);
        click(sort, time);
        ASSERT_NE(shownContent<browser::SortPanel>(ToolbarPopover::shared()), nullptr);
        const QImage shot = controls::testing::saveScreenshot(
            w.shell().window(), dark ? QStringLiteral("app-sort-panel-dark") : QStringLiteral("app-sort-panel-light"));
        EXPECT_TRUE(controls::testing::hasContent(shot));
        click(sort, time);
        EXPECT_EQ(shownContent<browser::SortPanel>(ToolbarPopover::shared()), nullptr);
    }
    w.useAppearance(false);
}

/// The row of `panel` titled `title`, or null.
controls::TickChoice* rowTitled(browser::SortPanel& panel, const QString& title)
{
    // Searches all descendants and takes the first with exactly this title. Titles of the
    // direction rows change with the sort key, so a row must be looked up after the key that gives
    // it its title is chosen.
    for (auto* row : panel.findChildren<controls::TickChoice*>())
        if (row->title() == title)
            return row;
    return nullptr;
}

/// The highlight of `row`'s section lies exactly behind `row` and shows there: the row's
/// leading padding differs from an unchosen row's of the same section.
void expectHighlightBehind(controls::TickChoice& row, controls::TickChoice& unchosen)
{
    // Both rows must be direct children of one ChoiceGroup, since their y is read as a position in
    // the group. The highlight spans the group's full width and the row's height: for a row at y
    // 28, 28 high, in a group 200 wide, it is (0, 28, 200, 28).
    auto* group = qobject_cast<controls::ChoiceGroup*>(row.parentWidget());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(unchosen.parentWidget(), group);
    EXPECT_EQ(group->highlightRect(), QRectF(0, row.y(), group->width(), row.height()));
    const QImage picture = group->grab().toImage();
    // The grabbed picture is in device pixels while the rows are laid out in logical ones. At a
    // ratio of 2, a row at y 28 and 28 high is sampled at logical (3, 42), which is pixel (6, 84):
    // near the left edge, in the middle of the row's height.
    const double ratio = picture.devicePixelRatio();
    const auto padding = [&](const QWidget& r) {
        return picture.pixelColor(int(3 * ratio), int((r.y() + r.height() / 2) * ratio));
    };
    // The rectangle alone could be right with nothing painted. Two rows sampled at the same x
    // differ in colour only if something is drawn behind one of them.
    EXPECT_NE(padding(row), padding(unchosen)) << "the highlight is drawn";
}

// Chooses a direction first and a key second, and after each choice compares the highlight with
// the row it should be behind. The rows come in pairs from one section, the chosen one first and
// an unchosen one after it.
TEST(GridToolPanels, EachSortSectionsChoiceSitsOnAHighlightThatMovesOnlyWithinTheSection)
{
    VirtualTime time;
    app_testing::ShellWindow w;
    w.shell().library().setSortOrder({core::SortKey::name, true});
    ASSERT_TRUE(w.waitForGridPictures());
    auto& sort = gridTools(w).sortButton();
    click(sort, time);
    auto* panel = shownContent<browser::SortPanel>(ToolbarPopover::shared());
    ASSERT_NE(panel, nullptr);
    controls::TickChoice* name = rowTitled(*panel, QStringLiteral("File Name"));
    controls::TickChoice* size = rowTitled(*panel, QStringLiteral("File Size"));
    controls::TickChoice* aToZ = rowTitled(*panel, QStringLiteral("A to Z"));
    controls::TickChoice* zToA = rowTitled(*panel, QStringLiteral("Z to A"));
    ASSERT_TRUE(name && size && aToZ && zToA);
    EXPECT_NE(name->parentWidget(), aToZ->parentWidget()) << "one highlight per section";
    expectHighlightBehind(*name, *size);
    expectHighlightBehind(*aToZ, *zToA);

    click(*zToA, time);
    // click() has run only 0.3 s. The slide must be over before the highlight's rectangle can
    // equal the row's, so another second passes first.
    time.advance(1.0);
    expectHighlightBehind(*zToA, *aToZ);
    // The choice was made in the direction section, so the key section's highlight must still be
    // behind "File Name".
    expectHighlightBehind(*name, *size);

    click(*size, time);
    time.advance(1.0);
    expectHighlightBehind(*size, *name);
    // The direction rows are looked up anew, as their titles now suit the size. The direction
    // carries over from the last choice: "Z to A" was descending, and descending by size is
    // "Largest First". `name` and `size` are still used after the key changed; `aToZ` and `zToA`
    // are not.
    controls::TickChoice* largest = rowTitled(*panel, QStringLiteral("Largest First"));
    controls::TickChoice* smallest = rowTitled(*panel, QStringLiteral("Smallest First"));
    ASSERT_TRUE(largest && smallest);
    expectHighlightBehind(*largest, *smallest);

    // Closes the panel, so that the first click of each pass below opens it.
    click(sort, time);

    // A panel opened afresh shows both highlights at rest.
    for (const bool dark : {false, true}) {
        w.useAppearance(dark);
        click(sort, time);
        auto* fresh = shownContent<browser::SortPanel>(ToolbarPopover::shared());
        ASSERT_NE(fresh, nullptr);
        // The choice is kept outside the panel: nothing has changed the order since, so a newly
        // opened panel must come up with "Largest First" chosen. The rows are taken from `fresh`,
        // not from the pointers of the panel closed above.
        controls::TickChoice* chosen = rowTitled(*fresh, QStringLiteral("Largest First"));
        ASSERT_NE(chosen, nullptr);
        expectHighlightBehind(*chosen, *rowTitled(*fresh, QStringLiteral("Smallest First")));
        const QImage shot = controls::testing::saveScreenshot(
            *fresh, dark ? QStringLiteral("app-sort-highlight-dark") : QStringLiteral("app-sort-highlight-light"));
        EXPECT_TRUE(controls::testing::hasContent(shot));
        click(sort, time);
    }
    w.useAppearance(false);
}

TEST(GridToolPanels, AChoiceFurtherDownEitherSectionSlidesItsHighlightThere)
{
    VirtualTime time;
    app_testing::ShellWindow w;
    // Ascending by date is the start both moves need: "Date Taken" is the chosen key for the
    // first, and the ascending direction becomes "Smallest First" for the second.
    w.shell().library().setSortOrder({core::SortKey::dateTaken, true});
    ASSERT_TRUE(w.waitForGridPictures());
    click(gridTools(w).sortButton(), time);
    auto* panel = shownContent<browser::SortPanel>(ToolbarPopover::shared());
    ASSERT_NE(panel, nullptr);

    struct Move {
        const char* from;
        const char* to;
    } const moves[] = {{"Date Taken", "File Size"}, {"Smallest First", "Largest First"}};
    // The order of the moves matters. The first makes the size the key, and only then do the rows
    // titled "Smallest First" and "Largest First" exist for the second.
    for (const Move& move : moves) {
        SCOPED_TRACE(move.to);
        controls::TickChoice* from = rowTitled(*panel, QString::fromUtf8(move.from));
        controls::TickChoice* to = rowTitled(*panel, QString::fromUtf8(move.to));
        ASSERT_TRUE(from && to);
        // Guards the premise of the test: the target must lie below the start, or the slide
        // checked would run the other way.
        ASSERT_LT(from->y(), to->y());
        auto* group = qobject_cast<controls::ChoiceGroup*>(to->parentWidget());
        ASSERT_NE(group, nullptr);
        // The click is handed over as a function and is a bare mouse click. click() would run 0.3
        // s of the motion by itself, and the slide is what is to be watched here.
        app_testing::expectHighlightSlides(*group, *from, *to, [to] { QTest::mouseClick(to, Qt::LeftButton); }, time);
    }
    click(gridTools(w).sortButton(), time);
}

TEST(GridToolPanels, AFilterTickedInThePanelNarrowsTheGridAndTheButtonClosesIt)
{
    VirtualTime time;
    app_testing::ShellWindow w;
    library::LibraryStore& library = w.shell().library();
    // The panel is opened only when the filter state lists both cameras, since the test goes on to
    // look for the box of one of them.
    ASSERT_TRUE(testing_support::drainUntil([&] { return library.filterState().value().cameras.size() == 2; }))
        << "both cameras read";
    ASSERT_TRUE(w.waitForGridPictures()) << "the screenshots show the photos";
    ASSERT_EQ(gridNames(w).size(), 2u);
    auto& filter = gridTools(w).filterButton();
    // The button's text tells the filter's state: "Filter Photos" with none set, "Filters Active"
    // once a box is ticked, and back again after "Clear All".
    EXPECT_EQ(filter.text(), QStringLiteral("Filter Photos"));

    click(filter, time);
    auto* panel = shownContent<browser::FilterPanel>(ToolbarPopover::filter());
    ASSERT_NE(panel, nullptr) << "a click on Filter opens the filter panel";
    expectBelow(ToolbarPopover::filter(), filter);

    controls::NeutralCheckbox* pentax = nullptr;
    for (auto* box : panel->findChildren<controls::NeutralCheckbox*>())
        if (box->text() == QStringLiteral("PENTAX *ist D"))
            pentax = box;
    ASSERT_NE(pentax, nullptr);
    click(*pentax, time);
    ASSERT_TRUE(testing_support::drainUntil([&] { return gridNames(w).size() == 1; })) << "the grid shows one camera's photo";
    EXPECT_EQ(gridNames(w).front(), "pentax_ist_d");
    EXPECT_EQ(filter.text(), QStringLiteral("Filters Active"));
    QLabel* count = nullptr;
    // The label is found by a part that singular and plural share, so a wrong count or a wrong
    // ending is still found and then fails on the exact text: one photo must read "1 matching
    // photo", without an s.
    for (auto* label : panel->findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral(" matching photo")))
            count = label;
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), QStringLiteral("1 matching photo"));
    ASSERT_NE(shownContent<browser::FilterPanel>(ToolbarPopover::filter()), nullptr) << "stays open while ticking";

    for (const bool dark : {false, true}) {
        w.useAppearance(dark);
        // The first pass finds the panel still open from the ticking, where a click would close
        // it. The second finds it closed by the first pass and has to open it.
        if (!shownContent<browser::FilterPanel>(ToolbarPopover::filter()))
            click(filter, time);
        ASSERT_NE(shownContent<browser::FilterPanel>(ToolbarPopover::filter()), nullptr);
        const QImage shot = controls::testing::saveScreenshot(
            w.shell().window(), dark ? QStringLiteral("app-filter-panel-dark") : QStringLiteral("app-filter-panel-light"));
        EXPECT_TRUE(controls::testing::hasContent(shot));
        click(filter, time);
        EXPECT_EQ(shownContent<browser::FilterPanel>(ToolbarPopover::filter()), nullptr) << "a click on Filter closes it";
    }
    w.useAppearance(false);

    // "Clear All" brings every photo back.
    click(filter, time);
    // The panel was closed and opened again in the loop, so its content is asked for anew before
    // its buttons are searched.
    panel = shownContent<browser::FilterPanel>(ToolbarPopover::filter());
    ASSERT_NE(panel, nullptr);
    controls::FlatButton* clearAll = nullptr;
    for (auto* button : panel->findChildren<controls::FlatButton*>())
        if (button->text() == QStringLiteral("Clear All"))
            clearAll = button;
    ASSERT_NE(clearAll, nullptr);
    click(*clearAll, time);
    ASSERT_TRUE(testing_support::drainUntil([&] { return gridNames(w).size() == 2; }));
    EXPECT_EQ(filter.text(), QStringLiteral("Filter Photos"));
    click(filter, time);
}

/// What the keys reach and pick in one of the grid's tool panels.
struct PanelByKeys {
    const char* name;
    // Pointers to functions, not to widgets, so the table can be written without a window. The
    // button is a member and needs the tools to be called on, as in
    // `(gridTools(w).*panel.button)()`; the popover's function is static and is called directly.
    controls::ToolbarQuietButton& (browser::GridTools::*button)();
    ToolbarPopover& (*popover)();
    const char* firstStop; ///< the title of the stop the panel gives the keys to
    // Zero when the first stop is itself the row to pick, as in the filter panel. In the sort
    // panel three Tabs lead from "Date Taken" to "File Name".
    int tabsToChoice;      ///< Tabs from there to the row to pick
    const char* choice;
    std::vector<std::string> gridAfter; ///< what the grid shows once it is picked
};

/// The title a stop of a panel shows: a box's label or a row's title.
QString stopTitle(const QWidget* stop)
{
    // A null stop gives an empty title, since qobject_cast turns null into null. Callers can
    // therefore pass QApplication::focusWidget() as it is, and a comparison with a real title then
    // fails instead of crashing.
    if (const auto* row = qobject_cast<const controls::TickChoice*>(stop))
        return row->title();
    if (const auto* button = qobject_cast<const QAbstractButton*>(stop))
        return button->text();
    return {};
}

/// A key as the user types it, to whatever holds the keys, and the motion it starts run out.
void typeKey(int key, VirtualTime& time)
{
    // The holder is asked for again at each key, because the key before may have moved it. If
    // nothing has the keys, the ASSERT ends only this helper and the test carries on to its next
    // check.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "something holds the keys";
    QTest::keyClick(focus, Qt::Key(key));
    platform::mainQueue().drain();
    time.advance(0.3);
    QCoreApplication::processEvents();
}

TEST(GridToolPanels, TheKeysOpenSortAndFilterPickInThemAndComeBackToTheButton)
{
    VirtualTime time;
    app_testing::ShellWindow w({"canon_eos_450d.jpg", "pentax_ist_d.jpg", "sony_dsc_h9.jpg"});
    library::LibraryStore& library = w.shell().library();
    // By size the photos stand as pentax, sony, canon; by name as canon, pentax, sony. Starting
    // from the size order makes picking "File Name" show in the grid.
    library.setSortOrder({core::SortKey::size, true});
    ASSERT_TRUE(testing_support::drainUntil([&] { return library.filterState().value().cameras.size() == 3; }));
    ASSERT_TRUE(w.waitForGridPictures());
    ASSERT_EQ(gridNames(w), (std::vector<std::string>{"pentax_ist_d", "sony_dsc_h9", "canon_eos_450d"}))
        << "smallest file first";

    const std::vector<std::string> byName{"canon_eos_450d", "pentax_ist_d", "sony_dsc_h9"};
    const PanelByKeys panels[] = {
        {"sort", &browser::GridTools::sortButton, &ToolbarPopover::shared, "Date Taken", 3, "File Name", byName},
        {"filter", &browser::GridTools::filterButton, &ToolbarPopover::filter, "Canon EOS 450D", 0, "Canon EOS 450D",
         {"canon_eos_450d"}},
    };
    // Sort comes before filter for a reason: the filter pass leaves one box ticked and the keys on
    // its button, and the steps after the loop start from there. By then the grid is sorted by
    // name, which is why clearing the filter must give `byName`.
    for (const PanelByKeys& panel : panels) {
        SCOPED_TRACE(panel.name);
        auto& button = (gridTools(w).*panel.button)();
        const auto shown = [&] {
            controls::FlatPopover* popover = panel.popover().popover();
            return popover && popover->isShown() ? popover : nullptr;
        };
        // Space and Return click the button, as a click does; Down opens it, as a menu button's.
        for (const int key : {Qt::Key_Return, Qt::Key_Down, Qt::Key_Space}) {
            SCOPED_TRACE(QKeySequence(key).toString().toStdString());
            w.focusGrid();
            // Tab starts from the grid each time and is pressed at most 8 times. A button that Tab
            // does not reach then fails the check below instead of looping for ever.
            for (int tab = 0; tab < 8 && QApplication::focusWidget() != &button; ++tab)
                typeKey(Qt::Key_Tab, time);
            ASSERT_EQ(QApplication::focusWidget(), &button) << "Tab reaches the button";
            typeKey(key, time);
            ASSERT_NE(shown(), nullptr) << "the key opens the panel";
            QWidget* first = QApplication::focusWidget();
            EXPECT_TRUE(first && shown()->isAncestorOf(first) && controls::showsFocusRing(*first))
                << "the panel takes the keys, ringed";
            // The first stop is a matter of place, not of choice: the photos are sorted by size
            // when the sort panel opens, yet the keys start on "Date Taken".
            EXPECT_EQ(stopTitle(first), QString::fromUtf8(panel.firstStop)) << "onto its first stop";
            // Return and Down stop after opening and closing. Space is last in the list and goes
            // on to pick a row, so the passes before it meet the sort and filter as they were set
            // up.
            if (key != Qt::Key_Space) {
                typeKey(Qt::Key_Escape, time);
                EXPECT_EQ(shown(), nullptr) << "Escape closes it";
                EXPECT_EQ(QApplication::focusWidget(), &button) << "and gives the keys back to the button";
                continue;
            }
            for (int tab = 0; tab < panel.tabsToChoice; ++tab)
                typeKey(Qt::Key_Tab, time);
            ASSERT_EQ(stopTitle(QApplication::focusWidget()), QString::fromUtf8(panel.choice));
            typeKey(Qt::Key_Space, time);
            EXPECT_TRUE(testing_support::drainUntil([&] { return gridNames(w) == panel.gridAfter; }))
                << "Space picks " << panel.choice << " and the grid follows";
            ASSERT_NE(shown(), nullptr) << "the panel stays open";
            // The keys must stay on the row after the pick, even though picking changes what the
            // panel and the grid show.
            EXPECT_EQ(stopTitle(QApplication::focusWidget()), QString::fromUtf8(panel.choice)) << "on the row picked";
            typeKey(Qt::Key_Escape, time);
            EXPECT_EQ(shown(), nullptr) << "Escape closes it";
            EXPECT_EQ(QApplication::focusWidget(), &button) << "and gives the keys back to the button";
            EXPECT_TRUE(controls::showsFocusRing(button));
        }
    }
    // The keys stayed on "Filters Active": Space opens the panel again, and Space there clears
    // the box it ticked.
    auto& filter = gridTools(w).filterButton();
    ASSERT_EQ(QApplication::focusWidget(), &filter);
    EXPECT_EQ(filter.text(), QStringLiteral("Filters Active"));
    typeKey(Qt::Key_Space, time);
    // No Tab is needed between the two: the first Space opens the panel with the keys on "Canon
    // EOS 450D", its first stop, and that is the very box ticked above.
    typeKey(Qt::Key_Space, time);
    EXPECT_TRUE(testing_support::drainUntil([&] { return gridNames(w) == byName; })) << "every photo is back";
    typeKey(Qt::Key_Escape, time);
    EXPECT_EQ(filter.text(), QStringLiteral("Filter Photos"));
}

// In the sort and the filter panel Up and Down walk the stops Tab walks, in the same order,
// ringed, and stop at either end instead of going round; Return on a row reached by Down picks
// it as a click does.
TEST(GridToolPanels, UpAndDownWalkAPanelsRowsAsTabDoesWithoutGoingRound)
{
    VirtualTime time;
    app_testing::ShellWindow w;
    library::LibraryStore& library = w.shell().library();
    // Sorting by size at the start makes the last part of the test tell something: only the Return
    // on "File Name" changes the key to the name.
    library.setSortOrder({core::SortKey::size, true});
    ASSERT_TRUE(testing_support::drainUntil([&] { return !library.filterState().value().cameras.empty(); }));
    ASSERT_TRUE(w.waitForGridPictures());
    struct Panel {
        const char* name;
        controls::ToolbarQuietButton& (browser::GridTools::*button)();
        ToolbarPopover& (*popover)();
    };
    const Panel panels[] = {
        {"sort", &browser::GridTools::sortButton, &ToolbarPopover::shared},
        {"filter", &browser::GridTools::filterButton, &ToolbarPopover::filter},
    };
    // Gives back whether the button was reached, so that the callers' ASSERT stops the test
    // itself; an ASSERT in a helper would only leave the helper.
    const auto tabTo = [&](QWidget& button) {
        w.focusGrid();
        for (int tab = 0; tab < 8 && QApplication::focusWidget() != &button; ++tab)
            typeKey(Qt::Key_Tab, time);
        return QApplication::focusWidget() == &button;
    };
    for (const Panel& panel : panels) {
        SCOPED_TRACE(panel.name);
        auto& button = (gridTools(w).*panel.button)();
        ASSERT_TRUE(tabTo(button));
        typeKey(Qt::Key_Space, time);
        controls::FlatPopover* popover = panel.popover().popover();
        ASSERT_TRUE(popover && popover->isShown());
        QWidget* first = QApplication::focusWidget();
        ASSERT_TRUE(first && popover->isAncestorOf(first));

        // Notes each stop until Tab comes back to the first. With stops A, B and C, three Tabs
        // reach B, C and A, the list is A, B, C and the keys are on A again, where the walk below
        // has to begin. The limit of 30 ends a walk that does not come round.
        std::vector<QWidget*> byTab{first};
        for (int tab = 0; tab < 30; ++tab) {
            typeKey(Qt::Key_Tab, time);
            if (QApplication::focusWidget() == first)
                break;
            byTab.push_back(QApplication::focusWidget());
        }
        ASSERT_EQ(QApplication::focusWidget(), first) << "Tab goes round the panel";
        ASSERT_GT(byTab.size(), 2u);

        // Presses the key as often as there are stops, one more than it takes to reach the far
        // end. From A, three Downs give B, C and C; the repeat is not noted and the list is A, B,
        // C. Going round would add A at the end and fail the comparison.
        const auto walk = [&](Qt::Key key) {
            std::vector<QWidget*> stops{QApplication::focusWidget()};
            for (std::size_t step = 0; step < byTab.size(); ++step) {
                typeKey(key, time);
                QWidget* focus = QApplication::focusWidget();
                EXPECT_TRUE(focus && controls::showsFocusRing(*focus)) << stopTitle(focus).toStdString();
                if (focus != stops.back())
                    stops.push_back(focus);
            }
            return stops;
        };
        EXPECT_EQ(walk(Qt::Key_Down), byTab) << "Down walks Tab's stops and stays at the last";
        // Depends on the walk before it: Down has left the keys on the last stop, and Up starts
        // from there. With A, B and C it gives C, B, A, the Tab order reversed.
        EXPECT_EQ(walk(Qt::Key_Up), std::vector<QWidget*>(byTab.rbegin(), byTab.rend()))
            << "Up walks them back and stays at the first";
        EXPECT_TRUE(popover->isShown());
        typeKey(Qt::Key_Escape, time);
        EXPECT_EQ(QApplication::focusWidget(), &button);
    }

    // Return on "File Name", reached by Down, sorts by name as a click on it does.
    ASSERT_TRUE(tabTo(gridTools(w).sortButton()));
    // This first Down is pressed on the button and opens the panel; those in the loop move from
    // row to row. Eight steps at most, so a missing row ends in the failed check and not in an
    // endless loop.
    typeKey(Qt::Key_Down, time);
    for (int row = 0; row < 8 && stopTitle(QApplication::focusWidget()) != QStringLiteral("File Name"); ++row)
        typeKey(Qt::Key_Down, time);
    ASSERT_EQ(stopTitle(QApplication::focusWidget()), QStringLiteral("File Name"));
    typeKey(Qt::Key_Return, time);
    EXPECT_EQ(library.sortOrder().key, core::SortKey::name);
    EXPECT_TRUE(library.sortOrder().ascending) << "the direction stays";
    typeKey(Qt::Key_Escape, time);
}

TEST(GridToolPanels, ALensNameTooLongForThePanelEndsInAnEllipsisInsideIt)
{
    const std::string lens = "smc PENTAX-DA* 16-50mm F2.8 ED AL [IF] SDM, with the maker's longest description";
    VirtualTime time;
    app_testing::ShellWindow w({"pentax_ist_d.jpg"}, [&](const std::filesystem::path& folder) {
        auto image = Exiv2::ImageFactory::open((folder / "pentax_ist_d.jpg").string());
        image->readMetadata();
        // This is a copy of the image's data, so the new lens has to be set back on the image, and
        // only writeMetadata puts it in the file. The read before it fills in the existing tags,
        // which are kept along with the added one.
        Exiv2::ExifData exif = image->exifData();
        exif["Exif.Photo.LensModel"] = lens;
        image->setExifData(exif);
        image->writeMetadata();
    });
    library::LibraryStore& library = w.shell().library();
    ASSERT_TRUE(testing_support::drainUntil([&] { return library.filterState().value().lenses.size() == 1; }));
    auto& filter = gridTools(w).filterButton();
    click(filter, time);
    auto* panel = shownContent<browser::FilterPanel>(ToolbarPopover::filter());
    ASSERT_NE(panel, nullptr);
    controls::NeutralCheckbox* row = nullptr;
    // The box is found by its whole name although it shows less: text() keeps the full lens name,
    // and shownLabel() is the shortened one checked below.
    for (auto* box : panel->findChildren<controls::NeutralCheckbox*>())
        if (box->text() == QString::fromStdString(lens))
            row = box;
    ASSERT_NE(row, nullptr);
    // The row may sit deeper than directly in the panel, so its place is mapped to the panel
    // before the right edges are compared.
    const QRect inPanel(row->mapTo(panel, QPoint(0, 0)), row->size());
    EXPECT_LE(inPanel.right(), panel->width()) << "the row keeps inside the panel";
    const QString shown = row->shownLabel();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // chopped(1) takes off the ellipsis, a single character. What is left must be the beginning of
    // the name: "smc PENTAX…" would leave "smc PENTAX" and pass, while a name shortened in the
    // middle would not.
    EXPECT_TRUE(QString::fromStdString(lens).startsWith(shown.chopped(1))) << "cut at the end, whole letters";
    EXPECT_EQ(row->toolTip(), QString::fromStdString(lens)) << "the whole name is one hover away";
    for (const bool dark : {false, true}) {
        w.useAppearance(dark);
        time.advance(0.5);
        controls::testing::saveScreenshot(w.shell().window(), dark ? QStringLiteral("app-filter-long-lens-dark")
                                                                   : QStringLiteral("app-filter-long-lens-light"));
    }
    click(filter, time);
}

TEST(GridToolPanels, ALensKnownOnlyByANumberTheTableMisnamesShowsItsRecordedRange)
{
    // crw_a records lens number 251, which exiv2's table gives to a 70-200 mm lens, beside the
    // 16-35 mm range it was shot with at 31 mm: the Lens filter and the information panel say
    // what the file says, never the table's name.
    const std::string raw = "canon_eos_d30_crw_a.crw";
    // The dash is an en dash, U+2013. The box and the information panel are compared with this
    // text exactly, so a plain hyphen would not match.
    const QString range = QStringLiteral("16\u201335 mm");
    VirtualTime time;
    app_testing::ShellWindow w({"canon_eos_450d.jpg"}, [&](const std::filesystem::path& folder) {
        std::filesystem::copy_file(testing_support::kTestData / "raw" / raw, folder / raw);
    });
    library::LibraryStore& library = w.shell().library();
    // Two lenses are expected, one from the JPEG and one from the raw file copied in beside it.
    ASSERT_TRUE(testing_support::drainUntil([&] { return library.filterState().value().lenses.size() == 2; }));
    ASSERT_TRUE(w.waitForGridPictures());
    auto& filter = gridTools(w).filterButton();
    click(filter, time);
    auto* panel = shownContent<browser::FilterPanel>(ToolbarPopover::filter());
    ASSERT_NE(panel, nullptr);
    QStringList lenses;
    controls::NeutralCheckbox* rangeRow = nullptr;
    for (auto* box : panel->findChildren<controls::NeutralCheckbox*>()) {
        // Takes the text of every box in the panel, cameras included, so the failure messages can
        // show what was there. The name looked for and the one ruled out are both compared whole,
        // which keeps these two similar 70-200 mm names apart.
        lenses << box->text();
        if (box->text() == range)
            rangeRow = box;
    }
    EXPECT_TRUE(lenses.contains(QStringLiteral("EF70-200mm f/2.8L IS USM"))) << lenses.join(", ").toStdString();
    EXPECT_FALSE(lenses.contains(QStringLiteral("Canon EF 70-200mm f/2.8L IS II USM"))) << "the table's name for 251";
    ASSERT_NE(rangeRow, nullptr) << lenses.join(", ").toStdString();
    click(*rangeRow, time);
    ASSERT_TRUE(testing_support::drainUntil([&] { return gridNames(w).size() == 1; }));
    EXPECT_EQ(gridNames(w).front(), "canon_eos_d30_crw_a");
    for (const bool dark : {false, true}) {
        w.useAppearance(dark);
        time.advance(0.5);
        controls::testing::saveScreenshot(w.shell().window(), dark ? QStringLiteral("app-filter-lens-range-dark")
                                                                   : QStringLiteral("app-filter-lens-range-light"));
    }
    w.useAppearance(false);
    click(filter, time);

    // Closing the panel does not lift the filter. The raw file is the one photo still visible, so
    // front() is the photo whose lens is in question.
    library.requestInfo(library.visible().front());
    ASSERT_TRUE(testing_support::drainUntil([&] { return w.gridView().infoPopover() != nullptr; }));
    auto* view = qobject_cast<editor_views::PhotoInfoView*>(w.gridView().infoPopover()->content());
    ASSERT_NE(view, nullptr);
    // The popover appears before its information does, so each is waited for in turn; the lens row
    // is looked for only when the view has its values.
    ASSERT_TRUE(testing_support::drainUntil([&] { return view->info().has_value(); }));
    time.advance(0.5);
    QCoreApplication::processEvents();
    // The row and its value label are found by their object names, "Lens" and "value". The label
    // is searched for inside the lens row, so another row's value cannot be taken for it.
    auto* lensRow = view->findChild<QWidget*>(QStringLiteral("Lens"));
    ASSERT_NE(lensRow, nullptr);
    auto* value = lensRow->findChild<QLabel*>(QStringLiteral("value"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text(), range);
    EXPECT_TRUE(value->isVisible());
    ASSERT_TRUE(w.waitForGridPictures());
    controls::testing::saveScreenshot(w.shell().window(), QStringLiteral("app-grid-info-lens-range"));
}

} // namespace
