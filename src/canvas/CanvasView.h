#pragma once

#include <QWidget>

#include <memory>

namespace canvas {

class Canvas;

/// The widget that shows the canvas: paints the latest presented frame with one `drawImage`
/// and reports its size, scale and display to the canvas. It never renders pixels itself; the
/// frame comes from the render queue.
class CanvasView final : public QWidget {
public:
    explicit CanvasView(std::shared_ptr<Canvas> canvas, QWidget* parent = nullptr);
    ~CanvasView() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void reportSize();

    std::shared_ptr<Canvas> m_canvas;
};

} // namespace canvas
