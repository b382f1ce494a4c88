/*
 * Sends synthetic mouse, wheel, pinch and context-menu events to an editor canvas widget and
 * checks what they do to its zoom, centre, crop, masks and cursor. A typical test builds an
 * EditorCanvas, puts it in a mode, reads the layout, sends the input, runs the canvas for a moment
 * and reads the layout or model again. Positions start as widget points: pixelAt turns them into
 * drawable pixels, displayedPointAt turns those into image points, and widgetPoint comes back from
 * view coordinates.
 */
#include "EditorCanvas.h"

#include "editor/CropTool.h"
#include "editor/MaskToolGeometry.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

/// The displayed-image point drawn at drawable pixel `p`.
canvas::Point displayedPointAt(const canvas::CanvasLayout& layout, canvas::Point p)
{
    // Undoes the zoom: the distance from the viewport centre is divided by the effective zoom,
    // which must not be zero. At zoom 2 a pixel 100 to the right of that centre shows the image
    // point 50 to the right of the layout's centre.
    const double z = layout.effectiveZoom();
    const canvas::Point c = layout.effectiveCenter();
    const canvas::Point v = layout.viewportCenter();
    return {c.x + (p.x - v.x) / z, c.y + (p.y - v.y) / z};
}

// An empty optional stands for fit to the canvas, both as the start and as the expected end.
struct DragCase {
    const char* name;
    std::optional<double> startZoom;
    double distance;             ///< points, to the right
    std::optional<double> endZoom;
    double centerShift;          ///< displayed-image pixels the centre moves left
};

TEST(CanvasPointer, ShortDragsAreClicksAndLongerOnesPan)
{
    // The rows sit on both sides of the 3-point limit between click and drag. In the last one, 3
    // points at zoom 2 come to 3 / 2 = 1.5 displayed-image pixels, counting one drawable pixel to
    // the point.
    const DragCase cases[] = {
        {"2.9 pt at fit is a click: zoom 1.25 around the point", std::nullopt, 2.9, 1.25, 0},
        {"3 pt at fit pans, and panning at fit does nothing", std::nullopt, 3.0, std::nullopt, 0},
        {"2.9 pt zoomed in is a click: back to fit", 2.0, 2.9, std::nullopt, 0},
        {"3 pt zoomed in pans by the whole distance", 2.0, 3.0, 2.0, 1.5},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditorCanvas h;
        if (c.startZoom) {
            h.canvas->setZoom(*c.startZoom, std::nullopt);
            h.run(0.05);
        }
        const QPointF start(200, 170);
        const QPointF end = start + QPointF(c.distance, 0);
        const canvas::CanvasLayout before = h.canvas->layout();
        // Taken at the release position, not at the press, and before any event is sent: a click
        // must hold this image point still.
        const canvas::Point under = displayedPointAt(before, h.pixelAt(end));

        h.press(start);
        h.move(end);
        h.release(end);
        h.run(0.4);

        const canvas::CanvasLayout after = h.canvas->layout();
        EXPECT_EQ(after.zoom.has_value(), c.endZoom.has_value());
        if (c.endZoom) {
            EXPECT_NEAR(after.zoom.value_or(0), *c.endZoom, 1e-9);
        }
        // Only the first row gets here, as it alone starts at fit and ends at a fixed zoom. Half
        // an image pixel of drift is allowed.
        if (c.endZoom && !c.startZoom) { // the clicked photo point stays under the pointer
            const canvas::Point still = displayedPointAt(after, h.pixelAt(end));
            EXPECT_NEAR(still.x, under.x, 0.5);
            EXPECT_NEAR(still.y, under.y, 0.5);
        }
        if (c.startZoom && c.endZoom) {
            EXPECT_NEAR(before.effectiveCenter().x - after.effectiveCenter().x, c.centerShift, 1e-9);
        }
    }
}

TEST(CanvasPointer, ClickBesideThePhotoAtFitDoesNothing)
{
    EditorCanvas h(600, 300); // a wide canvas leaves room beside the photo
    const QPointF beside(4, 150);
    ASSERT_FALSE(h.canvas->layout().imagePoint(h.pixelAt(beside)));
    QTest::mouseClick(h.view.get(), Qt::LeftButton, {}, beside.toPoint());
    h.run(0.4);
    EXPECT_FALSE(h.canvas->layout().zoom);
}

