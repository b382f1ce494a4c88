#pragma once

#include "core/LocalMask.h"
#include "editor/EditGesture.h"
#include "editor/MaskToolGeometry.h"
#include "editor/ToolCursor.h"

#include <QPointF>

#include <functional>
#include <optional>

namespace editor {

class EditorModel;

/// The pointer tool of mask mode: grabs, moves, resizes and rotates gradient shapes, paints
/// brush strokes, selects masks through their pins and shapes through their bodies, and drops
/// a gradient's selection on a click beside it. Every change goes through the editor model's
/// `modifySelectedComponent`; a press records one undo step, with its first real change.
///
/// Points are view points (origin bottom-left, y up). Modifier keys are read live on every
/// event: Shift constrains, Ctrl or Alt inverts the Paint/Erase choice for the stroke it begins
/// (Ctrl because most Linux window managers take Alt-drags). A press changes nothing more once
/// the history moved under it (`EditGesture`: an undo or redo while the button is held), and a
/// stroke ends once it is no longer stored. Main thread only; the editor model creates and owns
/// it.
class MaskTool {
public:
    using Modifiers = std::function<Qt::KeyboardModifiers()>;

    /// `modifiers` answers the keys held now; empty asks the application.
    explicit MaskTool(EditorModel& editor, Modifiers modifiers = {});

    std::optional<MaskHandle> hitTest(QPointF point);
    ToolCursor cursor(QPointF point);
    /// Whether the press belongs to the tool (else the canvas pans or clicks).
    bool mouseDown(QPointF point);
    void mouseDragged(QPointF point);
    /// The canvas's release after an accepted press.
    void mouseUp();
    /// A click in mask mode the tool did not accept: a gradient loses its selection.
    void clickAway();
    /// The pointer moved (nothing: it left the canvas); a brush redraws its circle.
    void setPointer(std::optional<QPointF> point);
    /// Begins a stroke or continues the one this press began at `units` (mask units).
    void paint(QPointF units, bool begin);
    /// Whether keys `held` at a stroke's start turn Paint into Erase and back.
    static bool isEraseInverted(Qt::KeyboardModifiers held);

    /// A stroke's radius in mask units for a brush `size` of 0 … 100.
    static double brushRadius(double size);
    void setModifiers(Modifiers modifiers) { m_modifiers = std::move(modifiers); }

    const std::optional<MaskHandle>& active() const { return m_active; }
    const std::optional<QPointF>& pointer() const { return m_pointer; }

private:
    /// The stroke the current press paints: its shape, its place in the shape's strokes and how
    /// many coordinates it holds as stored.
    struct StrokeInProgress {
        core::Uuid shape;
        std::size_t index = 0;
        std::size_t pointCount = 0;
    };

    void beginStroke(const core::MaskComponent& shape, double x, double y);
    bool isOwnStroke(const core::MaskComponent& shape) const;
    std::optional<QPointF> toUnits(QPointF point);
    double pointsPerUnit();
    core::MaskComponent dragged(const core::MaskComponent& start, QPointF q, bool shift) const;

    EditorModel& m_editor;
    EditGesture m_gesture;
    Modifiers m_modifiers;
    std::optional<MaskHandle> m_active;
    QPointF m_pressUnits;
    std::optional<core::MaskComponent> m_startComponent;
    bool m_changed = false;
    std::optional<StrokeInProgress> m_stroke;
    std::optional<QPointF> m_pointer;
};

} // namespace editor
