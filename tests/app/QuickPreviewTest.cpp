// The space-bar quick preview in the real main window: Space in the grid opens it on the
// selected photo, the arrows and chevrons step and move the grid's selection, Return opens the
// editor on the shown photo, Space and Escape fade it out, Ctrl combinations pass it by, and a
// photo that cannot be read says so.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "browser/GridScreen.h"
#include "browser/PhotoGridView.h"
#include "browser/preview/PreviewModel.h"
#include "browser/preview/PreviewView.h"
#include "browser/preview/QuickPreview.h"
#include "controls/AppearanceStyle.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "library/LibraryStore.h"
#include "pipeline/thumbnails/ThumbnailLoader.h"
#include "platform/MainQueue.h"
#include "support/Latch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>

namespace {

namespace fs = std::filesystem;
using testing_support::drainUntil;

using testing_support::Latch;

/// Whether the thumbnail loader's memory holds a thumbnail of the unedited photo at a size the
/// preview looks for; when it does not (memory pressure on a busy machine empties it), loads one.
bool ensureThumbnailInMemory(const core::Photo& photo)
{
    // The key is built with no adjustments, so a thumbnail of an edited version of the photo does
    // not count as a match.
    auto& loader = pipeline::ThumbnailLoader::shared();
    const auto inMemory = [&] {
        // One cached size is enough, since the preview can use whichever of these sizes it finds.
        for (const int size : browser::PreviewModel::kPlaceholderSizes)
            if (loader.cachedThumb(loader.memoryKey(photo, std::nullopt, size)))
                return true;
        return false;
    };
    if (inMemory())
        return true;
    // The flag is shared with the callback because the answer may arrive after the wait has given
    // up and this function has returned; a local flag would then be written after its lifetime. It
    // is atomic because the worker writes it while this thread reads it.
    auto loaded = std::make_shared<std::atomic<bool>>(false); // answered on a worker
    loader.load(photo, std::nullopt, 320, 0, [loaded](std::optional<pipeline::Thumb>) { *loaded = true; });
    // An answer alone proves nothing, as it may carry no thumbnail, so the memory is looked at
    // again.
    return drainUntil([&] { return loaded->load(); }) && inMemory();
}

/// The program over three sample photos, the grid focused with one photo selected.
struct PreviewShell {
    PreviewShell() : window({"pentax_ist_d.jpg", "sony_dsc_h9.jpg", "canon_sx60hs_rot90.jpg"})
    {
        // A Qt widget has keyboard focus only inside the active window, and the tests rely on
        // focus for the grid and the preview.
        QApplication::setActiveWindow(&window.shell().window());
        // The pictures fade in on virtual time.
        drainUntil([&] {
            // Virtual time stands still unless it is advanced, so each pass moves it a little;
            // without this the fade would not progress and the wait could not succeed.
            time.advance(0.02);
            return grid().visibleCellsHavePictures();
        });
    }

    library::LibraryStore& library() { return window.shell().library(); }
    browser::PhotoGridView& grid() { return window.root().grid().grid(); }
    browser::QuickPreview& preview() { return window.shell().quickPreview(); }
    // Null while there is no preview, so callers that are not sure of one must check it first.
    browser::PreviewView* view() { return preview().view(); }
    // An index outside the visible photos throws instead of reading past the end.
    const core::Photo& visible(int index) { return library().visible().at(static_cast<std::size_t>(index)); }

    /// Clicks the photo's cell, then presses Space in the grid as a user would.
    void openOn(int index)
    {
        // The click goes to the viewport because the cell frames are given in its coordinates. It
        // makes this photo the selection that Space then acts on.
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, grid().viewportFrame(std::size_t(index)).center().toPoint());
        grid().setFocus();
        QTest::keyClick(&grid(), Qt::Key_Space);
        // Moves just past the end of the fade, so the view is at full presence when this returns.
        time.advance(browser::PreviewView::kFadeInSeconds + 0.02);
    }
    bool waitForSharp()
    {
        // The view is fetched anew on each pass, so a preview that closes during the wait gives
        // false instead of a dangling pointer.
        return drainUntil([&] { return view() && view()->model().isSharp(); });
    }
    library::PathSet selected(int index) { return {visible(index).url}; }

