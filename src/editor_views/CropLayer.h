#pragma once

#include <QWidget>

#include <memory>

namespace editor {
class CropOverlay;
class EditorModel;
}

namespace editor_views {

/// The crop layer of the canvas column: while a crop is edited (and the photo's size is known)
/// it dims the photo outside the crop, draws the frame and its marks, and hands the pointer to
/// the editor's crop tool; otherwise it is hidden and the canvas gets every event.
///
/// Main thread only; the editor model outlives it.
class CropLayer final : public QWidget {
    Q_OBJECT
public:
    explicit CropLayer(editor::EditorModel& editor, QWidget* parent = nullptr);
    ~CropLayer() override;

    /// The band covered at the top (the header), in points; the dimming stays below it.
    void setTopInset(double points);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    /// Our top-down point as the crop tool's canvas point (origin bottom-left, y up).
    QPointF toolPoint(QPointF point) const;

    editor::EditorModel& m_editor;
    std::unique_ptr<editor::CropOverlay> m_overlay;
    double m_top = 0;
};

} // namespace editor_views