/// Records the context menus and presses that reach the canvas's parent.
class RecordingParent final : public QWidget {
public:
    int menus = 0;
    int presses = 0;

protected:
    void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST(CanvasPointer, CtrlClickTogglesTheZoomAndContextMenusAreTheParentsToOpen)
{
    EditorCanvas h;
    RecordingParent parent;
    parent.resize(h.view->size());
    h.view->setParent(&parent);
    parent.show();
    // Reparenting hides a widget in Qt, so the view has to be shown again.
    h.view->show();
    h.run(0.1);
    const QPoint at(240, 180);

    QTest::mouseClick(h.view.get(), Qt::LeftButton, Qt::ControlModifier, at);
    h.run(0.4);
    EXPECT_NEAR(h.canvas->layout().zoom.value_or(0), 1.25, 1e-9) << "a Ctrl-click is a click";
    EXPECT_EQ(parent.presses, 0);
    EXPECT_EQ(parent.menus, 0);

    QTest::mouseClick(h.view.get(), Qt::RightButton, {}, at);
    h.run(0.4);
    EXPECT_NEAR(h.canvas->layout().zoom.value_or(0), 1.25, 1e-9) << "the right button leaves the zoom";
    EXPECT_EQ(parent.presses, 1) << "the right press goes on to the parent";

    for (const auto reason : {QContextMenuEvent::Mouse, QContextMenuEvent::Keyboard}) {
        QContextMenuEvent menu(reason, at, h.view->mapToGlobal(at));
        QApplication::sendEvent(h.view.get(), &menu);
    }
    EXPECT_EQ(parent.menus, 2) << "right button and Menu key menus reach the parent";
    // The harness owns the view, yet a QWidget deletes its children, and `parent` is destroyed
    // before `h`. Detaching the view keeps it from being deleted twice. The checks above are
    // EXPECTs, which carry on after a failure, so this line is still reached.
    h.view->setParent(nullptr);
}

// The filled delta tells the devices apart: a wheel sends an angle, where 120 is one notch in Qt's
// eighths of a degree, and a trackpad sends pixels. The phase is NoScrollPhase for both, so it
// gives the canvas no hint.
void sendWheel(QWidget& view, QPointF at, QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(at, view.mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &event);
}

void sendPinch(QWidget& view, QPointF at, double magnification)
{
    // The 2 is the finger count. `magnification` is a relative change, so 0.2 asks for a zoom
    // about a fifth larger.
    QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at,
                              view.mapToGlobal(at), magnification, QPointF());
    QApplication::sendEvent(&view, &event);
}

struct GestureCase {
    const char* name;
    std::function<void(QWidget&, QPointF)> send;
    bool zooms; ///< else it pans
};

TEST(CanvasPointer, WheelAndPinchZoomOrPanButChangeNothingWhileCropping)
{
    const GestureCase cases[] = {
        {"mouse wheel zooms", [](QWidget& v, QPointF p) { sendWheel(v, p, {}, {0, 120}, Qt::NoModifier); }, true},
        {"trackpad scroll pans", [](QWidget& v, QPointF p) { sendWheel(v, p, {10, 6}, {}, Qt::NoModifier); }, false},
        {"trackpad scroll with Ctrl zooms",
         [](QWidget& v, QPointF p) { sendWheel(v, p, {0, 30}, {}, Qt::ControlModifier); }, true},
        {"pinch zooms", [](QWidget& v, QPointF p) { sendPinch(v, p, 0.2); }, true},
    };
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditorCanvas h;
        // A fixed zoom gives `before.zoom` a value to compare with; at fit it would be empty and a
        // pan would do nothing.
        h.canvas->setZoom(1.0, std::nullopt);
        h.run(0.05);
        const canvas::CanvasLayout before = h.canvas->layout();
        c.send(*h.view, QPointF(250, 150));
        h.run(0.05);
        const canvas::CanvasLayout moved = h.canvas->layout();
        if (c.zooms) {
            EXPECT_GT(moved.zoom.value_or(0), before.zoom.value_or(0));
        } else {
            EXPECT_NE(moved.effectiveCenter(), before.effectiveCenter());
        }

        h.model->beginCropping();
        h.run(0.05);
        ASSERT_TRUE(h.model->status().cropping());
        // Read again once crop mode is on, because entering it may change the zoom or centre by
        // itself and the gesture must be judged alone.
        const canvas::CanvasLayout cropping = h.canvas->layout();
        const core::Adjustments edit = h.model->adjust().value();
        c.send(*h.view, QPointF(250, 150));
        h.run(0.05);
        EXPECT_EQ(h.canvas->layout().zoom, cropping.zoom);
        EXPECT_EQ(h.canvas->layout().center, cropping.center);
        EXPECT_EQ(h.model->adjust().value(), edit);
    }
}

