#pragma once

#include "canvas/CanvasLayout.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>

namespace canvas {
class Canvas;
}
namespace editor {
class EditorModel;
}

namespace editor_views {

/// The transparent layer over the canvas that draws the mask tool's marks in mask mode: a pin
/// for every other mask (half strength for a disabled one), the outlines of the selected mask's
/// linear and radial shapes clipped to the displayed photo, their drag handles, and the brush
/// circle under the pointer while a brush shape is selected. It draws from the same geometry the
/// mask tool hits, so a mark is where a press grabs it. Takes no input: presses fall through to
/// the canvas view, which also asks it to redraw (see `CanvasView::setMaskOverlay`).
///
/// Main thread only. Keeps no state besides the editor (weakly) and the canvas (weakly); without
/// either, or outside mask mode, it draws nothing.
class MaskOverlayView final : public QWidget {
public:
    MaskOverlayView(editor::EditorModel& editor, std::weak_ptr<canvas::Canvas> canvas, QWidget* parent = nullptr);

    /// Where `layout` shows the cropped and straightened photo, in view points (origin
    /// bottom-left, y up); none before the photo's size and a drawable wider than a pixel.
    static std::optional<QRectF> imageFrame(const canvas::CanvasLayout& layout);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<editor::EditorModel> m_editor;
    std::weak_ptr<canvas::Canvas> m_canvas;
};

} // namespace editor_views
