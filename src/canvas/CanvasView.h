#pragma once

#include "canvas/LoupeDisplay.h"
#include "canvas/PointerInput.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace editor {
class EditorModel;
}

namespace canvas {

class Canvas;
class CropOverlayView;
class MaskOverlayView;

/// The widget that shows the canvas: paints the latest presented frame with one `drawImage`
/// and reports its size, scale and display to the canvas. It never renders pixels itself; the
/// frame comes from the render queue.
///
/// It also takes the editor's pointer input on the canvas (see `PointerInput`) and carries the
/// crop and mask tools' overlays. Only the left button acts on the canvas: other buttons, and
/// the Menu key, are left to the parents, which open context menus from them; a Ctrl-click is a
/// plain click.
///
/// Main thread only. Keeps the canvas alive; follows the editor it is attached to, weakly.
class CanvasView final : public QWidget {
public:
    explicit CanvasView(std::shared_ptr<Canvas> canvas, QWidget* parent = nullptr);
    ~CanvasView() override;

    /// Shows `editor`'s canvas tools (nothing: none). The editor's renderer is expected to be
    /// this view's canvas.
    void attach(editor::EditorModel* editor);
    editor::EditorModel* editor() const { return m_pointer.editor(); }
    /// Gives the view the eyedropper's magnifier, which it owns from now on (deleting an
    /// earlier one) and drives while the eyedropper is on over the photo. Without one the
    /// eyedropper works unmagnified, under Qt's crosshair.
    void setLoupe(LoupeDisplay* loupe);
    const LoupeDisplay* loupe() const { return m_loupe; }

    /// The window's sidebar starts to slide: frames stay pinned to the right edge instead of
    /// being laid out again at every step, and size-dependent work waits for the end.
    void beginSidebarResize();
    /// The sidebar came to rest: the canvas takes its size and checks it once.
    void endSidebarResize();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void reportSize();
    void applyAppearance();
    void watchEditor();
    void refreshOverlays();
    void updateCursor(std::optional<QPointF> view);
    /// Opens or closes the loupe with the editor's eyedropper.
    void syncLoupe();
    /// The pointer at `view` (nothing: off the canvas); the loupe follows it over the photo.
    void updateLoupe(std::optional<QPointF> view);
    void sampleLoupe();
    /// A click at `widget` with the eyedropper on: the loupe's press feedback over the photo.
    void pressLoupe(QPointF widget);
    /// Widget coordinates to view points (origin bottom-left, y up).
    QPointF viewPoint(QPointF widget) const { return {widget.x(), height() - widget.y()}; }
    PointerEvent pointerEvent(const QMouseEvent& event, int clickCount) const;

    std::shared_ptr<Canvas> m_canvas;
    PointerInput m_pointer;
    MaskOverlayView* m_maskOverlay;
    CropOverlayView* m_cropOverlay;
    QPointer<LoupeDisplay> m_loupe;
    bool m_loupeOpen = false;
    std::optional<QPointF> m_loupeAt; ///< view point the loupe shows; none off the photo
    std::vector<QMetaObject::Connection> m_editorConnections;
    QMetaObject::Connection m_screenWatch;
    bool m_leftPressed = false;
    bool m_pinnedRight = false; ///< a sidebar animation runs
};

} // namespace canvas
