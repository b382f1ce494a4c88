#pragma once

#include "editor/HistogramModel.h"

#include <QWidget>

namespace editor {
class EditorStatus;
}

namespace panels {

/// The histogram's corner triangle: red while highlights clip (any channel's fraction above
/// 0.0005), else a faint outline. A click anywhere on its 18 pt square toggles the canvas's
/// clipping display. Main thread only; `status` outlives it.
class ClippingMark : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSidePoints = 18; ///< the 10 pt triangle and 4 pt around it
    static constexpr float kThreshold = 0.0005f;

    explicit ClippingMark(editor::EditorStatus& status, QWidget* parent = nullptr);

    void setClipped(const editor::HistogramModel::Clipped& clipped);
    bool isOn() const { return m_on; }
    static bool clips(const editor::HistogramModel::Clipped& clipped);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void updateToolTip();

    editor::EditorStatus& m_status;
    bool m_on = false;
};

} // namespace panels
