#pragma once

#include "editor/EditorModel.h"

#include <QPointer>
#include <QWidget>

namespace canvas {

/// The transparent layer over the canvas that draws the mask tool's marks in mask mode: the
/// handles of the selected gradient, the pins of the other masks and, for a brush, the circle
/// under the pointer. It draws from the same geometry the mask tool hits, so a mark is where a
/// press grabs it. Takes no input: presses fall through to the canvas view.
///
/// Main thread only; a child of the canvas view, sized to it. Holds the editor weakly; without
/// one, or outside mask mode, it draws nothing.
class MaskOverlayView final : public QWidget {
public:
    explicit MaskOverlayView(QWidget* parent = nullptr);

    void setEditor(editor::EditorModel* editor);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// View points (origin bottom-left, y up) to this widget's coordinates.
    QPointF toWidget(QPointF view) const;

    QPointer<editor::EditorModel> m_editor;
};

} // namespace canvas
