/*
 * Shows the newest frame the canvas has presented and tells the canvas the widget's size, scale,
 * refresh rate and visibility. Mouse, wheel and gesture positions are turned into view points for
 * the pointer input; after a press, move or release the cursor is chosen again, as the tool under
 * the pointer may have changed. The mask marks and the crop frame are child widgets, repainted on
 * editor signals and canvas callbacks. While a sidebar slides, `m_sidebarDrawableWidth` holds the
 * frame's width, and size reports, overlay geometry, painting and pointer mapping all depend on
 * it.
 */
#include "canvas/CanvasView.h"

#include "canvas/Canvas.h"
#include "canvas/CropOverlayView.h"
#include "canvas/LoupeSample.h"
#include "editor/EditorModel.h"
#include "editor/ToolCursor.h"
#include "pipeline/engine/ColorFilters.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace canvas {

namespace {

/// The grey around the photo, sRGB white level; also what shows before the first frame.
constexpr float kBackgroundGrey = 0.42f;

/// A wheel notch turns by 120 eighths of a degree: one line of scrolling.
constexpr double kAngleUnitsPerLine = 120.0;

} // namespace

// `m_pointer` is built from `*m_canvas`, so `canvas` must not be null and `m_canvas` has to stay
// declared before `m_pointer` in the class.
CanvasView::CanvasView(std::shared_ptr<Canvas> canvas, QWidget* parent)
    : QWidget(parent)
    , m_canvas(std::move(canvas))
    , m_pointer(*m_canvas)
    , m_cropOverlay(new CropOverlayView(this))
{
    // Qt no longer clears the widget before a paint, so `paintEvent` has to cover every pixel
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends moves only while a button is down, and hover, cursor and loupe
    // would stand still.
    setMouseTracking(true);
    QPointer<CanvasView> self(this);
    m_canvas->presented()->setListener([self](const PresentedFrame&) {
        if (self) {
            self->update();
            self->m_cropOverlay->update();
            self->sampleLoupe();
        }
    });
    // The mask marks follow the photo only when a frame actually moved it.
    m_canvas->setOnFrameMoved([self] {
        if (self && self->m_maskOverlay)
            self->m_maskOverlay->update();
    });
    applyAppearance();
}

CanvasView::~CanvasView()
{
    // The canvas is shared and can outlive this view, so its callbacks are emptied before the view
    // reports itself gone.
    m_canvas->presented()->setListener({});
    m_canvas->setOnFrameMoved({});
    m_canvas->attachView(false, 0);
    if (editor::EditorModel* editor = m_pointer.editor())
        editor->setOnMaskDisplayChange({});
}

void CanvasView::attach(editor::EditorModel* editor)
{
    if (editor::EditorModel* previous = m_pointer.editor(); previous && previous != editor)
        previous->setOnMaskDisplayChange({});
    m_pointer.setEditor(editor);
    m_cropOverlay->setEditor(editor);
    watchEditor();
    // Forgetting the old state makes `syncLoupe` see a change when the new editor already has its
    // eyedropper on; otherwise its early return would leave the loupe hidden.
    m_loupeOpen = false;
    updateLoupe(std::nullopt);
    syncLoupe();
    applyAppearance();
    reportSize();
}

void CanvasView::setLoupe(LoupeDisplay* loupe)
{
    if (loupe == m_loupe)
        return;
    delete m_loupe;
    m_loupe = loupe;
    if (!loupe)
        return;
    loupe->setParent(this);
    loupe->setAttribute(Qt::WA_TransparentForMouseEvents);
    loupe->setShown(false, false);
    // `m_loupeAt` is tracked even without a loupe, so one that arrives while the pointer is over
    // the photo shows a sample at once.
    if (m_loupeAt)
        sampleLoupe();
}

