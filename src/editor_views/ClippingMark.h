#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

namespace editor {
class EditorStatus;
}

namespace editor_views {

/// The clipping mark of the histogram's top-right corner: a 10 pt right triangle, filled red
/// while some channel clips (more than 0.05 % of its pixels), else outlined; a click anywhere in
/// its 18 pt square, the transparent half included, toggles the canvas's clipping display.
///
/// Main thread only; the status belongs to the editor model and may go first.
class ClippingMark final : public QWidget {
    Q_OBJECT
public:
    static constexpr float kThreshold = 0.0005f;
    static constexpr double kSide = 10;
    static constexpr double kPadding = 4;

    explicit ClippingMark(editor::EditorStatus& status, QWidget* parent = nullptr);

    /// The fractions of red, green and blue pixels that clip.
    void setClipped(const std::array<float, 3>& clipped);
    bool isOn() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refreshTooltip();

    QPointer<editor::EditorStatus> m_status;
    std::array<float, 3> m_clipped{0, 0, 0};
};

} // namespace editor_views
