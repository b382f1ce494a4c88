// The editor's canvas in the real window gives memory back: a photo zoomed in and left keeps
// only its base, however often the user comes back; slider moves hold heavy background renders
// back; the canvas remembers its size in the settings.
#include "ShellHarness.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/Shell.h"
#include "browser/GridScreen.h"
#include "canvas/CanvasView.h"
#include "controls/FlatButton.h"
#include "controls/WidgetHarness.h"
#include "core/settings/CanvasSizeSetting.h"
#include "editor/CanvasRenderer.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/LeadingTools.h"
#include "library/LibraryStore.h"
#include "panels/AdjustmentColumn.h"
#include "panels/SliderRow.h"
#include "pipeline/admission/RenderWork.h"
#include "pipeline/session/PhotoSession.h"
#include "pipeline/session/SessionStore.h"
#include "platform/LivePixelMemory.h"
#include "platform/SerialQueue.h"
#include "support/DrainUntil.h"
#include "support/TempFolder.h"

#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::drainUntil;

constexpr double kMiB = 1024.0 * 1024.0;
/// More than the grid and a cached session at display scale hold, far less than the full
/// resolution of the large photo (about 270 MiB).
constexpr double kLeftAfterLeavingMiB = 64.0;

double heldMiB() { return static_cast<double>(platform::livePixelBytes()) / kMiB; }

/// The real program window on virtual time, over a copy of an 18-megapixel photo and a small
/// one, with a settings store of its own.
struct EditorShell {
    EditorShell()
    {
        for (const char* name : {"canon_eos_1300d.jpg", "pentax_ist_d.jpg"})
            fs::copy_file(fs::path(VELLOMARINE_TESTDATA) / "jpeg" / name, temp / name);
        app_testing::StoreHarness::addAndLoad(library(), temp.path());
        shell.window().resize(1280, 800);
        shell.window().show();
    }
    ~EditorShell() { library().removeFolder(temp.path()); }

    library::LibraryStore& library() { return shell.library(); }
    editor::EditorModel& editor() { return *editor::LibraryEditor::modelOf(library()); }
    editor_views::EditorScreen& screen() { return *shell.window().root().editorScreen(); }
    platform::SerialQueue& renderQueue()
    {
        return static_cast<platform::SerialQueue&>(*editor().renderer().queue());
    }
    bool showsGrid()
    {
        app::RootView& root = shell.window().root();
        return root.findChild<QStackedWidget*>()->currentWidget() == &root.grid();
    }
    int indexOf(const char* stem)
    {
        const auto& visible = library().visible();
        for (std::size_t i = 0; i < visible.size(); ++i)
            if (visible[i].url.stem() == stem)
                return static_cast<int>(i);
        ADD_FAILURE() << stem << " is not shown";
        return 0;
    }

    /// Lets virtual time run on while the background threads work, until `done` holds.
    bool runUntil(const std::function<bool()>& done)
    {
        return drainUntil([&] {
            time.advance(0.02);
            return done();
        });
    }
    /// Time passes until the canvas is done.
    void rest(double seconds)
    {
        int polls = 0;
        runUntil([&] { return ++polls * 0.02 >= seconds; });
        if (editor::LibraryEditor::modelOf(library()))
            renderQueue().sync([] {});
        time.advance(0.2);
    }
    /// Waits, the virtual clock standing still, until the pixel memory held is below `mib`:
    /// large blocks are freed on utility threads after the render queue lets go of them, and on
    /// a busy machine that can land after any rest. Fails after the hang limit.
    bool memoryFallsBelow(double mib)
    {
        return drainUntil([&] { return heldMiB() < mib; });
    }
    /// Reads the shown photo's session on the render queue, which owns its display state.
    bool shownSessionHas(const std::function<bool(const pipeline::PhotoSession&)>& test)
    {
        const auto& photo = editor().photo();
        const auto session = photo ? library().sessions().cachedSession(*photo, 0.01) : nullptr;
        if (!session)
            return false;
        bool result = false;
        renderQueue().sync([&] { result = test(*session); });
        return result;
    }
    void openAndWaitForThePhoto(int index)
    {
        library().openInEditor(library().visible().at(static_cast<std::size_t>(index)));
        ASSERT_TRUE(runUntil([&] { return editor().photo() && !editor().status().isLoading(); }));
    }
    /// A click on the middle of the photo at fit zooms in; waits for the full resolution.
    void zoomIn()
    {
        canvas::CanvasView& view = screen().canvasView();
        QTest::mouseClick(&view, Qt::LeftButton, {}, view.rect().center());
        ASSERT_TRUE(runUntil([&] {
            return shownSessionHas([](const pipeline::PhotoSession& s) { return s.full && s.fullStage; });
        })) << "the zoomed view develops the full resolution";
    }

