// What a grid cell shows while its picture loads, seen on screen in the real window: a cell new
// to a photo shows what the memory tier holds of it (here the unedited picture of an edited
// photo) and fades its own picture in over 0.15 s; a cell whose photo only changed its edit
// keeps the old picture until the new one replaces it, without a fade.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "browser/GridScreen.h"
#include "browser/PhotoGridView.h"
#include "controls/WidgetHarness.h"
#include "core/Sidecar.h"
#include "library/LibraryStore.h"
#include "pipeline/admission/RenderWork.h"
#include "pipeline/thumbnails/ThumbnailLoader.h"
#include "platform/MainQueue.h"
#include "support/HoldsWithin.h"

#include <QScrollBar>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using app_testing::ShellWindow;

constexpr int kPhotoCount = 30;

/// A flat colour of its own for each photo, so that the screen tells the pictures apart.
QColor colourOf(int index) { return QColor::fromHsv(index * 360 / kPhotoCount, 200, 230); }

std::vector<ShellWindow::MadePhoto> madePhotos()
{
    std::vector<ShellWindow::MadePhoto> photos;
    for (int i = 0; i < kPhotoCount; ++i) {
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(colourOf(i));
        photos.push_back({"photo_" + std::to_string(100 + i) + ".jpg", image});
    }
    return photos;
}

int distance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

struct FadesShell {
    FadesShell() = default;
    explicit FadesShell(std::vector<ShellWindow::MadePhoto> photos) : w(std::move(photos)) {}
    /// A shell whose window is up before its folder holds any photo: the test then brings them
    /// and steps through their load itself, so that no picture can arrive unseen.
    static std::unique_ptr<FadesShell> empty() { return std::make_unique<FadesShell>(std::vector<ShellWindow::MadePhoto>{}); }
    void bringPhotos()
    {
        for (const ShellWindow::MadePhoto& photo : madePhotos())
            ASSERT_TRUE(photo.image.save(QString::fromStdString((w.photos() / photo.name).string()), nullptr, 92));
        w.shell().library().reloadFolder(w.photos());
    }

    browser::PhotoGridView& grid() { return w.root().grid().grid(); }
    const core::Photo& photo(std::size_t item) { return w.shell().library().visible().at(item); }
    QColor photoColour(std::size_t item)
    {
        return colourOf(std::stoi(photo(item).name.substr(std::string("photo_").size())) - 100);
    }
    /// The middle of the lower part of the cell's picture, on screen now.
    QColor shown(std::size_t item)
    {
        const QImage shot = grid().viewport()->grab().toImage();
        const QRectF frame = grid().viewportFrame(item);
        return shot.pixelColor(int(frame.center().x()), int(frame.bottom() - 44 - 12));
    }
    bool showsOwnPicture(std::size_t item) { return distance(shown(item), photoColour(item)) <= 24; }
    /// Lets the loads answer and the fades end, moving virtual time along.
    bool settle()
    {
        return testing_support::drainUntil([&] {
            time.advance(0.02);
            return !w.shell().library().isLoading() && grid().visibleCellsHavePictures();
        });
    }

    controls::testing::VirtualTime time;
    ShellWindow w{madePhotos()};
};

TEST(GridCellFades, ACellsFirstPictureFadesInOverTheWash)
{
    auto shell = FadesShell::empty();
    FadesShell& s = *shell;
    auto& grid = s.grid();
    s.bringPhotos();
    // Virtual time stands still: a picture that arrives stays at the start of its fade. Looking
    // after every item of main-queue work draws the cell empty before its picture's answer can
    // run, however soon the decoder gives it.
    ASSERT_TRUE(testing_support::stepUntil([&] { return !grid.photos().empty() && grid.cellLook(0).image; }));
    const QColor wash = s.shown(0);
    EXPECT_GT(distance(wash, s.photoColour(0)), 60) << "it arrives transparent over the wash";

    s.time.advance(0.075);
    const QColor halfway = s.shown(0);
    EXPECT_GT(distance(halfway, s.photoColour(0)), 15) << "halfway it is not there yet";
    EXPECT_GT(distance(halfway, wash), 15) << "halfway it is on its way";

    s.time.advance(0.09);
    EXPECT_TRUE(s.showsOwnPicture(0)) << "after 0.15 s it is all there";
    controls::testing::saveScreenshot(s.w.shell().window(), "grid-cell-fades-first-pictures");
}

