// A photo's file replaced under its name while the program runs (another picture copied over it),
// seen in the real window: the grid's picture and caption, the editor's canvas and its shot line
// show the new file once the user comes back to it (the window activated, the folder chosen
// again, the photo opened again), never what was read of the former one. The photo open in the
// editor follows its file while the window keeps the focus, and an export never writes a picture
// other than the one the editor shows.
#include "ExportViewsFixture.h"
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/RootView.h"
#include "app/Sidebar.h"
#include "app/SidebarRow.h"
#include "browser/GridScreen.h"
#include "browser/PhotoGridView.h"
#include "canvas/CanvasView.h"
#include "controls/Palette.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/ShotInfoView.h"
#include "export/Exporter.h"
#include "export_views/BoltExportButton.h"
#include "export_views/ExportOverlay.h"
#include "export_views/ExportSheet.h"
#include "library/LibraryStore.h"

#include <QAction>
#include <QApplication>
#include <QImageReader>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using app_testing::ShellWindow;
using testing_support::drainUntil;

const std::string kPentax = "pentax_ist_d.jpg"; // 1536 × 1024, 3:2
const std::string kSony = "sony_dsc_h9.jpg";    // 3264 × 2448, 4:3

/// How the file changes under the program.
enum class Change {
    sizeAndTime, ///< a real copy: other bytes, another size, a later modification time
    timeOnly,    ///< the new picture has exactly the former file's size: only the time tells
};

/// Pads the smaller of the two copies with bytes after the JPEG's end (which decoders ignore) so
/// that both files have the same size.
void equalSizes(const fs::path& folder)
{
    const fs::path a = folder / kPentax;
    const fs::path b = folder / kSony;
    const auto sizeA = fs::file_size(a);
    const auto sizeB = fs::file_size(b);
    std::ofstream pad(sizeA < sizeB ? a : b, std::ios::binary | std::ios::app);
    pad << std::string(sizeA < sizeB ? sizeB - sizeA : sizeA - sizeB, '\0');
}

struct ReplacedShell {
    explicit ReplacedShell(Change change)
        : change(change)
        , w({kPentax, kSony}, [change](const fs::path& folder) {
            if (change == Change::timeOnly)
                equalSizes(folder);
        })
    {
    }

    library::LibraryStore& library() { return w.shell().library(); }
    browser::PhotoGridView& grid() { return w.gridView(); }
    std::size_t item(const std::string& name)
    {
        const auto names = w.gridNames();
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    }
    /// The Pentax photo's file becomes a copy of the Sony photo's, as `cp` over it would make it.
    void replacePentax()
    {
        const fs::path target = w.photos() / kPentax;
        const auto before = fs::last_write_time(target);
        const auto sizeBefore = fs::file_size(target);
        fs::copy_file(w.photos() / kSony, target, fs::copy_options::overwrite_existing);
        fs::last_write_time(target, before + std::chrono::seconds(30));
        ASSERT_EQ(fs::file_size(target) == sizeBefore, change == Change::timeOnly);
    }
    /// The user switches to another window and back.
    void activateWindowAgain()
    {
        QApplication::setActiveWindow(nullptr);
        QApplication::setActiveWindow(&w.shell().window());
    }
    /// The picture of `item`'s cell on screen, reduced to 8 × 8 for comparing.
    QImage cellPicture(std::size_t at)
    {
        const auto look = grid().cellLook(at);
        if (!look.image)
            return {};
        return look.image->scaled(8, 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    }
    /// Whether the grid shows the Sony picture and its caption in the Pentax photo's cell.
    bool gridShowsReplacement()
    {
        time.advance(0.02);
        if (library().isLoading() || !grid().visibleCellsHavePictures())
            return false;
        const std::size_t pentax = item(kPentax);
        const std::size_t sony = item(kSony);
        return grid().cellLook(pentax).caption == grid().cellLook(sony).caption
               && similar(cellPicture(pentax), cellPicture(sony));
    }
    static bool similar(const QImage& a, const QImage& b)
    {
        if (a.isNull() || b.isNull())
            return false;
        int worst = 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                  std::abs(p.blue() - q.blue())});
            }
        }
        return worst <= 12;
    }

    editor_views::EditorScreen& editorScreen() { return *w.root().editorScreen(); }
    /// Width over height of the photo on the canvas now: the run of non-background pixels through
    /// the middle, across and down.
    double canvasAspect()
    {
        QWidget& canvas = editorScreen().canvasView();
        const QColor background = controls::canvasBackground().resolve(&canvas);
        const QImage shot = canvas.grab().toImage();
        const auto isPhoto = [&](int x, int y) {
            const QColor seen = shot.pixelColor(x, y);
            return std::abs(seen.red() - background.red()) + std::abs(seen.green() - background.green())
                       + std::abs(seen.blue() - background.blue())
                   > 24;
        };
        // The outermost photo pixels on the middle row and column: dark parts inside the photo
        // do not shorten the measure.
        const QPoint centre = shot.rect().center();
        int left = shot.width(), right = -1, top = shot.height(), bottom = -1;
        for (int x = 0; x < shot.width(); ++x) {
            if (isPhoto(x, centre.y())) {
                left = std::min(left, x);
                right = x;
            }
        }
        for (int y = 0; y < shot.height(); ++y) {
            if (isPhoto(centre.x(), y)) {
                top = std::min(top, y);
                bottom = y;
            }
        }
        if (right < left || bottom < top)
            return 0;
        return double(right - left + 1) / double(bottom - top + 1);
    }
    /// Whether the editor shows the Sony picture under the Pentax photo's name: its 4:3 shape on
    /// the canvas and its camera in the shot line.
    bool editorShowsReplacement()
    {
        time.advance(1.0 / 60);
        const auto& meta = editorScreen().shotLine().meta();
        return std::abs(canvasAspect() - 4.0 / 3.0) < 0.03 && meta && meta->camera
               && meta->camera->find("DSC-H9") != std::string::npos;
    }
    bool editorShowsPentax()
    {
        time.advance(1.0 / 60);
        const auto& meta = editorScreen().shotLine().meta();
        return std::abs(canvasAspect() - 1.5) < 0.03 && meta && meta->camera
               && meta->camera->find("ist D") != std::string::npos;
    }
    /// A key as the keyboard sends it: to the focus widget, else to the window.
    void type(Qt::Key key)
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &w.shell().window(), key);
    }
    void openPentax()
    {
        w.openInEditor(static_cast<int>(item(kPentax)));
        ASSERT_TRUE(drainUntil([&] { return editorShowsPentax(); }));
    }

    Change change;
    controls::testing::VirtualTime time;
    ShellWindow w;
};

