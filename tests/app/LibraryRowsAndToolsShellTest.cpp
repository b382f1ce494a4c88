// What the sidebar's rows and the grid's thumbnail-size tool show and do in the real window: the
// Edited and Favorites rows count only photos their views can show, and the photo symbols at
// the ends of the thumbnail-size slider take it to the size they picture.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/Sidebar.h"
#include "app/SidebarRow.h"
#include "browser/ThumbnailSizeTool.h"
#include "controls/QuietSlider.h"
#include "controls/WidgetHarness.h"
#include "core/Sidecar.h"
#include "library/FavoritesFile.h"
#include "library/LibraryStore.h"

#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using app_testing::ShellWindow;
using testing_support::drainUntil;

// Two different photos, one edited and one favourite, so that each row should count exactly one
// and the Edited view can be told from the Favorites view by name.
constexpr const char* kEdited = "pentax_ist_d.jpg";
constexpr const char* kFavourite = "sony_dsc_h9.jpg";

// Returns the first row whose scope has this kind, or null if there is none. The sidebar may
// replace its rows when the folder list changes, so look the row up again after a reload instead
// of keeping the pointer.
app::SidebarRow* scopeRow(ShellWindow& w, library::Scope::Kind kind)
{
    for (auto* row : w.root().sidebar().rows()) {
        if (row->scope().kind == kind)
            return row;
    }
    return nullptr;
}

TEST(LibraryRows, AFolderThatGoesMissingTakesItsEditsAndFavouritesOffTheRowsAndBringsThemBack)
{
    // Puts the edit and the favourite on disk in the window's photo folder. A failed ASSERT in
    // here leaves only this lambda, and the test then stops at the wait for both counts to reach
    // one.
    ShellWindow w({kEdited, kFavourite}, [](const fs::path& folder) {
        core::Adjustments brighter;
        brighter.exposure = 1;
        ASSERT_TRUE(core::Sidecar().write(brighter, folder / kEdited, core::Date{1.7e9}));
        ASSERT_TRUE(library::FavoritesFile().write({folder / kFavourite}, folder));
    });
    auto& library = w.shell().library();
    app::SidebarRow* edited = scopeRow(w, library::Scope::Kind::edited);
    app::SidebarRow* favourites = scopeRow(w, library::Scope::Kind::favorites);
    ASSERT_NE(edited, nullptr);
    ASSERT_NE(favourites, nullptr);
    // Both counts must first be seen at one; otherwise the zeros checked later could be rows that
    // never counted anything.
    ASSERT_TRUE(drainUntil([&] { return !library.isLoading() && edited->count() == 1 && favourites->count() == 1; }));

    // A copy of the path, needed after the rename both to reload the folder under its old name and
    // to move it back.
    const fs::path folder = library.folders().at(0);
    // A sibling of the folder, so the rename stays within the same parent directory.
    const fs::path away = folder.parent_path() / "Moved away";
    fs::rename(folder, away);
    library.reloadFolder(folder); // as the folder's Reload item does
    ASSERT_TRUE(drainUntil([&] { return !library.isLoading() && library.missingFolders().contains(folder); }));
    QTest::mouseClick(edited, Qt::LeftButton, {}, edited->rect().center());
    ASSERT_TRUE(drainUntil([&] { return library.scope().kind == library::Scope::Kind::edited; }));
    EXPECT_TRUE(w.gridNames().empty());
    // Fresh rows may have been made for the changed folder list.
    edited = scopeRow(w, library::Scope::Kind::edited);
    favourites = scopeRow(w, library::Scope::Kind::favorites);
    EXPECT_TRUE(drainUntil([&] { return edited->count() == 0 && favourites->count() == 0; }))
        << "Edited " << edited->count() << " and Favorites " << favourites->count() << " beside empty views";
    controls::testing::saveScreenshot(w.shell().window(), "app-sidebar-missing-folder-counts");

    fs::rename(away, folder);
    library.reloadFolder(folder);
    // Finds the rows anew on every check, since the reload may replace them while this waits.
    EXPECT_TRUE(drainUntil([&] {
        return !library.isLoading() && scopeRow(w, library::Scope::Kind::edited)->count() == 1
               && scopeRow(w, library::Scope::Kind::favorites)->count() == 1;
    }));
    // The scope is still Edited from the earlier click, so the favourite must not appear here.
    EXPECT_EQ(w.gridNames(), std::vector<std::string>{kEdited});
}

TEST(ThumbnailSizeTool, EachPhotoSymbolGlidesTheSliderToTheSizeItPictures)
{
    // Declared before the window so that the clock is already virtual while the window is built
    // and stays so until it is destroyed.
    controls::testing::VirtualTime time;
    ShellWindow w;
    auto& library = w.shell().library();
    auto* tool = w.shell().window().toolbar().findChild<browser::ThumbnailSizeTool*>();
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tool->isVisible());
    // The two photo symbols, small before the slider and large after it.
    std::vector<QWidget*> symbols;
    // Direct children only, so widgets nested inside the slider or a symbol are not taken for
    // symbols.
    for (QWidget* child : tool->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != &tool->slider())
            symbols.push_back(child);
    }
    ASSERT_EQ(symbols.size(), 2u);
    // Child order need not follow the layout, so sorting by x puts the left symbol at index 0 and
    // the right one at index 1.
    std::ranges::sort(symbols, {}, [](QWidget* symbol) { return symbol->x(); });
    ASSERT_LT(symbols[0]->width(), symbols[1]->width());
    const double start = library.thumbSize();
    // The start must lie strictly between the limits, or the first glide would have no distance to
    // cover.
    ASSERT_GT(start, browser::ThumbnailSizeTool::kMinimum);
    ASSERT_LT(start, browser::ThumbnailSizeTool::kMaximum);

    struct Row {
        QWidget* symbol;
        double end;
    };
    // The large symbol goes first, so the second trip starts at kMaximum and crosses the whole
    // range down to kMinimum.
    for (const Row& row : {Row{symbols[1], browser::ThumbnailSizeTool::kMaximum},
                           Row{symbols[0], browser::ThumbnailSizeTool::kMinimum}}) {
        const double from = library.thumbSize();
        QTest::mouseClick(row.symbol, Qt::LeftButton, {}, row.symbol->rect().center());
        // The way: every size on it lies between the start and the end, and the grid follows it.
        std::vector<double> way{library.thumbSize()};
        // 120 frames of 1/60 s make two seconds of virtual time, by which the glide must have
        // ended.
        for (int frame = 0; frame < 120; ++frame) {
            time.advance(1.0 / 60);
            way.push_back(library.thumbSize());
        }
        // Orders the bounds for either direction: on the way down, from is kMaximum and row.end is
        // kMinimum, so low takes row.end. std::minmax returns references, so both arguments must
        // be named values that outlive the loop, not temporaries.
        const auto [low, high] = std::minmax(from, row.end);
        for (const double size : way) {
            // The 1e-9 allows for rounding in the interpolated sizes, while an overshoot still
            // fails.
            EXPECT_GE(size, low - 1e-9);
            EXPECT_LE(size, high + 1e-9);
        }
        // Counts sizes strictly between the two ends; a jump would give none, so more than two
        // proves intermediate steps.
        EXPECT_GT(std::count_if(way.begin(), way.end(), [&](double size) { return size != from && size != row.end; }), 2)
            << "it glides, not jumps";
        EXPECT_DOUBLE_EQ(library.thumbSize(), row.end);
        EXPECT_DOUBLE_EQ(tool->slider().value(), row.end);
        EXPECT_EQ(w.settings().number("thumbSize"), row.end) << "kept for the next start";
    }
}

} // namespace
