// A grid cell keeps the picture it shows. The thumbnail loader's memory tier may drop its entries
// at any time (memory pressure empties it); a click, a repaint, a resize or hiding and showing the
// window must still leave every picture on screen, not the grey placeholder.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "browser/GridScreen.h"
#include "browser/PhotoGridView.h"
#include "controls/WidgetHarness.h"
#include "library/LibraryStore.h"
#include "pipeline/admission/RenderWork.h"
#include "pipeline/thumbnails/ThumbnailLoader.h"
#include "platform/MainQueue.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Real photos whose pictures have texture where the test looks (the nearly black one is left out).
const std::vector<std::string> kTexturedSamples = {
    "apple_iphone6plus_gps.jpg", "canon_eos_450d.jpg",     "canon_sx60hs_rot90.jpg",
    "fujifilm_finepix_f40fd.jpg", "google_pixel_gps.jpg",  "htc_g1_tahoe_gps.jpg",
    "nokia_8_3_5g_gps.jpg",      "olympus_fe230_gps.jpg", "samsung_galaxy_s7edge_gps.jpg",
    "sony_dsc_h9.jpg"};

// A placeholder is one flat wash; a picture is not. The patch sits just above the picture's bottom
// edge, which rests 44 pt above the cell's bottom whatever the photo's shape.
bool showsPicture(const QImage& viewport, const QRectF& frame)
{
    const QPoint centre(int(frame.center().x()), int(frame.bottom() - 44 - 12));
    const QRgb first = viewport.pixel(centre);
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx)
            if (viewport.pixel(centre + QPoint(dx, dy)) != first)
                return true;
    return false;
}

// The visible cells whose picture patch lies inside the viewport, each with whether it shows a
// picture now, both in the grid's own account and on screen.
struct CellsOnScreen {
    std::vector<std::size_t> items;
    std::vector<std::size_t> placeholders;
};

CellsOnScreen cellsOnScreen(browser::PhotoGridView& grid)
{
    CellsOnScreen cells;
    const QImage shot = grid.viewport()->grab().toImage();
    const auto [lo, hi] = grid.visibleRange();
    for (std::size_t item = lo; item < hi; ++item) {
        const QRectF frame = grid.viewportFrame(item);
        if (frame.bottom() - 44 - 18 > shot.height() || frame.top() < 0)
            continue;
        cells.items.push_back(item);
        if (!grid.cellLook(item).image || !showsPicture(shot, frame))
            cells.placeholders.push_back(item);
    }
    return cells;
}

// Empties the shared loader's memory tier as memory pressure does, then lets the pressure end.
// The tier empties on a utility worker: each round starts from no pressure, so that the loader
// is told of its beginning again until it has emptied.
void passMemoryPressure()
{
    auto& gate = pipeline::RenderWork::shared();
    ASSERT_TRUE(testing_support::drainUntil([&gate] {
        if (pipeline::ThumbnailLoader::shared().memoryCost() == 0)
            return true;
        gate.pressureChanged(false);
        gate.pressureChanged(true);
        return false;
    }));
    gate.pressureChanged(false);
    platform::mainQueue().drain();
}

struct KeepRow {
    const char* name;
    std::function<void(app_testing::ShellWindow&, browser::PhotoGridView&)> act;
};

void PrintTo(const KeepRow& row, std::ostream* out) { *out << row.name; }

class GridPictures : public ::testing::TestWithParam<KeepRow> {};

TEST_P(GridPictures, CellsKeepTheirPicturesAfterTheMemoryTierDropsThem)
{
    app_testing::ShellWindow w(kTexturedSamples);
    auto& grid = w.root().grid().grid();
    ASSERT_TRUE(testing_support::drainUntil([&] { return !w.shell().library().isLoading(); }));
    ASSERT_TRUE(w.waitForGridPictures());
    // As a start over warm caches does: the library reads its folder again and merges the same
    // photos into the list once more, while the loader's memory tier holds their thumbnails.
    w.shell().library().reloadFolder(w.photos());
    ASSERT_TRUE(testing_support::drainUntil([&] { return !w.shell().library().isLoading(); }));
    const CellsOnScreen before = cellsOnScreen(grid);
    ASSERT_GE(before.items.size(), 6u) << "enough cells on screen to see";
    ASSERT_TRUE(before.placeholders.empty()) << "every cell on screen shows its photo to begin with";

    passMemoryPressure();
    GetParam().act(w, grid);
    const CellsOnScreen at = cellsOnScreen(grid); // before any answer could arrive
    EXPECT_TRUE(at.placeholders.empty()) << at.placeholders.size() << " of " << at.items.size()
                                         << " cells fell back to the placeholder";
    platform::mainQueue().drain();
    const CellsOnScreen later = cellsOnScreen(grid);
    EXPECT_TRUE(later.placeholders.empty()) << later.placeholders.size() << " cells show the placeholder";
}

INSTANTIATE_TEST_SUITE_P(
    AfterEachChange, GridPictures,
    ::testing::Values(
        KeepRow{"AClickThatChangesTheSelection",
                [](app_testing::ShellWindow& w, browser::PhotoGridView& grid) {
                    const QPoint centre = grid.viewportFrame(1).center().toPoint();
                    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre);
                    ASSERT_EQ(w.shell().library().selection().size(), 1u);
                    EXPECT_TRUE(w.shell().library().selection().contains(w.shell().library().visible()[1].url));
                    {
                        controls::testing::VirtualTime time;
                        time.advance(0.5); // the selection ring's pop
                    }
                    EXPECT_TRUE(controls::testing::hasContent(
                        controls::testing::saveScreenshot(w.shell().window(), "app-grid-pictures-after-click")));
                }},
        KeepRow{"ARepaint", [](app_testing::ShellWindow&, browser::PhotoGridView& grid) { grid.viewport()->repaint(); }},
        KeepRow{"AResizeThatLaysTheGridOutAgain",
                [](app_testing::ShellWindow& w, browser::PhotoGridView& grid) {
                    const int height = grid.viewport()->height();
                    w.shell().window().resize(1280, 700);
                    QCoreApplication::sendPostedEvents();
                    ASSERT_LT(grid.viewport()->height(), height);
                }},
        KeepRow{"HidingAndShowingTheWindow",
                [](app_testing::ShellWindow& w, browser::PhotoGridView&) {
                    w.shell().window().hide();
                    w.shell().window().show();
                    QCoreApplication::sendPostedEvents();
                }}),
    [](const ::testing::TestParamInfo<KeepRow>& info) { return std::string(info.param.name); });

} // namespace