TEST(GridCellFades, APictureThatReachesMemoryBeforeNewContentStillFadesIn)
{
    // The list is rebuilt after the cell was drawn waiting and after its load put the picture in
    // memory, but before the load's answer ran: the rebuild drops that answer, and the picture
    // taken from memory instead must fade in as the answer's would have.
    auto shell = FadesShell::empty();
    FadesShell& s = *shell;
    auto& grid = s.grid();
    s.bringPhotos();
    ASSERT_TRUE(testing_support::stepUntil([&] { return !grid.photos().empty() && !grid.cellLook(0).image; }));
    const core::Photo photo = s.photo(0);
    auto& loader = pipeline::ThumbnailLoader::shared();
    const std::string key = loader.memoryKey(photo, std::nullopt, grid.thumbnailPixels());
    ASSERT_TRUE(testing_support::holdsWithin([&] { return loader.cachedThumb(key).has_value(); }))
        << "the load ends without main-queue work";

    s.w.shell().library().rebuildVisible();
    ASSERT_EQ(s.photo(0).url, photo.url);
    grid.cellLook(0);
    EXPECT_GT(distance(s.shown(0), s.photoColour(0)), 60) << "it starts its fade over the wash";
    s.time.advance(0.2);
    EXPECT_TRUE(s.showsOwnPicture(0)) << "and ends it";
}

TEST(GridCellFades, ACellNewToAnEditedPhotoShowsItsUneditedPictureWhileTheEditedOneRenders)
{
    FadesShell s;
    auto& grid = s.grid();
    auto& library = s.w.shell().library();
    ASSERT_TRUE(s.settle());
    // Every photo passes through view once, so the memory tier holds its unedited picture.
    QScrollBar& bar = *grid.verticalScrollBar();
    ASSERT_GT(bar.maximum(), 0) << "more photos than the window shows";
    for (int value = 0; value < bar.maximum() + bar.pageStep(); value += std::max(1, bar.pageStep() / 2)) {
        bar.setValue(value);
        ASSERT_TRUE(s.settle());
    }
    bar.setValue(0);
    ASSERT_TRUE(s.settle());

    // A photo out of view is edited; urgent work holds its edited thumbnail back.
    const std::size_t item = kPhotoCount - 2;
    ASSERT_GE(item, grid.visibleRange().second);
    const core::Photo photo = s.photo(item);
    auto& gate = pipeline::RenderWork::shared();
    gate.beginUrgent();
    core::Adjustments darker;
    darker.exposure = -2;
    ASSERT_TRUE(core::Sidecar().write(darker, photo.url, core::Date{1.7e9}));
    library.reloadFolder(s.w.photos());
    ASSERT_TRUE(testing_support::drainUntil([&] { return !library.isLoading() && library.edits().contains(photo.url); }));
    ASSERT_EQ(s.photo(item).url, photo.url);

    bar.setValue(bar.maximum());
    ASSERT_LT(item, grid.visibleRange().second);
    EXPECT_TRUE(s.showsOwnPicture(item)) << "the unedited picture stands in, not the wash: "
                                         << s.shown(item).name().toStdString();
    controls::testing::saveScreenshot(s.w.shell().window(), "grid-cell-fades-unedited-stand-in");

    gate.endUrgentWithoutSurfaceLifetime();
    ASSERT_TRUE(s.settle());
    EXPECT_LT(s.shown(item).lightness() + 40, s.photoColour(item).lightness())
        << "the edited picture has come";
}

TEST(GridCellFades, ACellWhosePhotoChangesItsEditKeepsItsPictureAndSwapsWithoutAFade)
{
    FadesShell s;
    auto& grid = s.grid();
    ASSERT_TRUE(s.settle());
    const core::Photo edited = s.photo(1);
    const QColor before = s.shown(1);
    ASSERT_TRUE(s.showsOwnPicture(1));

    // Urgent work holds edited thumbnails back: the new picture cannot come yet.
    auto& gate = pipeline::RenderWork::shared();
    gate.beginUrgent();
    core::Adjustments darker;
    darker.exposure = -2;
    ASSERT_TRUE(core::Sidecar().write(darker, edited.url, core::Date{1.7e9}));
    s.w.shell().library().reloadFolder(s.w.photos());
    ASSERT_TRUE(testing_support::drainUntil([&] {
        return !s.w.shell().library().isLoading() && grid.cellLook(1).isEdited;
    }));
    grid.viewport()->repaint();
    EXPECT_LE(distance(s.shown(1), before), 8) << "the old picture stays on screen";

    // Once it comes, it replaces the old one at once: virtual time does not move here.
    gate.endUrgentWithoutSurfaceLifetime();
    EXPECT_TRUE(testing_support::drainUntil([&] { return distance(s.shown(1), before) > 60; }))
        << "the darker picture shows without a fade";
    EXPECT_LT(s.shown(1).lightness(), before.lightness());
    EXPECT_TRUE(s.showsOwnPicture(0)) << "its neighbours keep theirs: " << s.shown(0).name().toStdString() << " for "
                                      << s.photoColour(0).name().toStdString() << " of " << s.photo(0).name;
}

} // namespace
