// From the sample folder to a developed, edited, saved and undone photo, through the real store,
// editor model, canvas and screen.
#include "ScreenHarness.h"

#include "controls/AppearanceStyle.h"
#include "editor_views/Filmstrip.h"
#include "editor_views/PhotoBar.h"
#include "editor_views/StatusOverlay.h"
#include "library/LibraryStore.h"
#include "panels/AdjustmentColumn.h"
#include "panels/SliderRow.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

/// Mean absolute difference of two frames over their red, green and blue channels (0…255).
double meanDifference(const QImage& a, const QImage& b)
{
    // Frames that cannot be compared count as completely different, so a wait for a match (below
    // 1) cannot end on a missing or resized frame.
    if (a.size() != b.size() || a.isNull())
        return 255;
    double sum = 0;
    int samples = 0;
    // One pixel in sixteen is enough for an average: a 400 × 300 frame gives 100 × 75 points and
    // so 22500 channel samples.
    for (int y = 0; y < a.height(); y += 4)
        for (int x = 0; x < a.width(); x += 4) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
            samples += 3;
        }
    return sum / std::max(samples, 1);
}

/// Drags the inspector's exposure row by `dx` points in six moves, one per display refresh.
void dragExposure(ScreenHarness& h, double dx)
{
    // A failed ASSERT returns from this helper alone. The calling test goes on with nothing
    // dragged and then fails on its own expectations.
    auto* inspector = dynamic_cast<panels::Inspector*>(h.screen->inspector());
    ASSERT_NE(inspector, nullptr);
    panels::SliderRow* row = inspector->row("exposure");
    ASSERT_NE(row, nullptr);
    const QPointF start(80, 28);
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        // Qt names the button that caused the event apart from the buttons still held. A move is
        // caused by no button, and a release no longer counts the left button among those held.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, row->mapToGlobal(at), button, held, Qt::NoModifier);
        // The event goes straight to the row and is handled before the call returns, so no hit
        // test or event loop pass stands between two moves.
        QCoreApplication::sendEvent(row, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int i = 1; i <= 6; ++i) {
        // The position is measured from the start, not from the previous move: a `dx` of 60 gives
        // offsets of 10, 20, 30, 40, 50 and 60.
        send(QEvent::MouseMove, start + QPointF(dx * i / 6, 0), Qt::LeftButton);
        h.advance(1.0 / 60.0);
    }
    // The release repeats the place of the last move, so it ends the drag without adding to the
    // change.
    send(QEvent::MouseButtonRelease, start + QPointF(dx, 0), Qt::NoButton);
}

