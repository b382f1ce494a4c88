/*
 * Draws crop mode's frame from the editor's state as it is at each repaint, keeping no crop of its
 * own, so whoever changes that state must call `update`. The crop rectangle, held in image
 * coordinates, is placed with the origin and scale of the renderer's fitted frame.
 */
#include "canvas/CropOverlayView.h"

#include "editor/CanvasRenderer.h"
#include "editor/CropOverlayPainter.h"
#include "editor/CropTool.h"
#include "editor/EditorModel.h"

#include <QPainter>

namespace canvas {

CropOverlayView::CropOverlayView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CropOverlayView::setEditor(editor::EditorModel* editor)
{
    m_editor = editor;
    update();
}

void CropOverlayView::paintEvent(QPaintEvent*)
{
    if (!m_editor || !m_editor->status().cropping())
        return;
    const auto frame = m_editor->renderer().fittedCropFrame();
    // Without a fitted frame the crop has no place in the view.
    if (!frame)
        return;
    editor::CropOverlayScene scene;
    scene.viewSize = size();
    scene.crop = editor::overlayCropRect(m_editor->cropTool().cropRectInImage(), frame->originX, frame->originY,
                                         frame->scale, height());
    scene.dragging = m_editor->crop().dragging();
    scene.rotating = m_editor->crop().rotating();
    scene.dimOpacity = scene.dragging ? kDraggingDim : kDim;
    QPainter painter(this);
    editor::paintCropOverlay(painter, scene);
}

} // namespace canvas