    // Declared before the window so that virtual time is in force while the window is built, and
    // still is while it is destroyed.
    controls::testing::VirtualTime time;
    app_testing::ShellWindow window;
};

TEST(QuickPreviewShell, SpaceInTheGridOpensThePreviewOnTheSelectedPhotoOverTheWholeWindow)
{
    PreviewShell s;
    s.openOn(1);
    ASSERT_TRUE(s.preview().isOpen());
    auto* view = s.view();
    EXPECT_EQ(view->model().shownPhoto()->url, s.visible(1).url);
    EXPECT_EQ(view->model().photos().size(), 3u) << "one selected photo: every visible photo";
    EXPECT_EQ(view->geometry(), s.window.shell().window().rect());
    EXPECT_TRUE(view->hasFocus());
    EXPECT_DOUBLE_EQ(view->presence(), 1.0);
    // The counter starts at one, so index 1 of three photos reads as the second.
    EXPECT_EQ(view->counterText(), QStringLiteral("2 of 3"));
    ASSERT_TRUE(s.waitForSharp());
    const QImage& image = view->model().image();
    // Comparing the longer side lets the check hold for wide and upright pictures alike.
    EXPECT_EQ(std::max(image.width(), image.height()), 1280)
        << "every sample is larger than the window: rendered at its longest side";

    // It follows the window.
    s.window.shell().window().resize(1100, 700);
    EXPECT_EQ(view->geometry(), s.window.shell().window().rect());
}

// The index goes 0, 0 (Left at the start), 1, 2, 2 (Right at the end), 2 (dimmed chevron), 1, 0.
// Along the way the library's selection is compared with the photo at that index.
TEST(QuickPreviewShell, ArrowsAndChevronsStepWithoutWrappingAndTheGridsSelectionFollows)
{
    PreviewShell s;
    s.openOn(0);
    auto* view = s.view();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->canStepBack());
    QTest::keyClick(view, Qt::Key_Left); // at the start: nothing
    EXPECT_EQ(view->model().index(), 0);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(view->model().index(), 1);
    drainUntil([] { return true; });
    EXPECT_EQ(s.library().selection(), s.selected(1));
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Right); // at the end: nothing
    EXPECT_EQ(view->model().index(), 2);
    EXPECT_EQ(view->counterText(), QStringLiteral("3 of 3"));
    EXPECT_EQ(s.library().selection(), s.selected(2));

    QTest::mouseClick(view, Qt::LeftButton, {}, view->nextButtonRect().center().toPoint()); // dimmed
    EXPECT_EQ(view->model().index(), 2);
    // The chevron goes from 2 to 1 and the Up key from 1 to 0, so the check below covers both ways
    // of stepping back.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->previousButtonRect().center().toPoint());
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(view->model().index(), 0);
    EXPECT_EQ(s.library().selection(), s.selected(0));
    EXPECT_TRUE(s.preview().isOpen());
}

TEST(QuickPreviewShell, ReturnClosesAtOnceAndOpensTheShownPhotoInTheEditor)
{
    PreviewShell s;
    s.openOn(0);
    QTest::keyClick(s.view(), Qt::Key_Right);
    // A copy, because the preview and its model are closed by the Return key below.
    const core::Photo shown = *s.view()->model().shownPhoto();
    QTest::keyClick(s.view(), Qt::Key_Return);
    EXPECT_FALSE(s.preview().isOpen());
    // The editor takes the grid's place only after queued work has run, so this has to be waited
    // for.
    ASSERT_TRUE(drainUntil([&] { return !s.window.showsGrid(); }));
    // No virtual time has been advanced since Return, so a view that was fading would still be
    // found here.
    EXPECT_EQ(s.window.root().findChild<browser::PreviewView*>(), nullptr) << "closed without a fade";
    auto* editor = editor::LibraryEditor::modelOf(s.library());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->photo().has_value());
    EXPECT_EQ(editor->photo()->url, shown.url);
}

