/*
 * Exercises the photo grid offscreen or in real windows: it drives a store, a screen and its grid,
 * then checks state and saves screenshots. The painting tests draw from PhotoWall, while the
 * screen tests build a store from a harness, put a GridScreen on it and fill it with folders of
 * photos. Loading and info requests finish through the event loop, so those tests wait for them
 * before looking at the grid. Fades and the hold after editing are stepped with virtual time
 * instead. Changes are checked in both directions, from store to grid and from grid to store.
 */
#include "FakeThumbnails.h"
#include "FakeEditor.h"
#include "StoreHarness.h"
#include "browser/GridScreen.h"
#include "browser/PhotoCellPainting.h"
#include "browser/PhotoLayout.h"
#include "browser/PhotoGridView.h"
#include "browser/ThumbnailSizeTool.h"
#include "controls/AppearanceStyle.h"
#include "controls/FlatPopover.h"
#include "controls/ReduceMotion.h"
#include "library/LibrarySlice.h"
#include "library/keys/LibraryKeyMonitor.h"
#include "controls/WidgetHarness.h"
#include "controls/QuietSlider.h"

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

namespace browser {
namespace {

using browser_testing::FakeThumbnails;
namespace fs = std::filesystem;

using controls::testing::hasContent;
using controls::testing::saveScreenshot;

/// The test photos as a grid would show them: thumbnails read from the files, some edited, one
/// flagged RAW, two favourites, grouped under two edit days.
struct PhotoWall {
    // Photos are picked by index for each badge, so the indexes must mean the same files on every
    // run. The path is relative, so the tests have to run from a directory where it resolves; the
    // directory iterator throws if it does not.
    PhotoWall()
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator("../shared/testdata/jpeg"))
            if (entry.path().extension() == ".jpg")
                files.push_back(entry.path());
        // Directory iteration has no specified order, and the badges, groups and selections below
        // go by index.
        std::sort(files.begin(), files.end());
        // Taking the minimum keeps resize from growing the list with empty paths when there are
        // fewer than nine files.
        files.resize(std::min<std::size_t>(files.size(), 9));
        for (std::size_t i = 0; i < files.size(); ++i) {
            core::Photo photo;
            photo.url = fs::absolute(files[i]);
            photo.name = files[i].stem().string();
            // The second photo is the RAW one, and so also the one for which the caption function
            // below returns nothing.
            photo.isRaw = i == 1;
            QImageReader reader(QString::fromStdString(files[i].string()));
            reader.setAutoTransform(true);
            const QSize size = reader.size();
            // Fits the picture in a 320 square without distorting it: 4000 × 3000 becomes 320 ×
            // 240. The size read and the size set both refer to the picture before auto-transform
            // turns it, so the proportions hold for rotated photos too.
            reader.setScaledSize(size.scaled(320, 320, Qt::KeepAspectRatio));
            images[photo.url] = reader.read();
            // Default adjustments suffice, because the strip test reads "edited" from the presence
            // of the key. With nine photos these are 0, 3 and 6, so photo 6 is both edited and a
            // favourite.
            if (i % 3 == 0)
                records.edits[photo.url] = core::Adjustments{};
            if (i == 2 || i == 6)
                records.favorites.insert(photo.url);
            records.photos.push_back(photo);
        }
        // The second group is given at 5, so a wall needs at least six photos for both headers to
        // have some.
        records.groups = {{0, QStringLiteral("Today · 14 December 2026")},
                          {5, QStringLiteral("Yesterday · 13 December 2026")}};
        // Wrapping the string in std::optional gives both branches of the conditional a common
        // type; a bare QString and std::nullopt have none.
        records.caption = [](const core::Photo& photo) -> std::optional<QString> {
            return photo.isRaw ? std::nullopt : std::optional(QStringLiteral("Edited 14 Dec 2026, 10:42"));
        };
    }
    GridRecords records;
    // Keyed by the same absolute path as photo.url, so lookups must use that and not the relative
    // path the file was found under.
    std::map<fs::path, QImage> images;
};

