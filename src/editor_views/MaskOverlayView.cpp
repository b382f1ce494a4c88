/*
 * Repaints the mask tool's marks from the editor's current state on every paint event. Pins come
 * first and need no selection; the outlines, handles and brush circle follow only if the selected
 * mask is found in the current adjustments. All of it is drawn through one flipped transform, so
 * the geometry helpers' y-up view points can be used unchanged. The canvas is needed only for the
 * photo's frame, to which the outlines are clipped.
 */
#include "editor_views/MaskOverlayView.h"

#include "canvas/Canvas.h"
#include "canvas/MaskTint.h"
#include "controls/Palette.h"
#include "editor/EditorModel.h"
#include "editor/MaskTool.h"
#include "editor/MaskToolGeometry.h"
#include "editor_views/MaskMarks.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace editor_views {

MaskOverlayView::MaskOverlayView(editor::EditorModel& editor, std::weak_ptr<canvas::Canvas> canvas, QWidget* parent)
    : QWidget(parent)
    , m_editor(&editor)
    , m_canvas(std::move(canvas))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt does not fill the background before painting, so what lies beneath stays visible between
    // the marks.
    setAttribute(Qt::WA_NoSystemBackground);
}

std::optional<QRectF> MaskOverlayView::imageFrame(const canvas::CanvasLayout& layout)
{
    // Written as negated comparisons, the tests also reject NaN, and they keep the divisions by
    // pointScale below from dividing by zero.
    if (!(layout.imageSize.width > 0) || !(layout.drawable.width > 1) || !(layout.pointScale > 0))
        return std::nullopt;
    const canvas::Size shown = layout.displayedSize();
    // View points per image unit. With zoom 2, pointScale 2, centre (500, 400) and viewport centre
    // (800, 600), s is 1 and the frame starts at (400 − 500, 300 − 400) = (−100, −100).
    const double s = layout.effectiveZoom() / layout.pointScale;
    const canvas::Point c = layout.effectiveCenter();
    const canvas::Point mid = layout.viewportCenter();
    return QRectF(mid.x / layout.pointScale - c.x * s, mid.y / layout.pointScale - c.y * s, shown.width * s,
                  shown.height * s);
}

void MaskOverlayView::paintEvent(QPaintEvent*)
{
    namespace geometry = editor::mask_geometry;
    namespace marks = mask_marks;
    if (!m_editor || !m_editor->status().masking())
        return;
    editor::EditorModel& editor = *m_editor;
    const auto toView = geometry::imageToView(editor);
    if (!toView)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything below is in view points, y up, as the mask tool's geometry is.
    painter.setTransform(QTransform(1, 0, 0, -1, 0, height()));

    const auto& masks = editor.adjust().value().masks;
    // The ids are collected once, so that each pin needs only a lookup to decide whether it is
    // dimmed.
    std::unordered_set<core::Uuid> enabled;
    for (const core::LocalMask& mask : canvas::enabledMasks(masks))
        enabled.insert(mask.id);
    for (const auto& [mask, at] : geometry::pins(editor))
        marks::drawMaskPin(painter, at, !enabled.contains(mask));

    const auto& selectedId = editor.masks().selected();
    const auto selected = std::ranges::find_if(
        masks, [&](const core::LocalMask& mask) { return selectedId && mask.id == *selectedId; });
    // Reached with no selection or with an id that is not in the list; the pins are already drawn
    // by then.
    if (selected == masks.end())
        return;
    const auto& component = editor.masks().component();
    const auto strengthOf = [&](const core::MaskComponent& shape) {
        return component && shape.id == *component ? marks::kSelectedStrength : marks::kOtherStrength;
    };

    const auto canvas = m_canvas.lock();
    // Without a canvas or a usable layout only the outlines are left out; the handles and the
    // brush circle are still drawn.
    if (const auto frame = canvas ? imageFrame(canvas->layout()) : std::nullopt) {
        painter.save();
        painter.setClipRect(*frame);
        // In an 800 × 600 view this is 1600 pt either way, more than the 1000 pt diagonal, so a
        // line through a point in view crosses all of it.
        const double reach = 2.0 * std::max(width(), height());
        for (const core::MaskComponent& shape : selected->components) {
            std::vector<marks::Outline> outlines;
            if (shape.kind == core::MaskComponent::Kind::linear)
                outlines = marks::linearOutlines(shape, *toView, reach, strengthOf(shape));
            else if (shape.kind == core::MaskComponent::Kind::radial)
                outlines = marks::radialOutlines(shape, *toView, strengthOf(shape));
            for (const marks::Outline& outline : outlines)
                marks::strokeOverlayPath(painter, outline.path, outline.dash, outline.strength);
        }
        // Ends the clip, so handles lying outside the photo are still drawn.
        painter.restore();
    }

    const QColor neutral = controls::neutralTint().resolve(this);
    for (const core::MaskComponent& shape : selected->components) {
        // Brush shapes get neither outlines nor handles, only the circle under the pointer below.
        if (shape.kind == core::MaskComponent::Kind::brush)
            continue;
        const bool isSelected = component && shape.id == *component;
        marks::drawMaskHandles(painter, geometry::handles(shape, toView), isSelected, strengthOf(shape), neutral);
    }

    const auto shape = editor.selectedComponent();
    const auto& pointer = editor.maskTool().pointer();
    if (shape && shape->kind == core::MaskComponent::Kind::brush && pointer) {
        // The view length of one mask unit along x, which holds under rotation too: m11 = 300 and
        // m12 = 400 give 500 points per unit.
        const double pointsPerUnit = std::hypot(toView->m11(), toView->m12());
        marks::drawBrushCircle(painter, *pointer, editor.masks().brushSize(), editor.masks().brushFeather(),
                               pointsPerUnit);
    }
}

} // namespace editor_views