    controls::testing::VirtualTime time;
    testing_support::TempFolder temp;
    std::shared_ptr<core::SettingsStore> settings = core::SettingsStore::makeInMemory("canvas-memory");
    app::Shell shell{*settings};
};

} // namespace

TEST(CanvasMemoryShell, EnteringZoomingAndLeavingTenTimesGivesTheMemoryBack)
{
    EditorShell s;
    const int large = s.indexOf("canon_eos_1300d");
    s.rest(1.0);
    const double before = heldMiB();
    std::vector<double> peaks;
    std::vector<double> held;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        s.openAndWaitForThePhoto(large);
        s.zoomIn();
        peaks.push_back(heldMiB());
        s.screen().leadingTools().backButton().click();
        ASSERT_TRUE(drainUntil([&] { return s.showsGrid(); }));
        s.rest(1.0);
        ASSERT_TRUE(s.memoryFallsBelow(before + kLeftAfterLeavingMiB)) << "the full resolution is never given back";
        held.push_back(heldMiB());
    }
    std::printf("[ memory ] pixel memory held before: %.1f MiB; after each round:", before);
    for (const double mib : held)
        std::printf(" %.1f", mib);
    std::printf(" MiB; peak while zoomed %.1f MiB\n", *std::ranges::max_element(peaks));
    // What stays is the cached session's base at display scale and the grid's own work: tens of
    // MiB, never the full resolution (about 270 MiB for this photo).
    for (std::size_t round = 0; round < held.size(); ++round) {
        EXPECT_LT(held[round] - before, kLeftAfterLeavingMiB) << "left after round " << round;
        EXPECT_LT(peaks[round] - peaks.front(), kLeftAfterLeavingMiB) << "peak of round " << round;
    }
}

TEST(CanvasMemoryShell, SliderMovesHoldHeavyBackgroundRendersBack)
{
    EditorShell s;
    s.openAndWaitForThePhoto(s.indexOf("pentax_ist_d"));
    s.rest(2.0);
    auto& gate = pipeline::RenderWork::shared();
    ASSERT_TRUE(gate.isQuiet());
    auto* inspector = qobject_cast<panels::Inspector*>(s.screen().inspector());
    ASSERT_NE(inspector, nullptr);
    inspector->row("exposure")->stepBy(1);
    EXPECT_FALSE(gate.isQuiet()) << "right after the edit";
    s.time.advance(1.2);
    EXPECT_TRUE(gate.isQuiet()) << "1.2 s later";
}

TEST(CanvasMemoryShell, TheCanvasRemembersItsSizeInTheSettings)
{
    EditorShell s;
    EXPECT_FALSE(core::storedCanvasSize(*s.settings));
    s.openAndWaitForThePhoto(s.indexOf("pentax_ist_d"));
    s.time.advance(0.35);
    const auto drawable = s.editor().renderer().drawableSize();
    const auto stored = core::storedCanvasSize(*s.settings);
    ASSERT_TRUE(stored) << "written 0.3 s after the editor showed the photo";
    EXPECT_EQ((*stored)[0], drawable[0]);
    EXPECT_EQ((*stored)[1], drawable[1]);

    s.shell.window().resize(1100, 700);
    s.time.advance(0.35);
    const auto resized = s.editor().renderer().drawableSize();
    ASSERT_NE(resized, drawable);
    const auto restored = core::storedCanvasSize(*s.settings);
    ASSERT_TRUE(restored);
    EXPECT_EQ((*restored)[0], resized[0]) << "a new size is remembered too";
    EXPECT_EQ((*restored)[1], resized[1]);
}

// A loaded machine: the render queue is still busy when the grid shows, so the editor's leaving
// runs only after the virtual time the test lets pass. Nothing the canvas keeps for its leaving
// may then hold the full resolution until a deadline that the standing clock never reaches.
TEST(CanvasMemoryShell, TheFullResolutionIsGivenBackWhenTheRenderQueueLeavesLate)
{
    EditorShell s;
    const int large = s.indexOf("canon_eos_1300d");
    s.rest(1.0);
    const double before = heldMiB();
    s.openAndWaitForThePhoto(large);
    s.zoomIn();
    std::atomic<bool> busy{true};
    s.renderQueue().async([&] {
        while (busy)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    s.screen().leadingTools().backButton().click();
    ASSERT_TRUE(drainUntil([&] { return s.showsGrid(); }));
    int polls = 0;
    s.runUntil([&] { return ++polls * 0.02 >= 1.0; });
    busy = false;
    s.renderQueue().sync([] {});
    EXPECT_TRUE(s.memoryFallsBelow(before + kLeftAfterLeavingMiB)) << heldMiB() << " MiB held";
}