TEST(EditorEndToEnd, AnExposureDragRedrawsTheCanvasSavesTheSidecarAndUndoRestoresBoth)
{
    ScreenHarness h(3);
    h.open(1);
    // This is a copy, so its path still names the undo stack to look at after the edits.
    const core::Photo photo = *h.model().photo();
    const QImage original = h.presentedImage();
    ASSERT_FALSE(original.isNull());
    // The snapshot is taken after opening, so whatever opening leaves on disk belongs to the
    // baseline and not to the drag.
    const auto filesBefore = h.sidecars();

    dragExposure(h, 60);
    EXPECT_GT(h.model().adjust().value().exposure, 0.0);
    ASSERT_TRUE(h.settleUntil([&] { return meanDifference(h.presentedImage(), original) > 5; }))
        << "the canvas shows the brighter photo";
    EXPECT_EQ(h.model().undoStack(photo.url).size(), 1u) << "one drag, one undo step";

    // The autosave waits 0.8 s after the last change.
    EXPECT_EQ(h.sidecars(), filesBefore);
    // The drag let 1/60 s pass after its last move, so this makes about 0.72 s since the last
    // change. The next step of 0.15 s brings it to about 0.87 s, and the two checks lie on either
    // side of the 0.8 s limit.
    h.advance(0.7);
    EXPECT_EQ(h.sidecars(), filesBefore) << "not before 0.8 s";
    h.advance(0.15);
    // Both conditions are needed: an empty unsaved list alone says nothing about what was written,
    // and changed files alone could leave work pending.
    ASSERT_TRUE(h.settleUntil([&] { return h.store->unsaved().empty() && h.sidecars() != filesBefore; }));
    const auto saved = h.sidecars();
    ASSERT_EQ(saved.size(), filesBefore.size() + 1);
    // The new sidecar is looked up as the last entry, so the check relies on it coming after those
    // that were there before.
    EXPECT_NE(std::prev(saved.end())->second.find("exposure"), std::string::npos);

    h.model().undo();
    // The edit value is back as soon as undo returns, while the frame has to be waited for.
    EXPECT_DOUBLE_EQ(h.model().adjust().value().exposure, 0.0);
    ASSERT_TRUE(h.settleUntil([&] { return meanDifference(h.presentedImage(), original) < 1; }))
        << "the frame is the unedited photo again";
    // Undo is a change like any other and starts its own autosave delay, so the clock must pass
    // 0.8 s again.
    h.advance(0.85);
    ASSERT_TRUE(h.settleUntil([&] { return h.store->unsaved().empty(); }));
    // Comparing the whole snapshot also proves that the sidecar added by the drag is gone, not
    // just emptied.
    EXPECT_EQ(h.sidecars(), filesBefore) << "the file is back to what it was";
}

TEST(EditorEndToEnd, HoldingCompareShowsTheOriginalAndChangesNothing)
{
    ScreenHarness h(1);
    h.open(0);
    const QImage original = h.presentedImage();
    dragExposure(h, 80);
    ASSERT_TRUE(h.settleUntil([&] { return meanDifference(h.presentedImage(), original) > 5; }));
    // The edit and the undo depth are noted before the flag is touched. Comparing them afterwards
    // shows that holding compare changes what is displayed and not the photo's edit or history.
    const core::Adjustments edit = h.model().adjust().value();
    const auto undoDepth = h.model().undoStack(h.model().photo()->url).size();

    h.model().status().setShowOriginal(true);
    ASSERT_TRUE(h.settleUntil([&] { return meanDifference(h.presentedImage(), original) < 1; }));
    EXPECT_FALSE(h.screen->statusOverlay().originalRect().isEmpty()) << "the Original caption shows";
    // The edited frame has to come back from the flag alone, without any new change to the
    // adjustments.
    h.model().status().setShowOriginal(false);
    ASSERT_TRUE(h.settleUntil([&] { return meanDifference(h.presentedImage(), original) > 5; }));
    EXPECT_EQ(h.model().adjust().value(), edit);
    EXPECT_EQ(h.model().undoStack(h.model().photo()->url).size(), undoDepth);
}

TEST(EditorEndToEnd, ScreenshotsOfTheEditorInLightAndDark)
{
    // The factory gives the strip thumbnails from the real loader, so the screenshots contain
    // actual pictures.
    ScreenHarness h(4, 1280, 800, true, [] { return browser::ThumbnailSource::fromLoader(); });
    h.open(1);
    dragExposure(h, 40);
    h.advance(0.5);
    auto* strip = h.screen->photoBar().strip();
    ASSERT_NE(strip, nullptr);
    // This is an EXPECT, so the screenshots are still taken when pictures or histogram do not
    // arrive in time, and they show what is absent.
    EXPECT_TRUE(h.settleUntil([&] { return strip->hasPicturesInView() && !h.model().histogram().bins().empty(); }));
    for (const auto& [appearance, name] : {std::pair{controls::Appearance::light, "editor-light"},
                                           std::pair{controls::Appearance::dark, "editor-dark"}}) {
        controls::testing::showInAppearance(*h.screen, appearance);
        h.advance(0.1);
        const QImage shot = saveScreenshot(*h.screen, QString::fromLatin1(name));
        EXPECT_TRUE(hasContent(shot)) << name;
    }
}

} // namespace
