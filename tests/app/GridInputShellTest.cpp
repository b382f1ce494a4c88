// Selecting with the keyboard in the library grid and with modifier clicks in the editor's strip,
// in the real program window: what the cells show and what the library holds move together, and
// the grid shows whether it holds the keys.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "browser/CellGeometry.h"
#include "browser/GridScreen.h"
#include "browser/PhotoGridView.h"
#include "controls/Palette.h"
#include "controls/WidgetHarness.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/Filmstrip.h"
#include "editor_views/PhotoBar.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QTest>
#include <QToolBar>

#include <climits>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

const std::vector<std::string> kFour = {"pentax_ist_d.jpg", "sony_dsc_h9.jpg", "canon_eos_450d.jpg",
                                        "fujifilm_finepix_f40fd.jpg"};

library::PathSet urlsAt(const library::LibraryStore& store, std::initializer_list<std::size_t> positions)
{
    library::PathSet urls;
    for (const std::size_t p : positions)
        urls.insert(store.visible()[p].url);
    return urls;
}

TEST(GridInputShell, ArrowKeysInTheWindowMoveTheGridsAndTheLibrarysSelection)
{
    app_testing::ShellWindow s(kFour);
    auto& store = s.shell().library();
    auto& grid = s.root().grid().grid();
    ASSERT_TRUE(testing_support::drainUntil([&] { return grid.photos().size() == 4; }));
    s.shell().window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.shell().window()));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.viewportFrame(0).center().toPoint());
    ASSERT_EQ(QApplication::focusWidget(), &grid);
    ASSERT_EQ(store.selection(), urlsAt(store, {0}));

    // Keys arrive at the focus widget through the library's key monitor, as typed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    platform::mainQueue().drain();
    EXPECT_EQ(grid.selectedItems(), (std::set<std::size_t>{1}));
    EXPECT_EQ(store.selection(), urlsAt(store, {1}));
    EXPECT_EQ(store.anchor(), store.visible()[1].url);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid.selectedItems(), (std::set<std::size_t>{1, 2, 3}));
    EXPECT_EQ(store.selection(), urlsAt(store, {1, 2, 3}));

    s.waitForGridPictures();
    controls::testing::saveScreenshot(s.shell().window(), "grid-input-arrow-keys");

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(store.selection(), urlsAt(store, {0}));
}

/// How near the ring of `item`'s cell in `shot` (a picture of the grid's viewport) comes to
/// `colour`: the least sum of channel differences among the pixels across the ring's left side at
/// its middle height. The ring is 2 pt wide or more, so one pixel there is the ring's colour alone;
/// the picture begins 4 pt in, so none is the photo's.
int ringDistance(const QImage& shot, browser::PhotoGridView& grid, std::size_t item, QColor colour)
{
    const QRectF frame = grid.viewportFrame(item);
    const QRectF ring = browser::gridCellGeometry(frame.size(), grid.cellLook(item).aspect, 0, 0)
                            .ring.translated(frame.topLeft());
    const double ratio = shot.devicePixelRatio();
    int best = INT_MAX;
    for (double x = ring.left() - 1; x <= ring.left() + 3; x += 0.5) {
        const QColor seen = shot.pixelColor(int(x * ratio), int(ring.center().y() * ratio));
        best = std::min(best, std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green())
                                  + std::abs(seen.blue() - colour.blue()));
    }
    return best;
}

/// The grid's viewport as it is drawn once its looks have settled (a selection's fade and pop).
QImage settledGrid(browser::PhotoGridView& grid, controls::testing::VirtualTime& time)
{
    platform::mainQueue().drain();
    grid.viewport()->repaint(); // looks changed since the last drawing animate from here
    time.advance(0.6);
    return grid.viewport()->grab().toImage();
}

void typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    platform::mainQueue().drain();
}

constexpr int kSameColour = 40;
constexpr int kOtherColour = 90;