TEST(CanvasPointer, CropHandlesAreReachedThroughTheCanvas)
{
    EditorCanvas h;
    h.model->beginCropping();
    // A free aspect lets the corner follow the pointer both ways; a fixed ratio would tie the
    // height to the width.
    h.model->crop().setAspect(editor::CropState::Aspect::free);
    h.run(0.1);
    const auto rect = h.model->cropTool().cropRectInView();
    ASSERT_TRUE(rect);
    const std::size_t steps = h.model->undoStack(h.photo.url).size();

    // Drag the bottom-left corner 40 points right and up.
    const QPointF corner = h.widgetPoint({rect->x, rect->y});
    h.press(corner);
    EXPECT_TRUE(h.model->crop().dragging());
    h.move(corner + QPointF(20, -20));
    // Offsets count from the press, not from the previous move: the corner ends 40 points away,
    // not 20 + 40 = 60.
    h.move(corner + QPointF(40, -40));
    h.release(corner + QPointF(40, -40));
    h.run(0.05);

    const auto dragged = h.model->cropTool().cropRectInView();
    ASSERT_TRUE(dragged);
    // Widget y grows downwards and the crop rectangle's y upwards, so moving the pointer by -40
    // raises y by 40. The right edge must stay put, which shows that the crop was resized and not
    // moved as a whole.
    EXPECT_NEAR(dragged->x, rect->x + 40, 1.0);
    EXPECT_NEAR(dragged->y, rect->y + 40, 1.0);
    EXPECT_NEAR(dragged->maxX(), rect->maxX(), 1.0);
    EXPECT_FALSE(h.model->crop().dragging());
    EXPECT_EQ(h.model->undoStack(h.photo.url).size(), steps + 1) << "one press, one step";

    // A double click inside keeps the crop and leaves crop mode.
    const QPoint inside = h.widgetPoint({dragged->midX(), dragged->midY()}).toPoint();
    QTest::mouseDClick(h.view.get(), Qt::LeftButton, {}, inside);
    h.run(0.05);
    EXPECT_FALSE(h.model->status().cropping());
    EXPECT_GT(h.model->adjust().value().cropLeft, 0);
}

core::LocalMask radialMask(double cx, double cy, double radius)
{
    // A radial component keeps its centre in `start` and its two radii, not a second point, in
    // `end`: radialMask(0.3, 0.3, 0.08) gives start {0.3, 0.3} and end {0.08, 0.08}.
    core::MaskComponent shape;
    shape.kind = core::MaskComponent::Kind::radial;
    shape.start = {cx, cy};
    shape.end = {radius, radius};
    core::LocalMask mask;
    mask.components.push_back(shape);
    return mask;
}

/// A photo with two radial masks, the first selected, in mask mode.
void enterMasking(EditorCanvas& h)
{
    core::Adjustments edit;
    edit.masks = {radialMask(0.3, 0.3, 0.08), radialMask(0.7, 0.45, 0.1)};
    h.model->adjust().setValue(edit);
    h.model->status().setMasking(true);
    const auto& first = h.model->adjust().value().masks.front();
    h.model->selectMask(first.id, first.components.front().id);
    h.run(0.1);
}