void CanvasView::watchEditor()
{
    // The handles are kept because connections to lambdas can only be cut through them; left in
    // place, the previous editor would go on triggering refreshes here.
    for (const auto& connection : m_editorConnections)
        disconnect(connection);
    m_editorConnections.clear();
    editor::EditorModel* editor = m_pointer.editor();
    if (!editor)
        return;
    QPointer<CanvasView> self(this);
    editor->setOnMaskDisplayChange([self] {
        if (self && self->m_maskOverlay)
            self->m_maskOverlay->update();
    });
    // A bare `this` is enough here: the connections name this view as their context, so Qt drops
    // them with it. The plain callback above has no such tie and needs the guarded pointer.
    const auto refresh = [this] { refreshOverlays(); };
    m_editorConnections = {
        connect(&editor->adjust(), &editor::AdjustmentsModel::valueChanged, this, refresh),
        connect(&editor->status(), &editor::EditorStatus::croppingChanged, this, refresh),
        connect(&editor->status(), &editor::EditorStatus::maskingChanged, this, refresh),
        connect(&editor->status(), &editor::EditorStatus::imageSizeChanged, this, refresh),
        connect(&editor->crop(), &editor::CropState::draggingChanged, this, refresh),
        connect(&editor->crop(), &editor::CropState::rotatingChanged, this, refresh),
        connect(&editor->viewport(), &editor::ViewportModel::zoomChanged, this, refresh),
        connect(&editor->masks(), &editor::MaskState::selectedChanged, this, refresh),
        connect(&editor->masks(), &editor::MaskState::componentChanged, this, refresh),
        connect(&editor->status(), &editor::EditorStatus::eyedropperChanged, this, [this] { syncLoupe(); }),
    };
}

void CanvasView::setMaskOverlay(QWidget* overlay)
{
    if (overlay == m_maskOverlay)
        return;
    delete m_maskOverlay;
    m_maskOverlay = overlay;
    if (!overlay)
        return;
    overlay->setParent(this);
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeOverlays();
    // `stackUnder` works only between siblings, so the parent has to be set before; setting it
    // also hides the widget, hence the explicit `show`.
    overlay->stackUnder(m_cropOverlay);
    overlay->show();
}

void CanvasView::refreshOverlays()
{
    if (m_maskOverlay)
        m_maskOverlay->update();
    m_cropOverlay->update();
}

void CanvasView::syncLoupe()
{
    editor::EditorModel* editor = m_pointer.editor();
    const bool on = editor && editor->status().eyedropper();
    if (on == m_loupeOpen)
        return;
    m_loupeOpen = on;
    // Switching the eyedropper brings no mouse event with it, so the pointer's place is read from
    // the global cursor.
    const QPointF pointer = mapFromGlobal(QCursor::pos());
    updateLoupe(on && rect().contains(pointer.toPoint()) ? std::optional(viewPoint(pointer)) : std::nullopt);
    updateCursor(underMouse() ? std::optional(viewPoint(pointer)) : std::nullopt);
}

void CanvasView::updateLoupe(std::optional<QPointF> view)
{
    // View points become drawable pixels before the layout is asked: at a `pointScale` of 2, (100,
    // 50) is tested as (200, 100).
    const double scale = m_canvas->layout().pointScale;
    const bool onPhoto = m_loupeOpen && view && m_pointer.editor() &&
                         m_canvas->layout().imagePoint({view->x() * scale, view->y() * scale});
    if (!onPhoto) {
        // With no point set, `sampleLoupe` returns early, so later frames cannot bring the loupe
        // back.
        m_loupeAt.reset();
        if (m_loupe)
            m_loupe->setShown(false, true);
        return;
    }
    m_loupeAt = view;
    sampleLoupe();
}

// Runs for each pointer move over the photo and again for each presented frame, so the magnified
// pixels follow an edit even while the pointer rests.
void CanvasView::sampleLoupe()
{
    if (!m_loupeAt || !m_loupe)
        return;
    const auto frame = m_canvas->presented()->latest();
    const CanvasLayout layout = m_canvas->layout();
    QImage sample = frame ? loupeSample(frame->image, {m_loupeAt->x() * layout.pointScale,
                                                       m_loupeAt->y() * layout.pointScale},
                                        layout.drawable)
                          : QImage();
    if (sample.isNull())
        return; // keeps the previous picture until a frame can be sampled
    m_loupe->setSample(sample);
    m_loupe->move(*m_loupeAt);
    m_loupe->setShown(true, true);
    m_loupe->raise();
}

