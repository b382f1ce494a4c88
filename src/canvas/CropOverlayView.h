#pragma once

#include "editor/EditorModel.h"

#include <QPointer>
#include <QWidget>

namespace canvas {

/// The transparent layer over the canvas that draws crop mode's frame: the dimming outside the
/// crop, the thirds grid (finer while rotating), the frame and its handles, where the crop tool
/// hits them. Takes no input: presses fall through to the canvas view, which hands them to the
/// crop tool.
///
/// Main thread only; a child of the canvas view, sized to it. Holds the editor weakly; without
/// one, or outside crop mode, it draws nothing.
class CropOverlayView final : public QWidget {
public:
    static constexpr double kDim = 0.5;
    static constexpr double kDraggingDim = 0.62;

    explicit CropOverlayView(QWidget* parent = nullptr);

    void setEditor(editor::EditorModel* editor);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<editor::EditorModel> m_editor;
};

} // namespace canvas