/// The selection with the keys in the grid and elsewhere, and the current photo the grid rings
/// when it holds the keys with nothing selected.
TEST(GridScreenshot, TheTestPhotosWithBadgesADayHeaderAndASelection)
{
    for (const auto appearance : {controls::Appearance::light, controls::Appearance::dark}) {
        PhotoWall wall;
        // Six photos cover the group that starts at 5 as well as the photos selected by index
        // below.
        ASSERT_GE(wall.records.photos.size(), 6u);
        PhotoGridView view(std::make_unique<FakeThumbnails>(std::make_shared<FakeThumbnails::Log>(), wall.images));
        controls::testing::showInAppearance(view, appearance);
        view.setContent(wall.records.content());
        view.resize(1000, 760);
        view.setSelectedPhotos({wall.records.photos[1].url, wall.records.photos[2].url});
        view.show();
        view.activateWindow();
        // A widget holds the keyboard focus only in an active window, so setFocus below would not
        // count before this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        view.setFocus();
        const std::string name = appearance == controls::Appearance::dark ? "browser-grid-dark" : "browser-grid-light";
        const QImage shot = saveScreenshot(view, QString::fromStdString(name));
        EXPECT_TRUE(hasContent(shot));
        EXPECT_EQ(shot.width(), 1000);
        // Only the focus changes between the two shots, so a difference in the pictures comes from
        // the selection's look without the keys.
        view.clearFocus();
        const QImage muted = saveScreenshot(view, QString::fromStdString(name + "-keys-elsewhere"));
        EXPECT_NE(muted, shot) << "the selection mutes without the keys";
        view.setFocus();
        // Emptying the selection must not lose the current photo: it stays at 1, the first of the
        // two that were selected.
        view.setSelectedPhotos({});
        EXPECT_EQ(view.currentItem(), 1u) << "the photo the keys last acted from";
        view.viewport()->repaint(); // the deselection fades from here
        // Declared inside the loop, so it ends with this pass, before the next one opens a window
        // and waits for it to become active.
        controls::testing::VirtualTime time;
        time.advance(0.5);
        EXPECT_TRUE(hasContent(saveScreenshot(view, QString::fromStdString(name + "-current"))));
    }
}

// Paints the cells straight into an image, with no view: PhotoLayout gives each frame and
// paintPhotoCell draws into it.
TEST(GridScreenshot, StripCellsPaintedWithTheGridsCellPainting)
{
    PhotoWall wall;
    PhotoLayout strip(CellStyle::strip);
    // The layout has the same size as the image below, so its frames serve unchanged as image
    // coordinates.
    strip.layout({900, 96}, wall.records.photos.size());
    // Never shown; it only carries the dark palette, for the background fill and for
    // paintPhotoCell.
    QWidget appearance;
    appearance.setPalette(controls::paletteFor(controls::Appearance::dark));
    QImage shot(900, 96, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is filled before anything is blended over it.
    shot.fill(appearance.palette().color(QPalette::Window));
    QPainter painter(&shot);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < wall.records.photos.size(); ++i) {
        const core::Photo& photo = wall.records.photos[i];
        CellLook look;
        look.style = CellStyle::strip;
        look.image = wall.images[photo.url];
        look.isEdited = wall.records.edits.contains(photo.url);
        look.heart = wall.records.favorites.contains(photo.url) ? 1 : 0;
        look.selected = i == 2;
        // Follows selected as a number, at 0 or 1 with nothing between. Photo 2 is also a
        // favourite, so one cell shows the heart and the selection together.
        look.selection = look.selected ? 1 : 0;
        paintPhotoCell(painter, strip.frameForItem(i), look, appearance);
    }
    // Finishes the painting before the image is saved and examined, which the painter's destructor
    // would do only at the end of the test.
    painter.end();
    // QStringLiteral works at compile time, so the macro has to expand to a string literal.
    const QString folder = QStringLiteral(VELLOMARINE_ARTIFACTS_DIR);
    shot.save(folder + QStringLiteral("/browser-strip-cells.png"));
    EXPECT_TRUE(hasContent(shot));
}