void CanvasView::applyAppearance()
{
    // The canvas takes its background in linear light, while `paintEvent` hands QColor the encoded
    // value; both start from the same constant.
    const float linear = pipeline::sRGBToLinearValue(kBackgroundGrey);
    m_canvas->setBackground(pipeline::Rgba{linear, linear, linear, 1.0f});
}

void CanvasView::reportSize()
{
    const double ratio = devicePixelRatioF();
    // Whole pixels, at least one; halves round away from zero.
    double width = std::max(std::round(this->width() * ratio), 1.0);
    // During a slide the view's growing width stays below the held one, so the canvas keeps being
    // told the same width.
    if (m_sidebarDrawableWidth)
        width = std::max(width, std::ceil(*m_sidebarDrawableWidth));
    m_reportedWidth = width;
    m_canvas->setDrawableSize(width, std::max(std::round(height() * ratio), 1.0), ratio);
    if (const QScreen* display = screen(); display && display->refreshRate() > 0)
        m_canvas->setRefreshRate(display->refreshRate());
}

// With a ratio of 2, a view 1000 wide and a reported width of 2400 pixels, the frame is 1200
// points wide and starts at -200; `viewPoint` then maps widget x 0 to 200 in the frame.
double CanvasView::frameLeft() const
{
    if (!m_sidebarDrawableWidth)
        return 0;
    return std::min(0.0, width() - m_reportedWidth / devicePixelRatioF());
}

void CanvasView::placeOverlays()
{
    // Rounding down keeps a fractional left edge covered: -200.5 becomes -201, and the width grows
    // to match, so the right edge stays on the view's.
    const int left = int(std::floor(frameLeft()));
    const QRect frame(left, 0, width() - left, height());
    if (m_maskOverlay)
        m_maskOverlay->setGeometry(frame);
    m_cropOverlay->setGeometry(frame);
}

void CanvasView::beginSidebarResize(double extraWidth)
{
    const double wanted = (std::max(extraWidth, 0.0) + width()) * devicePixelRatioF();
    // The width only grows until the slide ends. A view of 1000 with 200 to come at ratio 2 asks
    // for 2400 pixels; a reversal that asks for less keeps 2400.
    m_sidebarDrawableWidth = std::max(m_sidebarDrawableWidth.value_or(0), wanted);
    // Resizing first, so that the widening itself schedules no size check.
    m_canvas->setSidebarResizing(true);
    reportSize();
    placeOverlays();
}

void CanvasView::endSidebarResize()
{
    if (!m_sidebarDrawableWidth)
        return;
    // Cleared first, because `reportSize` and `placeOverlays` both read it and must now work from
    // the view's own width. The canvas leaves its resizing state only after it has the final size.
    m_sidebarDrawableWidth.reset();
    reportSize();
    placeOverlays();
    m_canvas->setSidebarResizing(false);
    update();
}

void CanvasView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Frames follow the refresh rate of the display the window moves to.
    if (QWindow* window = this->window()->windowHandle(); window && !m_screenWatch)
        m_screenWatch = connect(window, &QWindow::screenChanged, this, [this] { reportSize(); });
    m_canvas->attachView(true, devicePixelRatioF());
    reportSize();
}

void CanvasView::hideEvent(QHideEvent* event)
{
    m_canvas->attachView(false, 0);
    QWidget::hideEvent(event);
}

void CanvasView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    reportSize();
    placeOverlays();
}

void CanvasView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const auto frame = m_canvas->presented()->latest();
    if (!frame || frame->image.isNull()) {
        painter.fillRect(rect(), QColor::fromRgbF(kBackgroundGrey, kBackgroundGrey, kBackgroundGrey));
        return;
    }
    // A frame drawn for another size stays anchored top-left until the next one arrives; while
    // the sidebar slides it is pinned right, where the photo's side of the window stays put.
    QImage image = frame->image;
    image.setDevicePixelRatio(devicePixelRatioF());
    // Measured from the image itself, since it may be older than the last reported width. A
    // 1000-point frame in a view already 1100 wide starts at 100, and the strip to its left is
    // filled below.
    const double left = m_sidebarDrawableWidth ? width() - image.deviceIndependentSize().width() : 0;
    const QRectF drawn(QPointF(left, 0), image.deviceIndependentSize());
    // The view paints opaquely: whatever the frame leaves uncovered would show stale memory.
    const QColor background = QColor::fromRgbF(kBackgroundGrey, kBackgroundGrey, kBackgroundGrey);
    if (drawn.left() > 0)
        painter.fillRect(QRectF(0, 0, drawn.left(), height()), background);
    if (drawn.right() < width())
        painter.fillRect(QRectF(drawn.right(), 0, width() - drawn.right(), height()), background);
    if (drawn.bottom() < height())
        painter.fillRect(QRectF(0, drawn.bottom(), width(), height() - drawn.bottom()), background);
    painter.drawImage(drawn.topLeft(), image);
}