class ReplacedFile : public ::testing::TestWithParam<Change> {};

TEST_P(ReplacedFile, TheGridShowsTheNewPictureAndCaptionOnceTheWindowIsActiveAgain)
{
    ReplacedShell s(GetParam());
    ASSERT_TRUE(drainUntil([&] { return s.w.gridNames().size() == 2 && s.w.waitForGridPictures(); }));
    ASSERT_FALSE(s.gridShowsReplacement()) << "two different photos to begin with";

    s.replacePentax();
    s.activateWindowAgain();
    EXPECT_TRUE(drainUntil([&] { return s.gridShowsReplacement(); }));
    controls::testing::saveScreenshot(s.w.shell().window(), "replaced-file-grid");
}

TEST_P(ReplacedFile, ChoosingTheFolderAgainShowsTheNewPicture)
{
    ReplacedShell s(GetParam());
    ASSERT_TRUE(drainUntil([&] { return s.w.gridNames().size() == 2 && s.w.waitForGridPictures(); }));
    const auto folder = s.library().folders().at(0);
    ASSERT_EQ(s.library().scope(), library::Scope::ofFolder(folder));

    s.w.focusGrid(); // active already: the click below is all that happens
    s.replacePentax();
    // The folder's row in the sidebar, clicked while it is the one shown.
    app::SidebarRow* row = nullptr;
    for (auto* candidate : s.w.root().findChildren<app::SidebarRow*>()) {
        if (candidate->isVisible() && candidate->scope() == library::Scope::ofFolder(folder))
            row = candidate;
    }
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    EXPECT_TRUE(drainUntil([&] { return s.gridShowsReplacement(); }));
}

TEST_P(ReplacedFile, SteppingBackToThePhotoInTheEditorShowsTheNewFile)
{
    ReplacedShell s(GetParam());
    ASSERT_TRUE(drainUntil([&] { return s.w.gridNames().size() == 2 && s.w.waitForGridPictures(); }));
    s.openPentax();
    const bool pentaxFirst = s.item(kPentax) == 0;
    const Qt::Key away = pentaxFirst ? Qt::Key_Right : Qt::Key_Left;
    const Qt::Key back = pentaxFirst ? Qt::Key_Left : Qt::Key_Right;

    s.type(away);
    ASSERT_TRUE(drainUntil([&] {
        const auto photo = s.library().editor()->shownPhoto();
        return photo && photo->url.filename() == kSony;
    }));
    s.replacePentax();
    s.type(back);
    EXPECT_TRUE(drainUntil([&] { return s.editorShowsReplacement(); }));
    controls::testing::saveScreenshot(s.w.shell().window(), "replaced-file-editor");

    // Back in the grid, the cell has caught up too.
    s.library().closeEditor();
    ASSERT_TRUE(s.w.waitForGrid());
    EXPECT_TRUE(drainUntil([&] { return s.gridShowsReplacement(); }));
}

