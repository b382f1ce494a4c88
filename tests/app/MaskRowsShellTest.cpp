// The rows of the real editor's mask list: their icons come in where they belong and act only
// where the user sees them, so a click on a row's name selects and never deletes or hides; and
// a row's hover look goes with the pointer, also when the pointer left through its context menu.
#include "EditorInWindow.h"
#include "controls/Points.h"
#include "controls/WidgetHarness.h"
#include "canvas/CanvasView.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "editor/MaskState.h"
#include "editor_views/EditorScreen.h"
#include "library/LibraryStore.h"
#include "panels/AdjustmentColumn.h"
#include "panels/MaskDetail.h"
#include "panels/MaskPanel.h"
#include "panels/MaskRow.h"
#include "panels/ModeBadge.h"
#include "panels/RowIcon.h"
#include "panels/ShapeRow.h"
#include "platform/MainQueue.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using app_testing::EditorInWindow;
using Kind = core::MaskComponent::Kind;
using Mode = core::MaskComponent::Mode;

const std::vector<core::LocalMask>& editMasks(EditorInWindow& e) { return e.editor().adjust().value().masks; }

/// The photo's masks as a user made them in an earlier visit: three masks of one shape each, the
/// first with two more shapes. The editor then steps to the next photo and back, so that the
/// list's rows are new: the first two have been neither hovered nor selected.
void makeMasksAndComeBack(EditorInWindow& e)
{
    e.newMask(Kind::radial);
    panels::MaskPanel& panel = e.inspector().maskPanel();
    panel.addShape(Kind::linear, Mode::add);
    panel.addShape(Kind::radial, Mode::subtract);
    e.newMask(Kind::linear);
    e.newMask(Kind::radial);
    ASSERT_EQ(editMasks(e).size(), 3u);
    library::LibraryStore& library = e.w.shell().library();
    const auto opened = [&](std::size_t index) {
        return testing_support::drainUntil(
            [&] { return e.editor().photo() && e.editor().photo()->url == library.visible()[index].url; });
    };
    library.openInEditor(library.visible()[1]);
    ASSERT_TRUE(opened(1));
    library.openInEditor(library.visible()[0]);
    ASSERT_TRUE(opened(0));
    ASSERT_TRUE(testing_support::drainUntil([&] { return editMasks(e).size() == 3u; }));
    if (!e.editor().status().masking()) {
        e.screen().canvasView().setFocus(Qt::OtherFocusReason);
        e.type(Qt::Key_M);
    }
    ASSERT_TRUE(e.editor().status().masking());
    ASSERT_EQ(e.editor().masks().selected(), editMasks(e)[2].id) << "the last mask made is selected again";
}

panels::MaskRow& maskRowAt(EditorInWindow& e, std::size_t index)
{
    panels::MaskRow* row = e.inspector().maskPanel().maskRow(editMasks(e).at(index).id);
    EXPECT_NE(row, nullptr);
    return *row;
}

TEST(MaskRowsShell, AfterAHoverAClickOnAMasksNameSelectsItAndChangesNothing)
{
    EditorInWindow e;
    makeMasksAndComeBack(e);
    const std::vector<core::LocalMask> before = editMasks(e);
    const std::size_t steps = e.editor().undoStack(e.editor().photo()->url).size();

    // A quick click: the pointer comes onto the name and presses at once, while the icons that
    // the hover calls are still coming in. Each row is clicked at its own place along the name.
    for (const std::size_t index : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(index);
        panels::MaskRow& row = maskRowAt(e, index);
        const QRectF name = row.nameRect();
        const QPoint at(qRound(name.left() + (index + 1) * name.width() / 4), row.height() / 2);
        e.hover(row, at);
        ASSERT_TRUE(row.isHovered());
        e.click(row, at);
        EXPECT_EQ(e.editor().masks().selected(), before[index].id) << "the click selects the mask";
        EXPECT_EQ(editMasks(e), before) << "nothing deleted, hidden or inverted";
        for (const panels::RowIcon* icon : {&row.deleteButton(), &row.invertButton(), &row.visibilityButton()})
            EXPECT_FALSE(icon->isHovered()) << icon->help().toStdString() << ": no hover look away from the pointer";
        EXPECT_EQ(e.editor().undoStack(e.editor().photo()->url).size(), steps);
    }

    // Once in its place, an icon does what it shows.
    controls::testing::VirtualTime time;
    time.advance(0.5);
    panels::MaskRow& row = maskRowAt(e, 0);
    panels::RowIcon& eye = row.visibilityButton();
    e.hover(row, row.nameRect().center().toPoint());
    time.advance(0.5);
    const QPoint eyeAt = eye.geometry().center();
    ASSERT_GT(eyeAt.x(), row.nameRect().right()) << "the icons stand after the name";
    e.hover(row, eyeAt);
    e.click(row, eyeAt);
    EXPECT_FALSE(editMasks(e)[0].enabled) << "the eye hides the mask's adjustments";
}

