// The appearance chosen in Settings reaches every part of the main window at once, in the library
// and in the editor, and choosing the other one brings everything back: a person sees it as the
// colour of the menu bar, the window's header line, the sidebar, the editor's header and its
// inspector column.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/SettingsWindow.h"
#include "app/Sidebar.h"
#include "browser/PhotoGridView.h"
#include "controls/FlatSegmented.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/EditorTools.h"
#include "editor_views/LeadingTools.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using app_testing::ShellWindow;

enum class Look { light, dark };

/// The middle grey value of `area` (window coordinates) in `picture`: text and icons drawn on a
/// region take too few pixels to move it, the region's own background decides.
int medianGrey(const QImage& picture, const QRect& area)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const double scale = image.devicePixelRatio();
    const QRect pixels(QPoint(int(area.left() * scale), int(area.top() * scale)), area.size() * scale);
    std::vector<int> greys;
    for (int y = std::max(pixels.top(), 0); y <= std::min(pixels.bottom(), image.height() - 1); ++y) {
        for (int x = std::max(pixels.left(), 0); x <= std::min(pixels.right(), image.width() - 1); ++x)
            greys.push_back(qGray(image.pixel(x, y)));
    }
    if (greys.empty())
        return -1;
    std::nth_element(greys.begin(), greys.begin() + greys.size() / 2, greys.end());
    return greys[greys.size() / 2];
}

/// `widget`'s rectangle in the coordinates of its window.
QRect inWindow(const QWidget& widget) { return QRect(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size()); }

struct Region {
    const char* name;
    QRect area;
};

/// Chooses the appearance titled `title` ("Light", "Dark") with a click on the settings window's
/// own control, as a person does.
void chooseInSettings(ShellWindow& w, int segment)
{
    w.shell().showSettings();
    app::SettingsWindow* settings = w.shell().settingsWindow();
    ASSERT_NE(settings, nullptr);
    controls::FlatSegmented& control = settings->appearance();
    const QPoint at = control.segmentRect(segment).center().toPoint();
    QWidget* button = control.childAt(at);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->mapFrom(&control, at));
    platform::mainQueue().drain();
    QCoreApplication::processEvents(); // the palette change reaches the widgets as events
}

constexpr int kLightSegment = 1;
constexpr int kDarkSegment = 2;

void expectLook(ShellWindow& w, const std::vector<Region>& regions, Look look, const QString& screenshot)
{
    const QImage picture = controls::testing::saveScreenshot(w.shell().window(), screenshot);
    for (const Region& region : regions) {
        SCOPED_TRACE(region.name);
        const int grey = medianGrey(picture, region.area);
        if (look == Look::dark)
            EXPECT_LT(grey, 80) << "stays light in the dark appearance";
        else
            EXPECT_GT(grey, 200) << "stays dark in the light appearance";
    }
}

std::vector<Region> windowRegions(ShellWindow& w)
{
    app::MainWindow& window = w.shell().window();
    return {
        {"menu bar", window.menuBar()->geometry()},
        {"header line", inWindow(window.toolbar())},
    };
}

TEST(AppearanceSwitch, TheLibraryFollowsTheChoiceMadeInSettings)
{
    ShellWindow w;
    ASSERT_TRUE(w.waitForGridPictures());
    auto regions = windowRegions(w);
    auto* sidebar = w.root().findChild<app::Sidebar*>();
    ASSERT_NE(sidebar, nullptr);
    regions.push_back({"sidebar", inWindow(*sidebar)});
    regions.push_back({"grid", inWindow(w.gridView())});

    chooseInSettings(w, kDarkSegment);
    expectLook(w, regions, Look::dark, "app-appearance-library-dark");
    chooseInSettings(w, kLightSegment);
    expectLook(w, regions, Look::light, "app-appearance-library-light");
}

TEST(AppearanceSwitch, TheEditorFollowsTheChoiceMadeInSettings)
{
    controls::testing::VirtualTime time;
    ShellWindow w;
    w.openInEditor(0);
    // The photo's size is known before time moves on, as it would be in a real second.
    editor::EditorModel& model = *editor::LibraryEditor::modelOf(w.shell().library());
    ASSERT_TRUE(testing_support::drainUntil([&] { return model.status().imageSize()[0] > 0; }));
    time.advance(1.0); // the hand-over from the grid ends: no picture of the grid stays over it
    ASSERT_TRUE(w.waitForEditorPhoto(time));
    editor_views::EditorScreen* editor = w.root().editorScreen();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->inspector(), nullptr);
    auto regions = windowRegions(w);
    regions.push_back({"editor header", inWindow(editor->leadingTools())});
    regions.push_back({"inspector tools", inWindow(editor->tools())});
    regions.push_back({"inspector", inWindow(*editor->inspector())});

    // The canvas draws its margin anew in the other appearance: the photo comes back fitted.
    chooseInSettings(w, kDarkSegment);
    ASSERT_TRUE(w.waitForEditorPictures(time));
    expectLook(w, regions, Look::dark, "app-appearance-editor-dark");
    chooseInSettings(w, kLightSegment);
    ASSERT_TRUE(w.waitForEditorPictures(time));
    expectLook(w, regions, Look::light, "app-appearance-editor-light");
}

} // namespace
