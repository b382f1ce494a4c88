// The white-balance eyedropper in the real window: a click on a patch too dark to measure tells
// the user so in the notice pill and leaves the balance and the armed eyedropper as they were.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "canvas/CanvasView.h"
#include "controls/NoticePill.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "library/LibraryStore.h"
#include "panels/AdjustmentColumn.h"
#include "panels/ColumnRows.h"
#include "platform/MainQueue.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

/// A grey scene with a black square in its middle, where the canvas view's centre lands.
testing_support::DngSpec greyWithBlackMiddle()
{
    testing_support::DngSpec spec{.width = 600, .height = 400, .illuminantKelvin = 4300};
    spec.scene = [](int x, int y) {
        const bool middle = x >= 200 && x < 400 && y >= 120 && y < 280;
        return middle ? testing_support::SceneColour{0, 0, 0} : testing_support::SceneColour{0.18, 0.18, 0.18};
    };
    return spec;
}

/// Moves virtual time on until the canvas shows the photo's black middle at its centre and its
/// grey background at its right edge (a frame laid out for the view's present size): frames
/// render on real threads, so the clock alone does not bring them.
bool waitForThePhoto(controls::testing::VirtualTime& time, QWidget& canvas)
{
    return testing_support::drainUntil([&] {
        time.advance(1.0 / 60);
        const QImage shot = canvas.grab().toImage();
        const QPoint centre = shot.rect().center();
        return qGray(shot.pixel(centre)) < 30 && qGray(shot.pixel(shot.width() - 4, centre.y())) > 60;
    });
}

TEST(WhitePointNotice, APickOnABlackPatchSaysSoAndKeepsTheBalanceAndTheEyedropper)
{
    controls::testing::VirtualTime time;
    app_testing::ShellWindow w({app_testing::ShellWindow::MadeRaw{"black-middle.dng", greyWithBlackMiddle()}});
    w.openInEditor(0);
    editor::EditorModel& editor = *editor::LibraryEditor::modelOf(w.shell().library());
    ASSERT_TRUE(testing_support::drainUntil([&] { return editor.status().imageSize()[0] > 0; }));
    auto& screen = *w.root().editorScreen();
    ASSERT_TRUE(waitForThePhoto(time, screen.canvasView()));
    time.advance(1.0); // the columns finish sliding
    ASSERT_TRUE(waitForThePhoto(time, screen.canvasView()));
    auto* inspector = qobject_cast<panels::Inspector*>(screen.inspector());
    ASSERT_NE(inspector, nullptr);
    QTest::mouseClick(&inspector->whitePointButton(), Qt::LeftButton);
    ASSERT_TRUE(editor.status().eyedropper());
    const core::Adjustments before = editor.adjust().value();

    canvas::CanvasView& canvas = screen.canvasView();
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, canvas.rect().center());
    controls::NoticePill& pill = w.root().noticePill();
    ASSERT_TRUE(testing_support::drainUntil([&] { return pill.isPresenting(); }));
    EXPECT_EQ(pill.shownText(), QStringLiteral("That spot is too dark or too bright to measure. Try a mid grey."));
    EXPECT_TRUE(pill.showsWarning());
    EXPECT_EQ(editor.adjust().value(), before) << "the old balance stays";
    EXPECT_TRUE(editor.status().eyedropper()) << "armed for another try";

    time.advance(0.3); // the pill's fade-in
    EXPECT_TRUE(pill.isVisible());
    EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(w.shell().window(), "app-white-point-too-dark")));
    time.advance(2.0);
    EXPECT_FALSE(pill.isPresenting()) << "the notice clears itself";

    // The same in the dark appearance, with a second try of the still armed eyedropper.
    w.useAppearance(true);
    ASSERT_TRUE(waitForThePhoto(time, canvas));
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, canvas.rect().center());
    ASSERT_TRUE(testing_support::drainUntil([&] { return pill.isPresenting(); }));
    time.advance(0.3);
    EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(w.shell().window(), "app-white-point-too-dark-dark")));
}

} // namespace
