// The sidebar slide in the real window: the grid beside it takes its new width once and glides
// there, the editor's canvas keeps one frame for the whole slide, and grid and editor cross-fade
// when a photo opens and closes.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/PlaceFade.h"
#include "app/RootView.h"
#include "app/SidebarSlide.h"
#include "browser/GridScreen.h"
#include "browser/PhotoGridView.h"
#include "canvas/Canvas.h"
#include "canvas/CanvasView.h"
#include "controls/FrameScheduler.h"
#include "controls/ReduceMotion.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/LeadingTools.h"
#include "controls/ToolbarButtons.h"

#include <QAction>
#include <QCoreApplication>
#include <QSplitter>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

namespace {

using controls::testing::VirtualTime;

constexpr double kFrame = 1.0 / 120.0;

const std::vector<std::string> kSlideSamples{"pentax_ist_d.jpg", "sony_dsc_h9.jpg",  "canon_eos_450d.jpg",
                                        "google_pixel_gps.jpg", "olympus_fe230_gps.jpg", "canon_eos_1300d.jpg"};

/// Counts the resizes a widget receives, as its children and its painting see them.
class ResizeCounter final : public QObject {
public:
    explicit ResizeCounter(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;
    std::set<int> widths;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            ++count;
            widths.insert(static_cast<QResizeEvent*>(event)->size().width());
        }
        return false;
    }
};

/// What one slide did, sampled at every frame of virtual time.
struct SlideRecord {
    int gridResizes = 0;
    int glides = 0; ///< times the grid started gliding
    std::vector<int> sidebarWidths; ///< at every half frame, from the click on
};

/// Checks the way the handle took: from `from` it reaches `to` and stays, never turning back,
/// and while the curve is fast (the slide's first half) every frame moves it, whatever the
/// sidebar's width.
void expectSlidPerFrame(const std::vector<int>& widths, int from, int to)
{
    ASSERT_FALSE(widths.empty());
    EXPECT_EQ(widths.back(), to) << "ends where it should";
    const int direction = to > from ? 1 : -1;
    int previous = from;
    for (int width : widths) {
        EXPECT_GE((width - previous) * direction, 0) << "never turns back";
        previous = width;
    }
    const int samplesPerTick = static_cast<int>(std::lround(controls::FrameScheduler::kFallbackTickSeconds / kFrame));
    const int firstHalf = static_cast<int>(app::SidebarSlide::kDurationSeconds / 2 / kFrame);
    for (int i = samplesPerTick; i <= firstHalf && i < static_cast<int>(widths.size()); ++i)
        EXPECT_NE(widths[i], widths[i - samplesPerTick])
            << "still at " << widths[i] << " a frame later, " << (i + 1) * kFrame << " s in";
    EXPECT_TRUE(std::ranges::any_of(widths, [&](int w) { return w != from && w != to; })) << "a frame between";
}

struct SlideWindow {
    /// With `inEditor` the first photo is open in the editor and its size known before time
    /// turns virtual (the editor's first loads wait on real time); the fade then ends on it.
    explicit SlideWindow(bool inEditor = false)
    {
        if (inEditor) {
            window.openInEditor(0);
            testing_support::drainUntil([&] {
                auto* editor = editor::LibraryEditor::modelOf(window.shell().library());
                return editor && editor->status().imageSize()[0] > 0;
            });
        }
        time.emplace();
        time->advance(1.0);
        QCoreApplication::sendPostedEvents(); // the layouts settle, as the event loop would
        // The pictures are in before anything moves, so the screenshots show photos.
        if (inEditor)
            EXPECT_TRUE(window.waitForEditorPhoto(*time));
        else
            EXPECT_TRUE(window.waitForGridPictures());
    }

