// Selecting with the keyboard in the library grid and with modifier clicks in the editor's strip,
// in the real program window: what the cells show and what the library holds move together.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "browser/GridScreen.h"
#include "browser/PhotoGridView.h"
#include "controls/WidgetHarness.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/Filmstrip.h"
#include "editor_views/PhotoBar.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QTest>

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

TEST(GridInputShell, ACtrlClickInTheStripExtendsTheSelectionAndKeepsTheOpenPhoto)
{
    app_testing::ShellWindow s(kFour);
    auto& store = s.shell().library();
    s.openInEditor(0);
    auto* screen = s.root().editorScreen();
    ASSERT_NE(screen, nullptr);
    editor_views::Filmstrip* strip = screen->photoBar().strip();
    ASSERT_NE(strip, nullptr);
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