TEST(GridScreen, EmptyStatesSayWhyAndOfferTheWayOut)
{
    library_testing::StoreHarness harness;
    auto store = harness.makeStore();
    // The screen takes the store by reference, so the store is declared first and destroyed after
    // it.
    GridScreen screen(*store, std::make_unique<FakeThumbnails>());
    screen.resize(900, 600);
    EXPECT_EQ(screen.shownKind(), EmptyState::Kind::noFolders);
    EXPECT_TRUE(hasContent(saveScreenshot(screen, "browser-no-folders")));

    store->addFolder(harness.makePhotoFolder("Trip", 3));
    ASSERT_TRUE(library_testing::StoreHarness::waitForLoads(*store));
    EXPECT_EQ(screen.shownKind(), EmptyState::Kind::grid);
    EXPECT_EQ(screen.grid().photos().size(), 3u);

    // The spaces around the word test trimming: the message below must quote “zebra” without them.
    store->setSearchText(QStringLiteral("  zebra  "));
    EXPECT_EQ(screen.shownKind(), EmptyState::Kind::noResults);
    EXPECT_EQ(screen.shownMessage(), QStringLiteral("No photos match “zebra”"));
    EXPECT_TRUE(hasContent(saveScreenshot(screen, "browser-no-results")));
    store->setSearchText({});
    EXPECT_EQ(screen.shownKind(), EmptyState::Kind::grid);
}

TEST(GridScreen, TheGridFollowsTheStoreAndReportsBackToIt)
{
    library_testing::StoreHarness harness;
    auto store = harness.makeStore();
    GridScreen screen(*store, std::make_unique<FakeThumbnails>());
    screen.resize(1000, 700);
    screen.show();
    store->addFolder(harness.makePhotoFolder("Trip", 6));
    ASSERT_TRUE(library_testing::StoreHarness::waitForLoads(*store));
    PhotoGridView& grid = screen.grid();
    ASSERT_EQ(grid.photos().size(), 6u);

    // The click goes to the viewport because viewportFrame answers in its coordinates. This checks
    // the way from grid to store; the select call after it checks the way back.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.viewportFrame(4).center().toPoint());
    EXPECT_EQ(store->selection(), library::PathSet{grid.photos()[4].url});
    store->select({grid.photos()[1].url});
    EXPECT_EQ(grid.selectedItems(), std::set<std::size_t>{1});

    // In a window 1000 wide, three cells of 300 take 900, while a fourth would need 1200.
    store->setThumbSize(300);
    EXPECT_EQ(grid.layout().columns(), 3);
}

