// A photo whose file cannot be read, in the real window: its grid cell is marked so, not left
// as a tile still loading, and opened in the editor it says so while every adjustment rests.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "browser/PhotoGridView.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor/EditorStatus.h"
#include "editor/LibraryEditor.h"
#include "controls/ToolbarButtons.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/EditorTools.h"
#include "editor_views/FavoriteButton.h"
#include "editor_views/Filmstrip.h"
#include "editor_views/PhotoBar.h"
#include "panels/AdjustmentColumn.h"
#include "panels/RevertButton.h"
#include "panels/SliderRow.h"
#include "platform/MainQueue.h"
#include "support/DrainUntil.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using app_testing::ShellWindow;
using testing_support::drainUntil;

const std::string kBroken = "broken.jpg";
const std::string kSound = "pentax_ist_d.jpg";

/// The index of the photo named `name` in the grid.
std::size_t indexOf(ShellWindow& w, const std::string& name)
{
    const auto names = w.gridNames();
    return static_cast<std::size_t>(std::ranges::find(names, name) - names.begin());
}

TEST(UnreadablePhotoShell, ItsCellIsMarkedAndTheEditorLeavesItsAdjustmentsDisabled)
{
    // A file cut off after its first bytes, as a card pulled out mid-copy leaves it.
    ShellWindow w({kSound}, [](const fs::path& folder) {
        testing_support::writeText(folder / kBroken, std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
    });
    ASSERT_TRUE(w.waitForGridPictures()) << "the unreadable cell settles too";
    browser::PhotoGridView& grid = w.gridView();
    const std::size_t broken = indexOf(w, kBroken);
    const std::size_t sound = indexOf(w, kSound);
    ASSERT_LT(broken, grid.photos().size());
    EXPECT_TRUE(drainUntil([&] { return grid.cellLook(broken).unreadable; }));
    EXPECT_FALSE(grid.cellLook(broken).image);
    EXPECT_FALSE(grid.cellLook(sound).unreadable);
    EXPECT_TRUE(grid.cellLook(sound).image);

    // The mark shows: the middle of the broken cell's picture is not the bare wash of a tile
    // still loading.
    grid.viewport()->repaint();
    const QImage shot = grid.viewport()->grab().toImage();
    const QRectF frame = grid.viewportFrame(broken);
    const QColor washAtCorner = shot.pixelColor(frame.topLeft().toPoint() + QPoint(12, 12));
    int marked = 0;
    const QPoint centre = frame.center().toPoint();
    for (int dx = -12; dx <= 12; ++dx)
        for (int dy = -12; dy <= 12; ++dy)
            if (shot.pixelColor(centre + QPoint(dx, dy)) != washAtCorner)
                ++marked;
    EXPECT_GT(marked, 20) << "a sign is drawn on the cell";
    for (const bool dark : {false, true}) {
        w.useAppearance(dark);
        EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(
            w.shell().window(), dark ? "app-unreadable-cell-dark" : "app-unreadable-cell")));
    }

    w.openInEditor(static_cast<int>(broken));
    editor::EditorModel& editor = *editor::LibraryEditor::modelOf(w.shell().library());
    ASSERT_TRUE(drainUntil([&] { return editor.status().failed(); }));
    editor_views::EditorScreen& screen = *w.root().editorScreen();
    auto& inspector = *qobject_cast<panels::Inspector*>(screen.inspector());
    panels::SliderRow* exposure = inspector.row("exposure");
    ASSERT_NE(exposure, nullptr);
    EXPECT_FALSE(exposure->isEnabled());
    EXPECT_FALSE(inspector.revertButton().isEnabled());
    // Nothing to mark as a favourite or to export either: a click on the heart marks nothing.
    editor_views::EditorTools& tools = screen.tools();
    EXPECT_FALSE(tools.favoriteButton().isEnabled());
    EXPECT_FALSE(tools.exportButton().isEnabled());
    QTest::mouseClick(&tools.favoriteButton(), Qt::LeftButton);
    platform::mainQueue().drain();
    EXPECT_TRUE(w.shell().library().favorites().empty());

    // A click on a resting slider changes nothing, and it takes no keyboard focus either.
    const core::Adjustments before = editor.adjust().value();
    QTest::mouseClick(exposure, Qt::LeftButton, {}, exposure->rect().center() + QPoint(40, 0));
    platform::mainQueue().drain();
    EXPECT_EQ(editor.adjust().value(), before);
    EXPECT_NE(QApplication::focusWidget(), exposure);
    EXPECT_TRUE(editor.status().failed()) << "still on the unreadable photo";

    // The hand-over from the grid runs on the clock: moved along until it has ended.
    controls::testing::VirtualTime time;
    editor_views::Filmstrip* strip = screen.photoBar().strip();
    for (int frame = 0; frame < 90; ++frame) {
        time.advance(1.0 / 60);
        platform::mainQueue().drain();
        QCoreApplication::processEvents();
    }
    if (strip) {
        EXPECT_TRUE(drainUntil([&] { return strip->hasPicturesInView(); }));
    }
    for (const bool dark : {false, true}) {
        w.useAppearance(dark);
        EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(
            w.shell().window(), dark ? "app-unreadable-editor-dark" : "app-unreadable-editor")));
    }

    // Stepping on to a sound photo brings the adjustments back.
    w.shell().library().openInEditor(w.shell().library().visible().at(sound));
    ASSERT_TRUE(drainUntil([&] { return !editor.status().failed(); }));
    EXPECT_TRUE(exposure->isEnabled());
    EXPECT_TRUE(inspector.revertButton().isVisible());
    EXPECT_TRUE(tools.favoriteButton().isEnabled());
    EXPECT_TRUE(tools.exportButton().isEnabled());
}

} // namespace
