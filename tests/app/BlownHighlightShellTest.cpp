// A RAW photo with a blown highlight opened in the real window: the blown area shows white on
// the canvas, not the flat grey of a highlight clipped at the least sensitive channel.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "canvas/CanvasView.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "library/LibraryStore.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

/// Mid grey with a light three stops past clipping in its middle, its channels clipping at
/// levels of their own, and a warm glow around it.
testing_support::DngSpec greyWithBlownMiddle()
{
    testing_support::DngSpec spec{.width = 600, .height = 400, .illuminantKelvin = 5500};
    spec.channelSaturation = std::array<std::uint16_t, 3>{15400, 16383, 15800};
    spec.scene = [](int x, int y) {
        const double r = std::hypot(x - 300.0, y - 200.0);
        if (r < 70)
            return testing_support::SceneColour{8, 7.5, 6.5};
        const double glow = 4 * std::exp(-(r - 70) / 20);
        return testing_support::SceneColour{0.18 + glow, 0.18 + 0.7 * glow, 0.18 + 0.4 * glow};
    };
    return spec;
}

TEST(BlownHighlightShell, ABlownLightShowsWhiteInTheEditor)
{
    controls::testing::VirtualTime time;
    app_testing::ShellWindow w({app_testing::ShellWindow::MadeRaw{"blown-light.dng", greyWithBlownMiddle()}});
    w.openInEditor(0);
    editor::EditorModel& editor = *editor::LibraryEditor::modelOf(w.shell().library());
    ASSERT_TRUE(testing_support::drainUntil([&] { return editor.status().imageSize()[0] > 0; }));
    canvas::CanvasView& canvas = w.root().editorScreen()->canvasView();
    QImage shot;
    // The photo is drawn when the canvas's centre is no longer the empty background and its
    // right edge shows the grey surround.
    const bool drawn = testing_support::drainUntil([&] {
        time.advance(1.0 / 60);
        shot = canvas.grab().toImage();
        const QPoint centre = shot.rect().center();
        const int edge = qGray(shot.pixel(shot.width() - 4, centre.y()));
        return qGray(shot.pixel(centre)) > 200 && edge > 60 && edge < 200;
    });
    ASSERT_TRUE(drawn);
    // Let any transition and the refinement to full quality finish, then look again.
    for (int i = 0; i < 120; ++i)
        time.advance(1.0 / 60);
    ASSERT_TRUE(testing_support::drainUntil([&] {
        time.advance(1.0 / 60);
        shot = canvas.grab().toImage();
        return qGray(shot.pixel(shot.rect().center())) >= 250;
    }));
    const QPoint centre = shot.rect().center();
    for (const QPoint offset : {QPoint(0, 0), QPoint(-8, -8), QPoint(8, 8), QPoint(-8, 8), QPoint(8, -8)}) {
        const QRgb p = shot.pixel(centre + offset);
        EXPECT_GE(qRed(p), 250);
        EXPECT_GE(qGreen(p), 250);
        EXPECT_GE(qBlue(p), 250);
    }
    ASSERT_TRUE(w.waitForEditorPictures(time));
    EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(w.shell().window(), "app-blown-highlight")));
}

} // namespace