TEST(QuickPreviewShell, ADoubleClickOnThePhotoOpensItAndAClickOnTheBackdropCloses)
{
    PreviewShell s;
    s.openOn(2);
    // The clicks below are aimed at the picture's rectangle, so the rendering has to be in place
    // first.
    ASSERT_TRUE(s.waitForSharp());
    auto* view = s.view();
    QTest::mouseClick(view, Qt::LeftButton, {}, view->pictureRect().center().toPoint());
    EXPECT_TRUE(s.preview().isOpen()) << "a single click on the photo does nothing";
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 2, 20)); // the margin above it
    EXPECT_FALSE(s.preview().isOpen());
    // Lets the closing view finish its fade before the preview is opened again.
    s.time.advance(browser::PreviewView::kFadeOutSeconds + 0.02);

    s.openOn(2);
    ASSERT_TRUE(s.waitForSharp());
    // The view is asked for again because the one from the first opening has been closed. A double
    // click starts with an ordinary click, which the check above showed to leave the preview open.
    QTest::mouseDClick(s.view(), Qt::LeftButton, {}, s.view()->pictureRect().center().toPoint());
    ASSERT_TRUE(drainUntil([&] { return !s.window.showsGrid(); }));
    EXPECT_EQ(editor::LibraryEditor::modelOf(s.library())->photo()->url, s.visible(2).url);
}

// All three ways of closing run in one shell, so each further pass also shows that the preview can
// be opened again after the previous close.
TEST(QuickPreviewShell, SpaceEscapeAndTheCloseButtonFadeItOutAndGiveTheGridTheKeysBack)
{
    PreviewShell s;
    struct Case {
        const char* name;
        std::function<void(browser::PreviewView&)> close;
    };
    for (const Case& c : {Case{"space", [](browser::PreviewView& v) { QTest::keyClick(&v, Qt::Key_Space); }},
                          Case{"escape", [](browser::PreviewView& v) { QTest::keyClick(&v, Qt::Key_Escape); }},
                          Case{"close button", [](browser::PreviewView& v) {
                                   QTest::mouseClick(&v, Qt::LeftButton, {}, v.closeButtonRect().center().toPoint());
                               }}}) {
        SCOPED_TRACE(c.name);
        s.openOn(1);
        // A guarded pointer turns null when the view is destroyed, which is how the test tells a
        // deleted view from one that is merely invisible.
        QPointer<browser::PreviewView> view = s.view();
        ASSERT_TRUE(view);
        c.close(*view);
        // The preview counts as closed and the grid has the keys at once, while the view itself
        // lives on for the fade.
        EXPECT_FALSE(s.preview().isOpen());
        EXPECT_TRUE(s.grid().hasFocus());
        // Halfway through, the presence must lie strictly between 0 and 1, which rules out both an
        // instant disappearance and a fade that has not begun. The second half plus 0.02 s then
        // carries it past the end.
        s.time.advance(browser::PreviewView::kFadeOutSeconds / 2);
        ASSERT_TRUE(view);
        EXPECT_GT(view->presence(), 0.0);
        EXPECT_LT(view->presence(), 1.0);
        s.time.advance(browser::PreviewView::kFadeOutSeconds / 2 + 0.02);
        drainUntil([] { return true; });
        EXPECT_FALSE(view) << "gone once faded";
        EXPECT_TRUE(s.window.showsGrid());
    }
}

TEST(QuickPreviewShell, CtrlCombinationsAreLeftToTheWindow)
{
    PreviewShell s;
    s.openOn(0);
    auto* view = s.view();
    for (const int key : {int(Qt::Key_Right), int(Qt::Key_Space), int(Qt::Key_W), int(Qt::Key_Return)}) {
        SCOPED_TRACE(key);
        // The event is built and sent by hand because its accepted state is read afterwards, which
        // the key helpers of QTest do not give back.
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(view, &press);
        EXPECT_FALSE(press.isAccepted()) << "not consumed";
        // Qt sends this event before it tries shortcuts, and a widget that accepts it takes the
        // key for itself. The view therefore has to leave it unaccepted for the window's shortcuts
        // to work.
        QKeyEvent shortcut(QEvent::ShortcutOverride, key, Qt::ControlModifier);
        QApplication::sendEvent(view, &shortcut);
        EXPECT_FALSE(shortcut.isAccepted()) << "the window's shortcuts keep it";
    }
    EXPECT_TRUE(s.preview().isOpen());
    // Without Ctrl, Right would have moved to index 1, Space would have closed the preview and
    // Return would have opened the editor; none of that may have happened.
    EXPECT_EQ(view->model().index(), 0);
    EXPECT_EQ(s.library().selection(), s.selected(0));
}