    app::RootView& root() { return window.root(); }
    browser::PhotoGridView& grid() { return window.gridView(); }
    QWidget& detail() { return *root().findChild<QSplitter*>()->widget(1); }
    /// The toolbar's sidebar toggle, clicked as a user would.
    void clickToggle()
    {
        QToolBar& toolbar = window.shell().window().toolbar();
        QWidget* button = toolbar.widgetForAction(toolbar.findChild<QAction*>("toggleSidebar"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    /// Clicks the toggle and runs the slide for `seconds`, calling `midway` once at `midwayAt`.
    SlideRecord toggleAndRun(double seconds, double midwayAt = -1, const std::function<void()>& midway = {})
    {
        ResizeCounter resizes(grid());
        clickToggle();
        SlideRecord record;
        bool gliding = grid().isGliding(); // a glide starts with the slide
        record.glides = gliding ? 1 : 0;
        for (double t = 0; t < seconds; t += kFrame) {
            time->advance(kFrame);
            if (!gliding && grid().isGliding())
                ++record.glides;
            gliding = grid().isGliding();
            record.sidebarWidths.push_back(root().slide().sidebarWidth());
            if (midway && t < midwayAt && t + kFrame >= midwayAt)
                midway();
        }
        record.gridResizes = resizes.count;
        return record;
    }

    app_testing::ShellWindow window{kSlideSamples};
    std::optional<VirtualTime> time;
};

struct AppearanceCase {
    const char* name;
    bool dark;
};

class SidebarSlideShell : public ::testing::TestWithParam<AppearanceCase> {};

TEST_P(SidebarSlideShell, TheGridTakesItsNewWidthOnceAndGlidesThereOncePerSlide)
{
    controls::setReduceMotionSetting(false);
    SlideWindow w;
    w.window.useAppearance(GetParam().dark);
    w.grid().grab(); // painted: there are cells on screen to glide
    const int columnsWithSidebar = w.grid().layout().columns();
    const int shown = w.root().slide().sidebarWidth();
    ASSERT_GT(shown, 0);
    const QString name = QStringLiteral("app-sidebar-slide-%1").arg(QLatin1String(GetParam().name));

    const SlideRecord out = w.toggleAndRun(0.7, 0.2, [&] {
        EXPECT_GT(w.root().slide().sidebarWidth(), 0) << "still sliding";
        EXPECT_EQ(w.grid().width(), w.root().findChild<QSplitter*>()->width())
            << "the grid already has the width it ends with";
        EXPECT_TRUE(w.grid().isGliding());
        controls::testing::saveScreenshot(w.window.shell().window(), name + QStringLiteral("-out-midway"));
    });
    expectSlidPerFrame(out.sidebarWidths, shown, 0);
    EXPECT_LE(out.gridResizes, 2) << "not once per frame";
    EXPECT_EQ(out.glides, 1);
    EXPECT_TRUE(w.root().columnsHidden());
    EXPECT_EQ(w.grid().width(), w.detail().width()) << "and fills its column at the end";
    EXPECT_GT(w.grid().layout().columns(), columnsWithSidebar);
    EXPECT_TRUE(controls::testing::hasContent(
        controls::testing::saveScreenshot(w.window.shell().window(), name + QStringLiteral("-out-after"))));

    const SlideRecord in = w.toggleAndRun(0.7, 0.2, [&] {
        controls::testing::saveScreenshot(w.window.shell().window(), name + QStringLiteral("-in-midway"));
    });
    expectSlidPerFrame(in.sidebarWidths, 0, shown);
    EXPECT_LE(in.gridResizes, 2);
    EXPECT_EQ(in.glides, 1);
    EXPECT_FALSE(w.root().columnsHidden());
    EXPECT_EQ(w.grid().width(), w.detail().width());
    EXPECT_EQ(w.grid().layout().columns(), columnsWithSidebar);
}

INSTANTIATE_TEST_SUITE_P(Appearances, SidebarSlideShell,
                         ::testing::Values(AppearanceCase{"light", false}, AppearanceCase{"dark", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SidebarSlideShellTurns, AReversalMidwayEndsAtTheRememberedWidthWithTheGridFittingItsColumn)
{
    controls::setReduceMotionSetting(false);
    SlideWindow w;
    const int shown = w.root().slide().sidebarWidth();
    ResizeCounter resizes(w.grid());
    w.clickToggle();
    w.time->advance(0.2);
    w.clickToggle(); // back before the sidebar is gone
    w.time->advance(0.7);
    EXPECT_EQ(w.root().slide().sidebarWidth(), shown);
    EXPECT_FALSE(w.root().columnsHidden());
    EXPECT_EQ(w.grid().width(), w.detail().width());
    EXPECT_LE(resizes.count, 2) << "one width for each direction";
}

TEST(SidebarSlideShellTurns, InTheEditorTheCanvasKeepsOneFrameWhileTheSidebarSlides)
{
    controls::setReduceMotionSetting(false);
    SlideWindow w(true);
    ASSERT_TRUE(w.root().columnsHidden());
    canvas::CanvasView& view = w.root().editorScreen()->canvasView();
    const canvas::Canvas& canvas = view.canvas();
    const double ratio = view.devicePixelRatioF();
    const auto drawableWidth = [&] { return canvas.drawableSize()[0]; };
    const double before = drawableWidth();
    ASSERT_EQ(before, std::round(view.width() * ratio));

    // In: the view narrows frame by frame while the frame it shows stays as it was.
    std::set<double> widths;
    const int viewFrom = view.width();
    std::vector<int> viewWidths;
    w.clickToggle();
    for (double t = 0; t < 0.5; t += kFrame) {
        w.time->advance(kFrame);
        widths.insert(drawableWidth());
        viewWidths.push_back(view.width());
        if (t < 0.2 && t + kFrame >= 0.2) {
            EXPECT_TRUE(view.isSidebarResizing());
            controls::testing::saveScreenshot(w.window.shell().window(), QStringLiteral("app-sidebar-slide-editor-midway"));
        }
    }
    EXPECT_EQ(widths, std::set<double>{before});
    w.time->advance(0.2);
    viewWidths.push_back(view.width()); // at rest
    EXPECT_LT(view.width(), viewFrom);
    expectSlidPerFrame(viewWidths, viewFrom, view.width());
    EXPECT_FALSE(view.isSidebarResizing());
    EXPECT_FALSE(w.root().columnsHidden());
    EXPECT_EQ(drawableWidth(), std::round(view.width() * ratio)) << "the view's own width once at rest";
    EXPECT_LT(drawableWidth(), before);
    // The frame for the narrower canvas renders on the render thread: the screenshot waits for it.
    EXPECT_TRUE(w.window.waitForEditorPhoto(*w.time));
    EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(
        w.window.shell().window(), QStringLiteral("app-sidebar-slide-editor-after"))));

    // Out: the frame takes the width the view ends with at the start.
    widths.clear();
    w.clickToggle();
    w.time->advance(kFrame);
    const double widest = drawableWidth();
    for (double t = 0; t < 0.5; t += kFrame) {
        w.time->advance(kFrame);
        widths.insert(drawableWidth());
    }
    w.time->advance(0.2);
    EXPECT_EQ(widths, std::set<double>{widest});
    EXPECT_EQ(widest, drawableWidth());
    EXPECT_EQ(drawableWidth(), std::round(view.width() * ratio));
}

/// The mean grey of the detail column in the window's picture, 0 to 255.
double detailGrey(SlideWindow& w)
{
    QCoreApplication::sendPostedEvents(); // the layouts settle, as the event loop would
    const QImage image = w.window.shell().window().grab().toImage();
    const QRect detail(w.detail().mapTo(&w.window.shell().window(), QPoint(0, 0)), w.detail().size());
    const double ratio = image.devicePixelRatio();
    double sum = 0;
    int n = 0;
    for (int y = int(detail.top() * ratio); y < int(detail.bottom() * ratio); y += 7)
        for (int x = int(detail.left() * ratio); x < int(detail.right() * ratio); x += 7, ++n)
            sum += qGray(image.pixel(x, y));
    return n ? sum / n : 0;
}

TEST(SidebarSlideShellTurns, GridAndEditorCrossFade)
{
    controls::setReduceMotionSetting(false);
    SlideWindow w(true);
    w.window.useAppearance(false);
    const app::PlaceFade& fade = w.root().placeFade();
    // Measured just before leaving: what fades out is a picture of the editor as it is now.
    const double editor = detailGrey(w);

    // Out: the editor fades in 0.16 s while the grid comes in over 0.32 s.
    w.root().editorScreen()->leadingTools().backButton().click();
    ASSERT_TRUE(w.window.waitForGrid());
    EXPECT_TRUE(fade.isFading());
    w.time->advance(0.06);
    EXPECT_GT(fade.editorOpacity(), 0);
    EXPECT_LT(fade.editorOpacity(), 1);
    const double leaving = detailGrey(w);
    controls::testing::saveScreenshot(w.window.shell().window(), QStringLiteral("app-cross-fade-leaving"));
    w.time->advance(0.12);
    EXPECT_EQ(fade.editorOpacity(), 0) << "the editor is gone after 0.16 s";
    EXPECT_TRUE(fade.isFading()) << "while the grid still comes in";
    w.time->advance(1.0);
    EXPECT_FALSE(fade.isFading());
    EXPECT_FALSE(fade.isVisible());
    const double grid = detailGrey(w);
    EXPECT_LT(editor, grid - 20) << "the editor's canvas is darker than the light grid";
    EXPECT_GT(leaving, editor + 5) << "midway the grid already shows";

    // In: both over 0.32 s. The grid as it is now is what fades out (its thumbnails may have
    // come in since).
    const double gridNow = detailGrey(w);
    w.window.openInEditor(0);
    EXPECT_TRUE(fade.isFading());
    w.time->advance(0.08);
    EXPECT_GT(fade.editorOpacity(), 0);
    EXPECT_LT(fade.editorOpacity(), 1);
    const double entering = detailGrey(w);
    controls::testing::saveScreenshot(w.window.shell().window(), QStringLiteral("app-cross-fade-entering"));
    w.time->advance(0.3);
    EXPECT_FALSE(fade.isFading());
    // The live editor may have drawn its photo meanwhile: compared with how it looks now.
    const double entered = detailGrey(w);
    EXPECT_GT(entering, entered + 5);
    EXPECT_LT(entering, gridNow - 5);
}

TEST(SidebarSlideShellTurns, LeavingTheEditorResizesTheFrozenGridOnceWhenItThaws)
{
    controls::setReduceMotionSetting(false);
    SlideWindow w(true);
    ResizeCounter resizes(w.grid());
    w.root().editorScreen()->leadingTools().backButton().click();
    ASSERT_TRUE(w.window.waitForGrid());
    w.time->advance(1.0);
    EXPECT_FALSE(w.root().columnsHidden()) << "slid back in";
    EXPECT_EQ(w.grid().width(), w.detail().width());
    EXPECT_LE(resizes.count, 1);
}

} // namespace