// The keys' holder always shows: the grid draws its selection in the accent colour while it holds
// the keys and in a muted grey while a toolbar control or another window has them, and with
// nothing selected it rings the photo the keys act on in the accent colour, and nothing without
// them. Tab takes the keys to the toolbar and Shift+Tab brings them back: the grid changes both
// ways, in both appearances.
TEST(GridInputShell, TheGridShowsWhetherItHoldsTheKeysWithAndWithoutASelection)
{
    app_testing::ShellWindow s(kFour);
    auto& store = s.shell().library();
    auto& grid = s.gridView();
    QWidget& window = s.shell().window();
    ASSERT_TRUE(testing_support::drainUntil([&] { return grid.photos().size() == 4; }));
    s.focusGrid();
    ASSERT_TRUE(s.waitForGridPictures());
    controls::testing::VirtualTime time;
    QWidget elsewhere; // another window of the desktop
    elsewhere.resize(200, 100);

    struct Row {
        const char* name;
        std::initializer_list<std::size_t> selected;
    };
    const Row rows[] = {{"one photo", {1}}, {"several photos", {0, 2}}, {"none", {}}};
    for (const bool dark : {false, true}) {
        s.useAppearance(dark);
        const QColor accent = controls::accent().resolve(&grid);
        const QColor muted = controls::neutralTint().resolve(&grid);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (dark ? ", dark" : ", light"));
            store.select(urlsAt(store, row.selected), std::nullopt);
            s.focusGrid();
            const QImage in = settledGrid(grid, time);
            ASSERT_EQ(app_testing::drawnSelected(grid), std::set<std::size_t>(row.selected));
            // Where the keys show: the selected photos, or with none the current one.
            std::set<std::size_t> shown(row.selected);
            if (shown.empty()) {
                const auto current = grid.currentItem();
                ASSERT_TRUE(current.has_value());
                EXPECT_TRUE(grid.cellLook(*current).current);
                EXPECT_TRUE(QRectF(grid.viewport()->rect()).contains(grid.viewportFrame(*current)))
                    << "the current photo is in view";
                shown = {*current};
            }
            for (const std::size_t item : shown)
                EXPECT_LE(ringDistance(in, grid, item, accent), kSameColour) << "photo " << item << " in the accent";

            typeKey(Qt::Key_Tab);
            ASSERT_TRUE(window.findChild<QToolBar*>()->isAncestorOf(QApplication::focusWidget()))
                << "Tab takes the keys to the toolbar";
            const QImage out = settledGrid(grid, time);
            EXPECT_TRUE(out != in) << "the grid changes when the keys leave it";
            for (const std::size_t item : shown) {
                if (row.selected.size() > 0) {
                    EXPECT_LE(ringDistance(out, grid, item, muted), kSameColour) << "photo " << item << " muted";
                    EXPECT_GE(ringDistance(out, grid, item, accent), kOtherColour) << "photo " << item;
                } else {
                    EXPECT_GE(ringDistance(out, grid, item, accent), kOtherColour) << "no current photo is ringed";
                }
            }

            typeKey(Qt::Key_Backtab, Qt::ShiftModifier);
            ASSERT_EQ(QApplication::focusWidget(), &grid) << "Shift+Tab brings the keys back";
            const QImage back = settledGrid(grid, time);
            EXPECT_TRUE(back != out) << "the grid changes when the keys come back";
            EXPECT_TRUE(back == in) << "as it was";

            // Another window takes the keys: the grid mutes as for a toolbar control.
            elsewhere.show();
            elsewhere.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
            EXPECT_TRUE(settledGrid(grid, time) == out) << "another window holds the keys";
            elsewhere.hide();
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            ASSERT_EQ(QApplication::focusWidget(), &grid);
            EXPECT_TRUE(settledGrid(grid, time) == in) << "the window's keys are back in the grid";
        }
    }
    s.useAppearance(false);
}

