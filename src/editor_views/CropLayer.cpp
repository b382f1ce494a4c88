/*
 * Shows the crop overlay above the canvas and turns mouse input into calls on the editor's crop
 * tool. `refresh` ties the widget's visibility to the life of `m_overlay`: the overlay exists just
 * while a crop is edited on an image of known size. Model signals either run `refresh` or only ask
 * for a repaint, and the mouse handlers repaint after each call to the tool.
 */
#include "editor_views/CropLayer.h"

#include "controls/Points.h"
#include "editor/CropOverlay.h"
#include "editor/CropOverlayPainter.h"
#include "editor/CropTool.h"
#include "editor/EditorModel.h"

#include <QMouseEvent>
#include <QPainter>

namespace editor_views {

CropLayer::CropLayer(editor::EditorModel& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("cropLayer"));
    // Keeps Qt from filling a background, so the canvas underneath stays visible where the overlay
    // draws nothing.
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    auto& status = editor.status();
    connect(&status, &editor::EditorStatus::croppingChanged, this, &CropLayer::refresh);
    connect(&status, &editor::EditorStatus::imageSizeChanged, this, &CropLayer::refresh);
    connect(&editor.adjust(), &editor::AdjustmentsModel::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&editor.viewport(), &editor::ViewportModel::fitScaleChanged, this, qOverload<>(&QWidget::update));
    // The signals report later changes only; this picks up a crop that is already open.
    refresh();
}

// Defined here, where `CropOverlay` is a complete type, because the `unique_ptr` needs that to
// delete it.
CropLayer::~CropLayer() = default;

void CropLayer::setTopInset(double points)
{
    m_top = points;
    update();
}

void CropLayer::refresh()
{
    const auto& status = m_editor.status();
    const bool shown = status.cropping() && status.imageSize()[0] > 0;
    // An existing overlay is kept, so a repeated signal during one crop does not rebuild it.
    if (shown && !m_overlay)
        m_overlay = std::make_unique<editor::CropOverlay>(m_editor);
    if (!shown)
        m_overlay.reset();
    setVisible(shown);
    update();
}

// In a layer 600 high, a pointer at y = 150 becomes y = 450; x stays as it is.
QPointF CropLayer::toolPoint(QPointF point) const { return {point.x(), height() - point.y()}; }

void CropLayer::paintEvent(QPaintEvent*)
{
    if (!m_overlay)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Press and release both ask for a repaint, so the switch between 0.5 and 0.62 shows even if
    // the pointer does not move.
    const bool dragging = m_editor.cropTool().active().has_value();
    editor::paintCropOverlay(painter, m_overlay->scene(QSizeF(size()), controls::points(m_top), dragging ? 0.62 : 0.5));
}

void CropLayer::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_editor.cropTool().mouseDown(toolPoint(event->position()));
    update();
}

void CropLayer::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking also delivers moves with no button held; those must not reach the tool as
    // drags.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_editor.cropTool().mouseDragged(toolPoint(event->position()));
    update();
}

void CropLayer::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // No position is passed, so the last point the tool got is that of the latest press or move.
    m_editor.cropTool().mouseUp();
    update();
}

} // namespace editor_views