TEST(GridScreen, AnInfoRequestShowsThePopoverBesideThePhotoOnce)
{
    controls::testing::VirtualTime time; // the popover fades in on frames of virtual time
    library_testing::StoreHarness harness;
    auto store = harness.makeStore();
    // Thirty copies of the test photos, each with its thumbnail at hand, so that the screenshot
    // shows pictures beside the popover rather than empty cells.
    PhotoWall wall;
    ASSERT_FALSE(wall.records.photos.empty());
    const fs::path trip = harness.temp / "Trip";
    fs::create_directories(trip);
    std::map<fs::path, QImage> thumbnails;
    for (std::size_t i = 0; i < 30; ++i) {
        // Wraps round the samples: with nine of them, copy 9 uses photo 0 again and copy 29 uses
        // photo 2.
        const core::Photo& sample = wall.records.photos[i % wall.records.photos.size()];
        char name[32];
        // Zero padding makes the order by name match the order by number, and "IMG_0029.jpg" with
        // its terminator fits well within the buffer.
        std::snprintf(name, sizeof name, "IMG_%04zu.jpg", i);
        fs::copy_file(sample.url, trip / name);
        thumbnails[trip / name] = wall.images.at(sample.url);
    }
    GridScreen screen(*store, std::make_unique<FakeThumbnails>(std::make_shared<FakeThumbnails::Log>(), thumbnails));
    std::vector<std::string> built;
    screen.setInfoContent([&](const core::Photo& photo, const std::optional<core::Adjustments>&) {
        // Logs each build, so the test can tell both which photo was asked for and how often.
        built.push_back(photo.url.filename().string());
        auto* content = new QLabel(QString::fromStdString(photo.url.filename().string()));
        content->setMinimumSize(200, 120);
        content->setAlignment(Qt::AlignCenter);
        return content;
    });
    screen.resize(1000, 500);
    screen.show();
    store->addFolder(trip);
    ASSERT_TRUE(library_testing::StoreHarness::waitForLoads(*store));
    PhotoGridView& grid = screen.grid();
    const std::size_t last = grid.photos().size() - 1;
    // The last photo has to start below the visible area, or the checks after the request would
    // not prove any scrolling.
    ASSERT_GE(grid.viewportFrame(last).top(), grid.viewport()->height()); // out of view

    store->requestInfo(grid.photos()[last]);
    // The request counts as served once the store no longer holds it, which happens while the
    // event loop runs.
    ASSERT_TRUE(library_testing::drainUntil([&] { return !store->infoRequest(); }));
    ASSERT_TRUE(grid.infoPopover());
    EXPECT_EQ(built, std::vector<std::string>{grid.photos()[last].url.filename().string()});
    // Read after the request, since scrolling moves the frame within the viewport.
    const QRectF cell = grid.viewportFrame(last);
    EXPECT_GE(cell.top(), 0); // scrolled into view
    EXPECT_LE(cell.bottom(), grid.viewport()->height());
    const QRectF panel = *grid.infoPopover()->frameForContent();
    const QPointF cellInWindow = grid.viewport()->mapTo(grid.window(), cell.topRight());
    // The panel starts at or past the cell's right edge, or, where that leaves no room, no further
    // left than 8 from the window's right edge. A panel 200 wide in this window of 1000 gives a
    // limit of 792.
    EXPECT_GE(panel.left(), std::min(cellInWindow.x(), screen.width() - panel.width() - 8.0)); // beside it
    // Pictures need both the event loop and animation frames to appear, so each poll also moves
    // virtual time on a little.
    ASSERT_TRUE(library_testing::drainUntil([&] {
        time.advance(0.02);
        return grid.visibleCellsHavePictures();
    }));
    time.advance(0.5);
    saveScreenshot(screen, QStringLiteral("browser-info-popover"));

    // A photo no longer listed builds nothing, and the request is still served.
    core::Photo gone = grid.photos()[0];
    // A copy of a listed photo with only its path changed, so the path alone makes it unlisted.
    gone.url = "/nowhere/gone.jpg";
    store->requestInfo(gone);
    ASSERT_TRUE(library_testing::drainUntil([&] { return !store->infoRequest(); }));
    EXPECT_EQ(built.size(), 1u);
}

TEST(GridScreen, UnderTheEditorTheGridLaysOutNoResizeAndCatchesUpAfterItCloses)
{
    controls::testing::VirtualTime time;
    library_testing::StoreHarness harness;
    auto store = harness.makeStore();
    store->setEditorFactory([](library::LibraryStore&) { return std::make_unique<library_testing::FakeEditor>(); });
    GridScreen screen(*store, std::make_unique<FakeThumbnails>());
    screen.resize(1000, 700);
    screen.show();
    store->addFolder(harness.makePhotoFolder("Trip", 6));
    ASSERT_TRUE(library_testing::StoreHarness::waitForLoads(*store));
    PhotoGridView& grid = screen.grid();
    // The baseline for the checks below: four columns at a width of 1000, against two at 700.
    ASSERT_EQ(grid.layout().columns(), 4);
    screen.setInfoContent([](const core::Photo&, const std::optional<core::Adjustments>&) {
        auto* content = new QLabel(QStringLiteral("Info"));
        content->setMinimumSize(120, 80);
        return content;
    });
    store->requestInfo(grid.photos()[1]);
    ASSERT_TRUE(library_testing::drainUntil([&] { return !store->infoRequest(); }));
    ASSERT_TRUE(grid.infoPopover());

    store->openInEditor(grid.photos()[0]);
    ASSERT_TRUE(grid.isFrozen());
    EXPECT_FALSE(grid.infoPopover()); // the editor closes it
    screen.resize(700, 700); // the window shrinks while the editor covers the grid
    EXPECT_EQ(grid.layout().columns(), 4);

    store->setEditing(false);
    // Together with the next step this brackets the hold: the grid is still held at 0.5 seconds
    // and released by 0.7, when it lays out for the new width.
    time.advance(0.5);
    EXPECT_EQ(grid.layout().columns(), 4); // still held while the editor's closing runs
    time.advance(0.2);
    EXPECT_FALSE(grid.isFrozen());
    EXPECT_EQ(grid.layout().columns(), 2);

    // Going back to the editor before the thaw voids it.
    store->openInEditor(grid.photos()[0]);
    store->setEditing(false);
    store->openInEditor(grid.photos()[0]);
    // Longer than the 0.7 seconds by which the first thaw was done, so a thaw left pending from
    // the close would show here.
    time.advance(1.0);
    EXPECT_TRUE(grid.isFrozen());
}

