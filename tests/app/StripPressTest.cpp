// A press in the editor's strip, in the real program window: it acts when it is let go, unless
// it moved 4 pt sideways first, which drags the strip instead. Movement up or down does not count.
#include "ShellWindow.h"
#include "app/RootView.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/Filmstrip.h"
#include "editor_views/PhotoBar.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// More photos than the strip shows at once, so that it can scroll.
std::vector<app_testing::ShellWindow::MadePhoto> stripPhotos()
{
    std::vector<app_testing::ShellWindow::MadePhoto> photos;
    for (int i = 0; i < 24; ++i) {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 15, 160, 200));
        photos.push_back({"strip_" + std::to_string(10 + i) + ".jpg", image});
    }
    return photos;
}

TEST(StripPress, APressOpensAtReleaseUnlessItMovedFourPointsSideways)
{
    app_testing::ShellWindow s(stripPhotos());
    auto& store = s.shell().library();
    ASSERT_TRUE(testing_support::drainUntil([&] { return store.visible().size() == 24 && !store.isLoading(); }));
    s.openInEditor(0);
    auto* screen = s.root().editorScreen();
    ASSERT_NE(screen, nullptr);
    editor_views::Filmstrip* strip = screen->photoBar().strip();
    ASSERT_NE(strip, nullptr);
    const auto shownURL = [&] {
        platform::mainQueue().drain();
        return store.editor() && store.editor()->shownPhoto() ? store.editor()->shownPhoto()->url : library::Path();
    };

    struct Row {
        const char* name;
        QPoint move;
        bool opens;
    } const rows[] = {
        {"3 pt sideways", {3, 0}, true},
        {"6 pt down, 2 pt sideways", {2, 6}, true},
        {"5 pt up", {0, -5}, true},
        {"4 pt sideways", {-4, 0}, false},
        {"4 pt sideways and down", {4, 3}, false},
    };
    std::size_t target = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(testing_support::drainUntil([&] { return !strip->isGliding(); }));
        const library::Path before = shownURL();
        const auto frame = strip->itemFrame(target);
        ASSERT_TRUE(strip->rect().contains(frame.center().toPoint())) << "photo " << target << " is in view";
        const QPoint at = frame.center().toPoint();
        const double offset = strip->scrollOffset();
        QTest::mousePress(strip, Qt::LeftButton, {}, at);
        EXPECT_EQ(shownURL(), before) << "nothing happens at the press";
        QTest::mouseMove(strip, at + row.move);
        // The content follows the pointer sideways, never past the strip's start.
        EXPECT_EQ(strip->scrollOffset(), row.opens ? offset : std::max(offset - row.move.x(), 0.0));
        QTest::mouseRelease(strip, Qt::LeftButton, {}, at + row.move);
        EXPECT_EQ(shownURL(), row.opens ? store.visible()[target].url : before);
        target = target % 3 + 1;
    }
}

} // namespace