TEST(CanvasPointer, MaskPinsAreReachedThroughTheCanvas)
{
    EditorCanvas h;
    enterMasking(h);
    const auto pins = editor::mask_geometry::pins(*h.model);
    // Two masks give one pin because the selected mask gets none. Asserted first, since front() on
    // an empty list is undefined.
    ASSERT_EQ(pins.size(), 1u);
    const core::Uuid second = h.model->adjust().value().masks.at(1).id;
    EXPECT_EQ(pins.front().first, second);

    const QPointF pin = h.widgetPoint(pins.front().second);
    h.press(pin);
    h.release(pin);
    h.run(0.05);
    EXPECT_EQ(h.model->masks().selected(), second);
    EXPECT_FALSE(h.canvas->layout().zoom) << "a press the mask tool took never zooms";

    // A click on nothing in mask mode drops a gradient's selection and does not zoom.
    const QPointF empty = h.widgetPoint({40, 40});
    h.press(empty);
    h.release(empty);
    h.run(0.4);
    EXPECT_FALSE(h.model->masks().selected());
    EXPECT_FALSE(h.canvas->layout().zoom);
}

TEST(CanvasPointer, ScreenshotsOfTheCropOverlayAndMaskPins)
{
    for (const bool crop : {true, false}) {
        EditorCanvas h(720, 480);
        if (crop) {
            h.model->beginCropping();
        } else {
            enterMasking(h);
        }
        h.run(0.5);
        const QImage shot = h.view->grab().toImage();
        EXPECT_TRUE(notBlank(shot));
        const std::string name = crop ? "pointer-crop-overlay.png" : "pointer-mask-pins.png";
        EXPECT_TRUE(shot.save(QString::fromStdString((artifactsFolder() / name).string())));
    }
}

} // namespace

namespace {

// Qt drops a move with no button down unless the widget tracks the mouse, so the default relies on
// the view having mouse tracking on. sendEvent returns after delivery, so the cursor can be read
// at once.
void hoverAt(EditorCanvas& h, QPointF at, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event(QEvent::MouseMove, at, h.view->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(h.view.get(), &event);
}

// Compares shapes, not pictures: QCursor::shape() returns BitmapCursor for a cursor made from an
// image, so two different image cursors would count as equal.
Qt::CursorShape shapeOf(editor::ToolCursor cursor) { return editor::qtCursor(cursor).shape(); }

TEST(CanvasPointer, TheCursorNamesWhatAPressWouldDo)
{
    using editor::ToolCursor;
    EditorCanvas h(600, 300);
    const QPointF onPhoto(300, 150);
    const QPointF beside(4, 150);
    hoverAt(h, onPhoto);
    EXPECT_EQ(h.view->cursor().shape(), shapeOf(ToolCursor::arrow)) << "at fit";

    h.canvas->setZoom(2.0, std::nullopt);
    hoverAt(h, onPhoto);
    EXPECT_EQ(h.view->cursor().shape(), shapeOf(ToolCursor::openHand)) << "zoomed in";
    h.press(onPhoto);
    EXPECT_EQ(h.view->cursor().shape(), shapeOf(ToolCursor::closedHand)) << "while panning";
    // Press and release at one point make a click. The eyedropper checks depend on the return to
    // fit, because (4, 150) is known to lie beside the photo at that size.
    h.release(onPhoto);
    h.run(0.4); // the click returns to fit

    h.model->status().setEyedropper(true);
    hoverAt(h, onPhoto);
    EXPECT_EQ(h.view->cursor().shape(), shapeOf(ToolCursor::eyedropper)) << "eyedropper over the photo";
    hoverAt(h, beside);
    EXPECT_EQ(h.view->cursor().shape(), shapeOf(ToolCursor::arrow)) << "eyedropper beside the photo";
    h.model->status().setEyedropper(false);

    h.model->beginCropping();
    h.run(0.1);
    const auto rect = h.model->cropTool().cropRectInView();
    ASSERT_TRUE(rect);
    hoverAt(h, h.widgetPoint({rect->midX(), rect->midY()}));
    EXPECT_EQ(h.view->cursor().shape(), shapeOf(ToolCursor::openHand)) << "inside the crop";
    // With y growing upwards this is the bottom-left corner, so the resize arrow runs from lower
    // left to upper right.
    hoverAt(h, h.widgetPoint({rect->x, rect->y}));
    EXPECT_EQ(h.view->cursor().shape(), shapeOf(ToolCursor::resizeUpRightDownLeft)) << "on a corner";
}

} // namespace