TEST(GridScreen, AnotherSortKeyCrossFadesTheGridAndOtherChangesDoNot)
{
    controls::testing::VirtualTime time;
    library_testing::StoreHarness harness;
    auto store = harness.makeStore();
    // Fixed before the screen exists, so that sorting by name later is a real change of key.
    store->setSortOrder({core::SortKey::dateTaken, false});
    GridScreen screen(*store, std::make_unique<FakeThumbnails>());
    screen.resize(1000, 700);
    screen.show();
    store->addFolder(harness.makePhotoFolder("Trip", 6));
    ASSERT_TRUE(library_testing::StoreHarness::waitForLoads(*store));
    PhotoGridView& grid = screen.grid();
    time.advance(1.0);
    ASSERT_FALSE(grid.isCrossFading());

    store->setSortOrder({core::SortKey::name, true});
    ASSERT_TRUE(library_testing::drainUntil([&] { return grid.isCrossFading(); }));
    time.advance(0.3);
    EXPECT_FALSE(grid.isCrossFading());

    store->setSearchText(QStringLiteral("IMG_0003")); // a new list, captions meaning the same
    // Waits until the grid has taken the shorter list; checked earlier, the absence of a fade
    // would prove nothing.
    ASSERT_TRUE(library_testing::drainUntil([&] { return grid.photos().size() < 6; }));
    EXPECT_FALSE(grid.isCrossFading());

    controls::setReduceMotionSetting(true);
    store->setSortOrder({core::SortKey::size, true});
    // No fade is expected here, so the wait goes by the sort key in the store's tools state
    // instead.
    ASSERT_TRUE(library_testing::drainUntil([&] { return store->gridToolsState().value().sortOrder.key == core::SortKey::size; }));
    EXPECT_FALSE(grid.isCrossFading());
    controls::setReduceMotionSetting(false);
}

TEST(GridScreen, TheLibrarysKeysActWhileTheGridHasTheFocus)
{
    library_testing::StoreHarness harness;
    auto store = harness.makeStore();
    GridScreen screen(*store, std::make_unique<FakeThumbnails>());
    screen.resize(1000, 700);
    screen.show();
    store->addFolder(harness.makePhotoFolder("Trip", 3));
    ASSERT_TRUE(library_testing::StoreHarness::waitForLoads(*store));
    PhotoGridView& grid = screen.grid();
    library::LibraryKeyMonitor monitor(*store, screen);
    // Installed on the application, the filter sees the key press before the grid does.
    qApp->installEventFilter(&monitor);
    int previews = 0;
    QObject::connect(store.get(), &library::LibraryStore::quickPreviewRequested, [&] { ++previews; });

    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    // The click selects a photo and also gives the grid the focus, both in place before the key is
    // sent.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.viewportFrame(1).center().toPoint());
    ASSERT_TRUE(grid.hasFocus());
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, {}, QStringLiteral(" "));
    // sendEvent delivers before it returns and does not take ownership, so the event can live on
    // the stack and the count can be checked without waiting.
    QApplication::sendEvent(&grid, &space);
    qApp->removeEventFilter(&monitor);
    EXPECT_EQ(previews, 1);
}

TEST(ThumbnailSizeTool, TheSliderEndsStoreTheirValues)
{
    library_testing::StoreHarness harness;
    auto store = harness.makeStore();
    ThumbnailSizeTool tool(*store);
    // One value below the range, one above and one inside: 50 is stored as 120, 1000 as 420, and
    // 260 stays as it is. The first entry names std::pair so that the list's type can be deduced.
    for (const auto& [asked, stored] : {std::pair{50.0, 120.0}, {1000.0, 420.0}, {260.0, 260.0}}) {
        tool.slider().setValue(asked);
        EXPECT_EQ(store->thumbSize(), stored);
        // The value must reach the saved settings as well as the store's own state.
        EXPECT_EQ(harness.settings->number("thumbSize"), stored);
    }
}

} // namespace
} // namespace browser