/// The pointer goes over the mask rows and then off the list, whatever the last window left
/// under it: no row is hovered after.
void moveOffTheList(EditorInWindow& e)
{
    for (std::size_t index = 0; index < editMasks(e).size(); ++index)
        e.hover(maskRowAt(e, index), QPoint(2, 2));
    e.hover(e.screen().canvasView(), e.screen().canvasView().rect().center());
}

/// Whether the row as drawn now shows ink (text or glyph) anywhere in `columns` (its x range)
/// of its middle band: a pixel far from the row's own fill just above that band.
bool inkIn(QWidget& row, int fromX, int toX)
{
    const QImage image = row.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double scale = image.width() / double(row.width());
    const int top = int(row.height() * 0.3 * scale), bottom = int(row.height() * 0.7 * scale);
    const QColor fill = image.pixelColor(int(fromX * scale), int(2 * scale));
    for (int y = top; y < bottom; ++y) {
        for (int x = int(fromX * scale); x < std::min(int(toX * scale), image.width()); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue()) > 120)
                return true;
        }
    }
    return false;
}

TEST(MaskRowsShell, AClickOnTheEndOfALongNameSelectsAndTheNameStopsBeforeTheIcons)
{
    // Straight onto the end of the name, where each of the hidden icons waits: a click at once,
    // and one while the icons are still fading in.
    const std::pair<const char*, panels::RowIcon& (panels::MaskRow::*)() const> icons[] = {
        {"delete", &panels::MaskRow::deleteButton},
        {"invert", &panels::MaskRow::invertButton},
        {"visibility", &panels::MaskRow::visibilityButton},
    };
    for (const auto& [name, icon] : icons) {
        for (const double wait : {0.0, 0.07}) {
            SCOPED_TRACE(std::string(name) + (wait > 0 ? ", mid-fade" : ", at once"));
            EditorInWindow e;
            makeMasksAndComeBack(e);
            const core::Uuid id = editMasks(e)[0].id;
            e.editor().renameMask(id, true, "Sky over the left hand side of the frame, above the hills and the lake");
            panels::MaskRow& row = maskRowAt(e, 0);
            moveOffTheList(e);
            controls::testing::VirtualTime time;
            time.advance(0.5);
            const std::vector<core::LocalMask> before = editMasks(e);
            const std::size_t steps = e.editor().undoStack(e.editor().photo()->url).size();
            ASSERT_FALSE((row.*icon)().isPresent());
            const QRect waiting = (row.*icon)().geometry();
            const int iconsLeft = row.deleteButton().geometry().left();
            ASSERT_TRUE(inkIn(row, waiting.left(), waiting.right())) << "at rest the name runs where the icon waits";

            const QPoint at = waiting.center();
            e.hover(row, at);
            ASSERT_TRUE(row.isHovered());
            EXPECT_FALSE(inkIn(row, iconsLeft, row.width())) << "the name is drawn cut before the icons";
            EXPECT_LE(row.nameRect().right(), iconsLeft);
            time.advance(wait);
            e.click(row, at);
            EXPECT_EQ(e.editor().masks().selected(), id) << "the click on the name selects the mask";
            EXPECT_EQ(editMasks(e), before) << "nothing deleted, inverted or hidden";
            EXPECT_EQ(e.editor().undoStack(e.editor().photo()->url).size(), steps);
        }
    }
}