PointerEvent CanvasView::pointerEvent(const QMouseEvent& event, int clickCount) const
{
    return PointerEvent{viewPoint(event.position()), event.scenePosition(), clickCount};
}

void CanvasView::updateCursor(std::optional<QPointF> view)
{
    const editor::ToolCursor cursor = m_pointer.cursor(view);
    setCursor(cursor == editor::ToolCursor::eyedropper && m_loupe ? m_loupe->eyedropperCursor()
                                                                  : editor::qtCursor(cursor));
}

void CanvasView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore(); // the parents' context menus and other gestures
        return;
    }
    // A text field that is being edited ends its editing.
    if (QWidget* focused = QApplication::focusWidget(); focused && focused != this)
        focused->clearFocus();
    m_leftPressed = true;
    // Comes before the pointer input: if the press switches the eyedropper off, `syncLoupe` closes
    // the loupe and this call would return without feedback.
    pressLoupe(event->position());
    m_pointer.press(pointerEvent(*event, 1));
    updateCursor(viewPoint(event->position()));
}

void CanvasView::pressLoupe(QPointF widget)
{
    if (!m_loupeOpen)
        return;
    updateLoupe(viewPoint(widget));
    if (m_loupeAt && m_loupe)
        m_loupe->press();
}

// Qt delivers the second press of a double click here instead of to `mousePressEvent`, so the
// pressed flag must be set again or the drag and release after it would be dropped.
void CanvasView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_leftPressed = true;
    m_pointer.press(pointerEvent(*event, 2));
    updateCursor(viewPoint(event->position()));
}

void CanvasView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF view = viewPoint(event->position());
    // The flag says the press began on this view, the button state that it is still held; if a
    // release got lost, the move counts as hovering.
    if (m_leftPressed && (event->buttons() & Qt::LeftButton))
        m_pointer.drag(pointerEvent(*event, 1));
    else
        m_pointer.hover(rect().contains(event->position().toPoint()) ? std::optional(view) : std::nullopt);
    if (m_loupeOpen)
        updateLoupe(rect().contains(event->position().toPoint()) ? std::optional(view) : std::nullopt);
    updateCursor(view);
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_leftPressed) {
        event->ignore();
        return;
    }
    m_leftPressed = false;
    m_pointer.release(pointerEvent(*event, 1));
    updateCursor(viewPoint(event->position()));
}

void CanvasView::wheelEvent(QWheelEvent* event)
{
    // Touchpads usually report pixels; without them the angle is turned into lines, so 120 gives 1
    // and a fine wheel's 60 gives 0.5. `precise` tells the receiver which unit it gets.
    const QPoint pixels = event->pixelDelta();
    const bool precise = !pixels.isNull();
    const QPointF delta = precise ? QPointF(pixels) : QPointF(event->angleDelta()) / kAngleUnitsPerLine;
    const bool zoomModifier = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    m_pointer.scroll(viewPoint(event->position()), delta, precise, zoomModifier);
    event->accept();
}

bool CanvasView::event(QEvent* event)
{
    if (event->type() != QEvent::NativeGesture)
        return QWidget::event(event);
    const auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture)
        m_pointer.magnify(viewPoint(gesture->position()), gesture->value());
    // Gestures other than zoom are accepted too, without effect, and so do not travel on to the
    // parents.
    event->accept();
    return true;
}

void CanvasView::leaveEvent(QEvent* event)
{
    m_pointer.hover(std::nullopt);
    updateLoupe(std::nullopt);
    QWidget::leaveEvent(event);
}

} // namespace canvas
