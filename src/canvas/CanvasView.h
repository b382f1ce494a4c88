#pragma once

#include "canvas/LoupeDisplay.h"
#include "canvas/PointerInput.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace editor {
class EditorModel;
}

namespace canvas {

class Canvas;
class CropOverlayView;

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
    /// The canvas this view shows.
    const Canvas& canvas() const { return *m_canvas; }
    /// Gives the view the eyedropper's magnifier, which it owns from now on (deleting an
    /// earlier one) and drives while the eyedropper is on over the photo. Without one the
    /// eyedropper works unmagnified, under Qt's crosshair.
    void setLoupe(LoupeDisplay* loupe);
    const LoupeDisplay* loupe() const { return m_loupe; }
    /// Lays `overlay` (the mask marks, drawn by a higher layer) over the canvas, below the crop
    /// overlay and the loupe, sized to this view; it is redrawn when the editor reports a change
    /// of what the masks show and when a frame moves the photo. Takes ownership; replaces and
    /// deletes a previous overlay.
    void setMaskOverlay(QWidget* overlay);

    /// The window's sidebar starts to slide, and this view will be `extraWidth` wider at its
    /// end (a negative value counts as 0). Until `endSidebarResize` the canvas keeps one frame
    /// as wide as the widest the view gets, pinned to the view's right edge where the photo's
    /// side of the window stays put, instead of being laid out and rendered again at every
    /// step; size-dependent work waits for the end. A second call during the same slide (a
    /// reversal) keeps the wider frame.
    void beginSidebarResize(double extraWidth);
    /// The sidebar came to rest: the canvas takes the view's size and checks it once.
    void endSidebarResize();
    bool isSidebarResizing() const { return m_sidebarDrawableWidth.has_value(); }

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
    QPointF viewPoint(QPointF widget) const { return {widget.x() - frameLeft(), height() - widget.y()}; }
    /// Where the frame's left edge is in the view: left of it (negative) while a sidebar slide
    /// keeps a frame wider than the view, else 0.
    double frameLeft() const;
    /// The overlays cover the frame, so that they stay over the photo while it is pinned.
    void placeOverlays();
    PointerEvent pointerEvent(const QMouseEvent& event, int clickCount) const;

    std::shared_ptr<Canvas> m_canvas;
    PointerInput m_pointer;
    QPointer<QWidget> m_maskOverlay;
    CropOverlayView* m_cropOverlay;
    QPointer<LoupeDisplay> m_loupe;
    bool m_loupeOpen = false;
    std::optional<QPointF> m_loupeAt; ///< view point the loupe shows; none off the photo
    std::vector<QMetaObject::Connection> m_editorConnections;
    QMetaObject::Connection m_screenWatch;
    bool m_leftPressed = false;
    /// While a sidebar slide runs: the frame's width in pixels, at least the view's.
    std::optional<double> m_sidebarDrawableWidth;
    double m_reportedWidth = 0; ///< the drawable width last given to the canvas, in pixels
};

} // namespace canvas