// A row whose icons stand at rest (selected, inverted) gives its name all the room before them.
TEST(MaskRowsShell, ANameRunsUpToTheIconsThatShowAtRest)
{
    EditorInWindow e;
    makeMasksAndComeBack(e);
    controls::testing::VirtualTime time;
    e.editor().toggleMaskInvert(editMasks(e)[1].id, true);
    e.editor().selectMask(editMasks(e)[0].id, std::nullopt);
    moveOffTheList(e);
    time.advance(0.5);
    for (const std::size_t index : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(index == 0 ? "selected" : "inverted");
        panels::MaskRow& row = maskRowAt(e, index);
        ASSERT_FALSE(row.isHovered());
        const panels::RowIcon& first = index == 0 ? row.deleteButton() : row.invertButton();
        ASSERT_TRUE(first.isPresent());
        EXPECT_NEAR(first.geometry().left() - row.nameRect().right(), controls::points(panels::ListRow::kMinimumGapPoints), 1);
    }
}

TEST(MaskRowsShell, AfterAHoverAClickOnAShapesNameSelectsItAndRemovesNothing)
{
    EditorInWindow e;
    makeMasksAndComeBack(e);
    panels::MaskRow& maskRow = maskRowAt(e, 0);
    e.hover(maskRow, maskRow.nameRect().center().toPoint());
    e.click(maskRow, maskRow.nameRect().center().toPoint());
    panels::MaskDetail* detail = e.inspector().maskPanel().detail();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(testing_support::drainUntil([&] { return detail->shapeRows().size() == 3u; }));
    const core::LocalMask before = editMasks(e)[0];
    ASSERT_EQ(e.editor().masks().component(), before.components[2].id) << "the last shape comes selected";

    for (const std::size_t index : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(index);
        panels::ShapeRow& row = *detail->shapeRows()[index];
        // Along the name, after the badge.
        const QPoint at(row.badge().geometry().right() + 20 + 25 * int(index), row.height() / 2);
        e.hover(row, at);
        ASSERT_TRUE(row.isHovered());
        e.click(row, at);
        EXPECT_EQ(e.editor().masks().component(), before.components[index].id) << "the click selects the shape";
        EXPECT_EQ(editMasks(e)[0], before) << "no shape removed";
    }
}

TEST(MaskRowsShell, TheHoverLookGoesWhenThePointerLeftThroughTheContextMenu)
{
    EditorInWindow e;
    makeMasksAndComeBack(e);
    controls::testing::VirtualTime time;
    panels::MaskRow& row = maskRowAt(e, 0);
    const QPoint at = row.nameRect().center().toPoint();
    e.hover(row, at);
    time.advance(0.5);
    ASSERT_GT(row.hoverFill(), 0);

    e.click(row, at, Qt::RightButton);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // Under X11 and Wayland the menu grabs the pointer, and the row under it hears nothing more
    // of it: no leave now, nor when the pointer comes back into the window elsewhere. The
    // offscreen platform sends a leave at once; the row is put back as those desktops leave it.
    const QPointF local(at);
    QEnterEvent stillHere(local, local, row.mapToGlobal(local));
    QCoreApplication::sendEvent(&row, &stillHere);
    ASSERT_TRUE(row.isHovered());
    QAction* invert = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Invert"))
            invert = action;
    ASSERT_NE(invert, nullptr);
    const QPoint item = menu->actionGeometry(invert).center();
    const QPoint beyond = menu->mapToGlobal(item) + QPoint(0, 4);
    QTest::mouseMove(menu, item);
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, item); // the menu closes and goes
    platform::mainQueue().drain();
    ASSERT_TRUE(editMasks(e)[0].invert);
    // The pointer goes on in the window from where the menu's item was, off the row.
    ASSERT_FALSE(row.rect().contains(row.mapFromGlobal(beyond)));
    QCursor::setPos(beyond);
    platform::mainQueue().drain();

    time.advance(0.5);
    EXPECT_FALSE(row.isHovered());
    EXPECT_EQ(row.hoverFill(), 0) << "no hover fill left behind";
    EXPECT_FALSE(row.deleteButton().isPresent()) << "nor the hover's icons";
}

} // namespace