TEST(QuickPreviewShell, APhotoThatCannotBeReadSaysSoAndTheBarStillWorks)
{
    PreviewShell s;
    // One file is deleted after the grid showed it, another turned into garbage.
    const fs::path deleted = s.visible(0).url;
    const fs::path garbage = s.visible(1).url;
    fs::remove(deleted);
    // The temporary stream is closed at the end of the statement, so the garbage is on disk before
    // the preview opens.
    std::ofstream(garbage, std::ios::trunc) << "no longer a photo";
    s.openOn(0);
    auto* view = s.view();
    ASSERT_TRUE(drainUntil([&] { return view->showsFailure(); }));
    EXPECT_FALSE(view->showsSpinner());
    controls::testing::saveScreenshot(s.window.shell().window(), "quick-preview-failed");
    QTest::keyClick(view, Qt::Key_Right);
    ASSERT_TRUE(drainUntil([&] { return view->showsFailure(); }));
    QTest::keyClick(view, Qt::Key_Right);
    // Two failures in a row must not stop the stepping or leave the failure message standing over
    // a good photo.
    EXPECT_TRUE(s.waitForSharp()) << "the readable photo after them still shows";
    EXPECT_FALSE(view->showsFailure());
}

TEST(QuickPreviewShell, ScreenshotsOfTheSharpPlaceholderAndWaitingStatesInBothAppearances)
{
    // Each appearance gets a new shell, because the pass replaces the preview's rendering and
    // placeholder lookup and the next one needs the real ones for its sharp picture.
    for (const auto appearance : {controls::AppearanceMode::light, controls::AppearanceMode::dark}) {
        const QString suffix = appearance == controls::AppearanceMode::light ? "light" : "dark";
        SCOPED_TRACE(suffix.toStdString());
        PreviewShell s;
        controls::applyAppearance(appearance);
        auto& mainWindow = s.window.shell().window();

        s.openOn(1);
        ASSERT_TRUE(s.waitForSharp());
        s.time.advance(0.3);
        EXPECT_TRUE(controls::testing::hasContent(
            controls::testing::saveScreenshot(mainWindow, "quick-preview-sharp-" + suffix)));
        QTest::keyClick(s.view(), Qt::Key_Escape);
        s.time.advance(0.3);

        // Renderings held back: the grid's thumbnail stands in, then, without one, the spinner.
        Latch latch;
        // Renderings block until the latch opens and then return a null image, so from here on the
        // preview cannot become sharp and its interim states hold still for the screenshots.
        s.preview().setRender([&latch](const core::Photo&, const std::optional<core::Adjustments>&, int,
                                       const std::function<bool()>&) {
            latch.wait();
            return QImage();
        });
        // This has to come before the preview opens, since the placeholder is taken from what is
        // in memory.
        ASSERT_TRUE(ensureThumbnailInMemory(s.visible(1)));
        s.openOn(1);
        s.time.advance(0.3);
        ASSERT_FALSE(s.view()->model().image().isNull()) << "the thumbnail in memory stands in";
        // An image that is present but not sharp is what marks the placeholder state.
        EXPECT_FALSE(s.view()->model().isSharp());
        controls::testing::saveScreenshot(mainWindow, "quick-preview-placeholder-" + suffix);
        QTest::keyClick(s.view(), Qt::Key_Escape);
        s.time.advance(0.3);

        // With the lookup finding nothing and the rendering still held, there is no picture to
        // show and the spinner has to appear.
        s.preview().setPlaceholderLookup(
            [](const core::Photo&, const std::optional<core::Adjustments>&, int) { return QImage(); });
        s.openOn(1);
        s.time.advance(0.3);
        EXPECT_TRUE(s.view()->showsSpinner());
        controls::testing::saveScreenshot(mainWindow, "quick-preview-waiting-" + suffix);
        QTest::keyClick(s.view(), Qt::Key_Escape);
        s.time.advance(0.3);
        // Releases the held renderings while the latch they wait on still exists.
        latch.open();
        // The appearance outlives the shell, so each pass ends in the light one for whatever runs
        // next.
        controls::applyAppearance(controls::AppearanceMode::light);
    }
}

} // namespace