TEST_P(ReplacedFile, ThePhotoOpenInTheEditorIsReadAgainWhenTheWindowIsActiveAgain)
{
    ReplacedShell s(GetParam());
    ASSERT_TRUE(drainUntil([&] { return s.w.gridNames().size() == 2 && s.w.waitForGridPictures(); }));
    s.openPentax();

    s.replacePentax();
    s.activateWindowAgain();
    EXPECT_TRUE(drainUntil([&] { return s.editorShowsReplacement(); }));
}

TEST_P(ReplacedFile, ThePhotoOpenInTheEditorShowsTheNewFileWhileTheWindowKeepsTheFocus)
{
    ReplacedShell s(GetParam());
    ASSERT_TRUE(drainUntil([&] { return s.w.gridNames().size() == 2 && s.w.waitForGridPictures(); }));
    s.openPentax();
    const core::Photo before = *s.library().editor()->shownPhoto();
    // The window is active, and every event of getting there has been handled.
    QApplication::setActiveWindow(&s.w.shell().window());
    QCoreApplication::processEvents();
    s.time.advance(0.5);
    ASSERT_TRUE(s.w.shell().window().isActiveWindow());
    ASSERT_EQ(s.library().editor()->shownPhoto(), before);

    s.replacePentax();
    // No focus change: the window's own event loop sees the file change, and within a second
    // of the clock the editor holds the new file.
    bool taken = false;
    for (int step = 0; step < 20 && !taken; ++step) {
        QCoreApplication::processEvents();
        s.time.advance(0.05);
        taken = s.library().editor()->shownPhoto() != before;
    }
    EXPECT_TRUE(taken) << "the open photo's file was replaced a second ago";
    EXPECT_TRUE(drainUntil([&] { return s.editorShowsReplacement(); }));
    controls::testing::saveScreenshot(s.w.shell().window(), "replaced-file-editor-watched");
}

/// When, during an export from the editor, the file is replaced under the open photo.
enum class ReplacedWhen {
    beforeTheCommand, ///< the Export command saves the open edit first
    whileTheSheetIsOpen, ///< the Export button starts the run
};

class ReplacedBeforeExport : public ::testing::TestWithParam<ReplacedWhen> {};

TEST_P(ReplacedBeforeExport, TheExportWritesThePictureTheEditorShows)
{
    ReplacedShell s(Change::sizeAndTime);
    ASSERT_TRUE(drainUntil([&] { return s.w.gridNames().size() == 2 && s.w.waitForGridPictures(); }));
    s.openPentax();
    const core::Photo before = *s.library().editor()->shownPhoto();
    const fs::path out = s.w.photos().parent_path() / "Exports";

    // Nothing moves the clock or runs the event loop between the replacement and the click
    // that acts: the file watch has no time to answer, the click itself must look.
    if (GetParam() == ReplacedWhen::beforeTheCommand)
        s.replacePentax();
    s.w.shell().window().commands().action(QStringLiteral("Export…"))->trigger();
    export_views::ExportOverlay& overlay = *s.w.root().exportOverlay();
    ASSERT_TRUE(drainUntil([&] { return overlay.sheet() != nullptr; }));
    export_views::ExportSheet& sheet = *overlay.sheet();
    if (GetParam() == ReplacedWhen::whileTheSheetIsOpen) {
        s.time.advance(0.4); // the sheet settles
        app_testing::ExportViewsFixture::chooseFolder(sheet, out);
        s.replacePentax();
    } else {
        app_testing::ExportViewsFixture::chooseFolder(sheet, out);
    }
    QTest::mouseClick(&sheet.exportButton(), Qt::LeftButton);
    EXPECT_NE(s.library().editor()->shownPhoto(), before) << "the editor caught up before the run began";

    ASSERT_TRUE(drainUntil([&] {
        s.time.advance(1.0 / 60);
        return !s.w.shell().exporter().running() && overlay.sheet() == nullptr;
    }, 120));
    const QSize written = QImageReader(QString::fromStdString((out / kPentax).string())).size();
    ASSERT_TRUE(written.isValid());
    EXPECT_NEAR(double(written.width()) / written.height(), 4.0 / 3.0, 0.01) << "the file as it is now";
    EXPECT_TRUE(drainUntil([&] { return s.editorShowsReplacement(); })) << "and so does the screen";
}

INSTANTIATE_TEST_SUITE_P(Moments, ReplacedBeforeExport,
                         ::testing::Values(ReplacedWhen::beforeTheCommand, ReplacedWhen::whileTheSheetIsOpen),
                         [](const auto& info) {
                             return std::string(info.param == ReplacedWhen::beforeTheCommand ? "BeforeTheCommand"
                                                                                             : "WhileTheSheetIsOpen");
                         });

INSTANTIATE_TEST_SUITE_P(Changes, ReplacedFile, ::testing::Values(Change::sizeAndTime, Change::timeOnly),
                         [](const auto& info) {
                             return std::string(info.param == Change::sizeAndTime ? "SizeAndTime" : "TimeOnly");
                         });

} // namespace