// From the last stop before the grid, Tab with nothing selected: the grid rings its current photo,
// and the keys act on the photo shown: Right selects the one after it, Space the photo itself
// (with a selection, Space is the quick preview's).
TEST(GridInputShell, TabIntoTheGridWithNothingSelectedShowsTheCurrentPhotoTheKeysActOn)
{
    app_testing::ShellWindow s(kFour);
    auto& store = s.shell().library();
    auto& grid = s.gridView();
    ASSERT_TRUE(testing_support::drainUntil([&] { return grid.photos().size() == 4; }));
    s.focusGrid();
    ASSERT_TRUE(s.waitForGridPictures());
    controls::testing::VirtualTime time;
    const QColor accent = controls::accent().resolve(&grid);
    int previews = 0;
    QObject::connect(&store, &library::LibraryStore::quickPreviewRequested, [&] { ++previews; });

    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Space}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        store.select({}, std::nullopt);
        typeKey(Qt::Key_Backtab, Qt::ShiftModifier); // the stop before the grid
        ASSERT_NE(QApplication::focusWidget(), &grid);
        const QImage away = settledGrid(grid, time);
        typeKey(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), &grid);
        const QImage in = settledGrid(grid, time);
        EXPECT_TRUE(in != away) << "the grid shows that it took the keys";
        const auto current = grid.currentItem();
        ASSERT_TRUE(current.has_value());
        ASSERT_LT(*current + 1, grid.photos().size());
        EXPECT_LE(ringDistance(in, grid, *current, accent), kSameColour) << "the current photo is ringed";
        std::size_t ringed = 0;
        for (std::size_t i = 0; i < grid.photos().size(); ++i)
            ringed += grid.cellLook(i).current ? 1 : 0;
        EXPECT_EQ(ringed, 1u);

        typeKey(key);
        const std::size_t expected = key == Qt::Key_Right ? *current + 1 : *current;
        EXPECT_EQ(app_testing::drawnSelected(grid), (std::set<std::size_t>{expected}));
        EXPECT_EQ(store.selection(), urlsAt(store, {expected}));
        EXPECT_EQ(previews, 0) << "Space on the current photo selects it, no more";
        const QImage selected = settledGrid(grid, time);
        EXPECT_LE(ringDistance(selected, grid, expected, accent), kSameColour);
    }
}

TEST(GridInputShell, ACtrlClickInTheStripExtendsTheSelectionAndKeepsTheOpenPhoto)
{
    app_testing::ShellWindow s(kFour);
    auto& store = s.shell().library();
    s.openInEditor(0);
    auto* screen = s.root().editorScreen();
    ASSERT_NE(screen, nullptr);
    editor_views::Filmstrip* strip = screen->photoBar().strip();
    ASSERT_NE(strip, nullptr);
    // The strip never takes the keys (the editor's arrows step its photos), so it needs no look
    // for holding them: its rings mark the open and the selected photos.
    EXPECT_EQ(strip->focusPolicy(), Qt::NoFocus);
    const core::Photo open = store.visible()[0];

    QTest::mouseClick(strip, Qt::LeftButton, Qt::ControlModifier, strip->itemFrame(2).center().toPoint());
    EXPECT_EQ(store.selection(), urlsAt(store, {0, 2}));
    QTest::mouseClick(strip, Qt::LeftButton, Qt::ShiftModifier, strip->itemFrame(3).center().toPoint());
    EXPECT_EQ(store.selection(), urlsAt(store, {2, 3})) << "the range runs from the Ctrl-clicked photo";
    platform::mainQueue().drain();
    ASSERT_NE(store.editor(), nullptr);
    ASSERT_TRUE(store.editor()->shownPhoto());
    EXPECT_EQ(store.editor()->shownPhoto()->url, open.url) << "the editor keeps its photo";
    EXPECT_EQ(s.shownPlace(), screen);
    testing_support::drainUntil([&] { return strip->hasPicturesInView(); });
    controls::testing::saveScreenshot(s.shell().window(), "grid-input-strip-ctrl-click");
}

} // namespace
