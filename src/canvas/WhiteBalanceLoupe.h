#pragma once

#include <QImage>
#include <QWidget>

namespace canvas {

/// The eyedropper's magnifier: a round lens over the canvas showing a small square of the
/// presented frame around the pointer, pixel for pixel enlarged, with the middle pixel framed.
/// It sits 50 points right of and above the pointer, on the other side where it would leave
/// the canvas. Takes no input.
///
/// Main thread only; a child of the canvas view.
class WhiteBalanceLoupe final : public QWidget {
public:
    static constexpr double kDiameter = 96;
    static constexpr double kOffset = 50;

    explicit WhiteBalanceLoupe(QWidget* parent = nullptr);

    /// Places the lens for the pointer at `pointer` (the parent's coordinates, y down).
    void move(QPointF pointer);
    void setSample(QImage sample);
    const QImage& sample() const { return m_sample; }
    void setShown(bool shown) { setVisible(shown); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_sample;
};

} // namespace canvas
